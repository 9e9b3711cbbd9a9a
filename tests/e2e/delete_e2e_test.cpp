// Delete and Undelete Last File of the real program on temporary drives: a directory with
// its files, tagged files with Esc, the safety copy in C:\THIDE and every way back.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "support/file_times.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;

// Each name comes back with its list mark in front: "`" once deleted, "," while tagged, "." as in
// ".DIR" for a directory still there, and none for a plain file.
Names Entries(const json& state) {
  return state["entries"].get<Names>();
}

// Each file holds its own name, as in "A.TXT content", so a restored file shows which one it was.
// The program starts in the root of D, where the first name is highlighted without a key press.
void InD(Harness& h, const Names& names) {
  for (const std::string& n : names) h.File("D/" + n, n + " content");
  h.cwd = h.Drive('D');
}

TEST(DeleteE2E, ADirectoryLosesItsFilesUpToAReadOnlyOneAndStaysWhileNotEmpty) {
  Harness h;
  h.File("D/DIR/A.TXT");
  h.File("D/DIR/B.TXT");
  h.File("D/DIR/C.TXT");
  // Unlinking on the host asks for write permission on the directory, not on the file, so mode
  // 0444 stops the deletion only if the program itself honours it.
  ASSERT_EQ(chmod(h.Path("D/DIR/B.TXT").c_str(), 0444), 0);
  h.File("D/EMPTY/X.TXT");
  h.File("D/Z.TXT");
  h.cwd = h.Drive('D');
  // Tags do not count while a directory is highlighted.
  RunOk(h,
        "key Down\nkey Down\nkey t\nkey Up\nkey Up\nkey d\nkey Enter\nwait 10\nkey Down\n"
        "key d\nkey Enter\n"
        "wait 10\nstate @s.json\n");
  EXPECT_FALSE(h.Exists("D/DIR/A.TXT"));
  EXPECT_TRUE(h.Exists("D/DIR/B.TXT"));
  // C.TXT is writable, yet it stays: the deletion ends at B.TXT instead of skipping it.
  EXPECT_TRUE(h.Exists("D/DIR/C.TXT"));
  EXPECT_FALSE(h.Exists("D/EMPTY"));
  EXPECT_TRUE(h.Exists("D/Z.TXT"));
  const json state = h.State("s.json");
  EXPECT_EQ(Entries(state), (Names{".DIR", "`EMPTY", ",Z.TXT"}));
  EXPECT_EQ(state["messages"], (json{"Use [R]efresh to view!", "Use [R]efresh to view!"}));
  // Files that go with their directory leave no safety copy.
  EXPECT_FALSE(h.Exists("C/THIDE/X.TXT"));
}

TEST(DeleteE2E, TheParentEntryIsRefused) {
  Harness h;
  h.File("D/SUB/A.TXT");
  h.cwd = h.Path("D/SUB");
  h.Drive('D');
  RunOk(h, "key Down\nkey d\nstate @s.json\n");
  const json state = h.State("s.json");
  // Braces around one string make a one-element array, so this also proves that no other message
  // was shown.
  EXPECT_EQ(state["messages"], (json{"Hi-Lite a File"}));
  EXPECT_TRUE(h.Exists("D/SUB/A.TXT"));
}

TEST(DeleteE2E, EscStopsATaggedDeletionAndNothingIsKept) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT", "C.TXT"});
  // Made beforehand because fs::is_empty throws on a path that does not exist.
  h.Dir("C/THIDE");
  RunOk(h, "key +\nkey d\nkey Enter\nkey Esc\nwait 10\nstate @s.json\n");
  EXPECT_FALSE(h.Exists("D/A.TXT"));
  EXPECT_TRUE(h.Exists("D/B.TXT"));
  EXPECT_TRUE(h.Exists("D/C.TXT"));
  EXPECT_TRUE(fs::is_empty(h.Path("C/THIDE")));
  const json state = h.State("s.json");
  // B.TXT and C.TXT have lost their "," as well: cancelling clears the tags of files that were not
  // reached.
  EXPECT_EQ(Entries(state), (Names{"`A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(state["messages"], (json{"Deletions Cancelled!", "Use [R]efresh to view"}));
  EXPECT_EQ(state["tagCount"], 0);
}

TEST(DeleteE2E, ASingleDeletionKeepsACopyWithItsTimeAndUndeleteBringsItBackOnce) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT"});
  // A time long past tells a preserved time from one set by the copying.
  test_support::SetMtime(h.Path("D/A.TXT"), test_support::LocalTime(1994, 5, 6, 7, 8, 10));
  const auto time = fs::last_write_time(h.Path("D/A.TXT"));
  // C:\THIDE is made for the first safety copy.
  RunOk(h,
        "key d\nkey Enter\nstate @deleted.json\nkey Ctrl+U\nkey Enter\nstate @back.json\n"
        "key Ctrl+U\nkey Enter\nstate @again.json\n");
  // Read after the run, so the copy outlives the Undelete. The second Undelete still finds
  // nothing, since it goes by the remembered deletion and not by what lies in C:\THIDE.
  EXPECT_EQ(h.Read("C/THIDE/A.TXT"), "A.TXT content");
  EXPECT_EQ(fs::last_write_time(h.Path("C/THIDE/A.TXT")), time);
  EXPECT_EQ(h.Read("D/A.TXT"), "A.TXT content");
  EXPECT_EQ(fs::last_write_time(h.Path("D/A.TXT")), time);
  EXPECT_EQ(Entries(h.State("deleted.json")), (Names{"`A.TXT", "B.TXT"}));
  EXPECT_EQ(Entries(h.State("back.json")), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(h.State("again.json")["messages"], (json{"Nothing to Undelete!"}));
}

TEST(DeleteE2E, UndeleteFromAnotherDirectoryAndOntoAFileThatStandsThereAgain) {
  for (const bool replace : {false, true}) {
    Harness h;
    InD(h, {"A.TXT"});
    h.File("D/SUB/A.TXT", "newer");
    // Delete D:\A.TXT, enter SUB and move its A.TXT up into the root: a file stands at the
    // former path again. Then Undelete, with the question about that file.
    RunOk(h, std::string("key Down\nkey d\nkey Enter\nkey Up\nkey Enter\nkey Down\nkey Down\n") +
                 "key m\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                 "click 212 198\nkey Enter\nwait 10\nkey x\n"
                 "key Ctrl+U\nkey Enter\nscreenshot @exists.png\n" +
                 (replace ? "key Enter\n" : "key a\n") + "state @s.json\n");
    // The text is centred on x = 285: 20 characters of 8 pixels are 160 wide, so reading starts 80
    // to the left, at 205.
    EXPECT_EQ(ReadText(h.Screenshot("exists.png"), 285 - 4 * 20, 171, 20, 15, platform::Font::k8x8),
              "File Already Exists!");
    EXPECT_EQ(h.Read("D/A.TXT"), replace ? "A.TXT content" : "newer");
    EXPECT_FALSE(h.Exists("D/SUB/A.TXT"));
    // SUB is still listed, so the file went back to the path it was deleted from and not to the
    // current directory.
    EXPECT_EQ(h.State("s.json")["path"], "D:\\SUB");
  }
}

TEST(DeleteE2E, AnUndeleteThatCannotRestoreSaysSoAndKeepsTheCopy) {
  Harness h;
  h.File("D/SUB/A.TXT", "a");
  h.cwd = h.Path("D/SUB");
  h.Drive('D');
  // By the buttons: Delete of SUB\A.TXT, then of SUB itself from the root, then Undel.
  RunOk(h,
        "key Down\nkey Down\nclick 30 35\nkey Enter\nkey Up\nkey Up\nkey Enter\n"
        "click 30 35\nkey Enter\nwait 10\nclick 450 15\nkey Enter\nstate @s.json\n");
  EXPECT_FALSE(h.Exists("D/SUB"));
  // With SUB gone there is nowhere to restore to, and the copy is then the only one left.
  EXPECT_EQ(h.Read("C/THIDE/A.TXT"), "a");
  const json state = h.State("s.json");
  EXPECT_EQ(state["messages"],
            (json{"Updateing & Sorting", "Use [R]efresh to view!", "Can NOT Undelete!"}));
}

TEST(DeleteE2E, UndeleteWhileTheHiddenDirectoryIsListedOnlyBeeps) {
  Harness h;
  h.File("C/THIDE/A.TXT", "kept");
  h.cwd = h.Path("C/THIDE");
  RunOk(h, "state @before.json\nkey Ctrl+U\nstate @s.json\n");
  // Guards the test's premise: started elsewhere, the run would say nothing about C:\THIDE.
  ASSERT_EQ(h.State("before.json")["path"], "C:\\THIDE");
  const json state = h.State("s.json");
  EXPECT_EQ(state["sounds"], (json{2}));
  // An empty json{} would be null, which does not equal an empty array.
  EXPECT_EQ(state["messages"], json::array());
}

TEST(DeleteE2E, WithoutItsSafetyCopyAFileIsKeptAndWithTheSwitchOffNoneIsMade) {
  {
    Harness h;
    InD(h, {"A.TXT"});
    // A plain file under the directory's name keeps C:\THIDE from being made, so the copy fails
    // and the deletion must not go ahead.
    h.File("C/THIDE", "a file where the directory should be");
    RunOk(h, "key d\nkey Enter\nstate @s.json\n");
    EXPECT_EQ(h.Read("D/A.TXT"), "A.TXT content");
    const json state = h.State("s.json");
    EXPECT_EQ(state["messages"], (json{"Safety Copy Failed!"}));
    EXPECT_EQ(Entries(state), (Names{"A.TXT"}));
  }
  {
    Harness h;
    InD(h, {"A.TXT"});
    // With the switch off, "key d" deletes at once, with no Enter to confirm, and leaves Undelete
    // nothing to bring back.
    RunOk(h, "key s\nkey Enter\nkey d\nkey Ctrl+U\nstate @s.json\n");
    EXPECT_FALSE(h.Exists("D/A.TXT"));
    EXPECT_FALSE(h.Exists("C/THIDE"));
    EXPECT_EQ(h.State("s.json")["messages"], (json{"Nothing to Undelete!"}));
  }
}

}  // namespace
}  // namespace e2e
