#include "app/open_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/main_loop.h"
#include "app_fixture.h"

namespace app {
namespace {

using test::AppFixture;

std::vector<uint8_t> Page0(AppFixture& f) {
  const uint8_t* p = f.machine().display.Page(0);
  return std::vector<uint8_t>(p, p + 640 * 350);
}

// Files of no type Enter knows, a tagged one, and a program and a directory deleted during
// this listing: Enter leaves the screen, the list and the sounds alone.
TEST(OpenByType, EntriesOfOtherTypesAndDeletedOnesAreLeftAlone) {
  AppFixture f;
  for (const char* name : {"DATA.BIN", "GAME.EXE", "NOTES.XYZ"})
    f.tree.File(std::string("D/") + name, "x");
  f.tree.Dir("D/SUB");
  f.options.hostCwd = f.Host('D', "");
  f.StartUp();
  App& app = f.app();
  filelist::FileTable& table = app.list.table;
  ASSERT_EQ(table.n, 4);
  ASSERT_EQ(table.names[1], ".SUB");
  ASSERT_EQ(table.names[3], "GAME.EXE");
  table.names[1].mark = filelist::Mark::kGone;
  table.names[3].mark = filelist::Mark::kGone;
  RunCommand(app, {Command::kCursorDown, false}, {});
  RunCommand(app, {Command::kTag, false}, {});  // DATA.BIN
  for (int i = 1; i <= table.n; ++i) {
    app.list.pos.cursor = i;
    const std::vector<uint8_t> before = Page0(f);
    const nlohmann::json state = app.State();
    f.machine().journal.Clear();
    EXPECT_EQ(RunCommand(app, {Command::kOpenEntry, false}, {}), Next::kContinue);
    EXPECT_EQ(Page0(f), before) << table.names[i];
    EXPECT_EQ(app.State(), state) << table.names[i];
    EXPECT_TRUE(f.machine().journal.sounds.empty()) << table.names[i];
  }
}

TEST(OpenByType, AnEmptyListHasNothingToOpen) {
  AppFixture f;
  f.tree.Dir("E");
  f.options.hostCwd = f.Host('E', "");
  f.StartUp();
  ASSERT_EQ(f.app().list.table.n, 0);
  OpenByType(f.app());
  EXPECT_EQ(f.Location(), "E:\\");
}

}  // namespace
}  // namespace app
