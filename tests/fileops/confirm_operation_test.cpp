/*
 * Drives the confirmation question with keys queued beforehand and checks its answer, its sounds,
 * the caller's mode string and the restored screen. The tests share one hand-built table whose
 * entries differ in their leading mark, so the index passed to Ask selects the case. A deleted
 * entry, or a directory that the title does not suit, is answered without a question.
 */
#include "fileops/confirm_operation.h"

#include <gtest/gtest.h>

#include "filelist/list_fixture.h"

namespace fileops {
namespace {

using filelist::test::ListFixture;

class ConfirmOperationTest : public ::testing::Test {
 protected:
  ConfirmOperationTest() {
    f.list.table.Reset(4);
    // Entries count from 1, so the empty string fills slot 0 and n is 5 for six strings. A comma
    // marks a tagged file, a backtick a deleted one and a dot a directory; "..." is thus the
    // directory mark followed by "..".
    f.list.table.names = {"", "A.TXT", ",B.TXT", "`C.TXT", ".GAMES", "..."};
    f.list.table.n = 5;
  }
  std::string Ask(std::string_view title, std::string& mode, int index, std::string key) {
    // The key must be queued before the call; an empty key queues nothing, for the cases that ask
    // no question.
    if (!key.empty()) f.machine.keyboard.Push(key);
    return ConfirmOperation(f.ui, f.list.table, title, mode, index);
  }
  const std::vector<int>& Sounds() const { return f.machine.journal.sounds; }

  ListFixture f;
};

TEST_F(ConfirmOperationTest, AnswersFromTheKeysAndTheEntryKeepsItsMarks) {
  const struct {
    const char* title;
    int index;
    const char* key;
    const char* answer;
  } cases[] = {
      {"Copy", 1, "\r", "Continue"},
      {"Copy", 1, "c", "Continue"},
      {"Move Tagged Files", 2, "a", "Abort"},
      {"Delete", 2, "\x1b", "\x1b"},
      {"Delete", 1, "x", "x"},
      {"Delete Dir / With Files", 4, "\r", "Continue"},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that the clearing checked below is visible.
    std::string mode = "0";
    EXPECT_EQ(Ask(c.title, mode, c.index, c.key), c.answer) << c.title;
    EXPECT_EQ(mode, "") << c.title;
  }
  EXPECT_EQ(f.list.table.names[2], ",B.TXT");
  EXPECT_EQ(f.list.table.names[4], ".GAMES");
}

TEST_F(ConfirmOperationTest, NoQuestionForDeletedEntriesAndDirectoriesTheTitleDoesNotFit) {
  const struct {
    const char* title;
    const char* mode;
    int index;
    const char* answer;
  } cases[] = {
      {"Copy", "", 3, "Abort"},  // marked deleted
      {"Delete Dir / With Files", "0", 3, "Abort"},
      {"Copy", "", 4, ""},  // a directory
      {"Delete Tagged Files", "0", 4, ""},
      {"Delete Dir / With Files", "0", 5, ""},  // ".."
  };
  for (const auto& c : cases) {
    std::string mode = c.mode;
    f.machine.journal.Clear();
    EXPECT_EQ(Ask(c.title, mode, c.index, ""), c.answer) << c.title << " " << c.index;
    EXPECT_TRUE(Sounds().empty()) << c.title;
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(ConfirmOperationTest, ADirectoryUnderRenameBecomesRenameDirectoryAndKeepsTheMode) {
  std::string mode;
  EXPECT_EQ(Ask("Rename", mode, 4, "\r"), "Continue");
  EXPECT_EQ(mode, "ReDir");
  EXPECT_EQ(f.list.table.names[4], ".GAMES");
}

TEST_F(ConfirmOperationTest, ChimeThenClickThenTheClickOfTheAnswerAndTheScreenComesBack) {
  ui::FillRect(f.ui, 150, 140, 420, 250, 5);
  std::string mode;
  f.machine.journal.Clear();
  Ask("Delete", mode, 1, "\r");
  EXPECT_EQ(Sounds(), (std::vector<int>{3, 1, 1}));
  const uint8_t* page = f.machine.display.Page(0);
  // The steps land on both far edges of the filled area: 140 + 10 * 11 = 250 and 150 + 30 * 9 =
  // 420.
  for (int y = 140; y <= 250; y += 11)
    for (int x = 150; x <= 420; x += 9) ASSERT_EQ(page[y * 640 + x], 5) << x << "," << y;
  f.machine.journal.Clear();
  Ask("Copy", mode, 1, "q");  // a key that is no answer: no press, no sound after it
  EXPECT_EQ(Sounds(), (std::vector<int>{3, 1}));
}

}  // namespace
}  // namespace fileops
