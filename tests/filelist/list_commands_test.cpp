/*
 * Runs the file spec and refresh commands against a temporary drive, and tests which patterns stay
 * within the listed directory.
 */
#include <gtest/gtest.h>

#include "filelist/file_table.h"
#include "filelist/list_view.h"
#include "list_fixture.h"

namespace filelist {
namespace {

using test::ListFixture;

TEST(FileSpecCommand, DoesNothingWhileFilesAreTagged) {
  ListFixture f;
  f.File("c/A.TXT", "a");
  f.Read();
  f.list.pos.cursor = 1;
  Tag(f.Context());
  // Tag makes its own click, which would otherwise break the check for silence below.
  f.machine.journal.Clear();
  // Enter would answer a prompt; finding it still queued afterwards shows that no key was read.
  f.machine.keyboard.Push("\r");
  FileSpecCommand(f.Context());
  EXPECT_TRUE(f.machine.journal.sounds.empty());  // not even the button's press
  EXPECT_TRUE(f.machine.keyboard.Available());
  EXPECT_EQ(f.list.tags.tagCount, 1);
}

TEST(RefreshCommand, RemembersWhetherAnUndeleteIsPendingAndClearsTheTaggedBytes) {
  for (bool pending : {true, false}) {
    ListFixture f;
    f.File("c/A.TXT", "abc");
    f.Read();
    // Set by hand with nothing tagged, so the zero expected below can only come from the refresh.
    f.list.tags.taggedBytes = 3;
    ListContext ctx = f.Context();
    ctx.safetySwitch = false;  // no question
    f.File("c/B.TXT", "b");    // appears only with the new read
    RefreshCommand(ctx, pending);
    EXPECT_EQ(f.list.flags.refreshedAfterDelete, pending);
    EXPECT_EQ(f.list.tags.taggedBytes, 0);
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  }
}

TEST(IsPlainFileSpec, OnlyNamesOfTheListedDirectory) {
  for (const char* pattern : {"*.*", "*.TXT", "A?C.*", "README"})
    EXPECT_TRUE(IsPlainFileSpec(pattern));
  for (const char* pattern : {"C:*.*", "\\*.*", "WORK\\*.TXT", "..\\*.*", "a/b"})
    EXPECT_FALSE(IsPlainFileSpec(pattern)) << pattern;
}

}  // namespace
}  // namespace filelist
