// The copy engine, the directory scan and picker of the target choice, and the branches of
// Copy, Move, Delete and Undelete for a list of Find File results, on temporary drives with
// a scripted headless machine.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/temp_tree.h"
#include "filelist/file_table.h"
#include "filelist/list_fixture.h"
#include "fileops/copy_move.h"
#include "fileops/delete.h"
#include "fileops/target_select.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"
#include "platform/machine.h"
#include "support/file_times.h"
#include "ui/graphics.h"

namespace fileops {
namespace {

namespace fs = std::filesystem;
using dos::test::TempTree;
using Names = std::vector<std::string>;

// The list fixture, with a script for the machine's waits and Find File results.
class OpsFixture : public filelist::test::ListFixture {
 public:
  // Lines of a headless script, consumed by the waits of the command under test.
  void Script(const std::string& text) {
    auto& backend = static_cast<platform::HeadlessBackend&>(machine.backend());
    for (platform::ScriptCommand& c : platform::ParseScript(text, "test")) backend.Append(c);
  }
  // A listing of C:\ (or of its directory `dir`) holding only `name`, under the cursor.
  void OneEntry(const std::string& name, const std::string& dir = "") {
    filelist::FileTable& t = list.table;
    t.Reset(4);
    t.location = {"C:", "C:\\" + dir, dir};
    t.n = 1;
    t.names[1] = name;
    list.pos.cursor = 1;
  }
  // The listing of C:\ replaced by Find File results: names and their paths without drive.
  void FindResults(const std::vector<std::pair<std::string, std::string>>& results) {
    filelist::FileTable& t = list.table;
    t.Reset(filelist::kFindCapacity);
    t.location = {"C:", "C:\\", ""};
    t.findResults = 1;
    t.n = static_cast<int>(results.size());
    for (int i = 1; i <= t.n; ++i) {
      t.names[i] = results[i - 1].first;
      t.names[i].foundPath = results[i - 1].second;
    }
    list.pos.cursor = 1;
  }
  std::string C(const std::string& rel) const { return tree.Path("c/" + rel); }
  std::string D(const std::string& rel) const { return tree.Path("d/" + rel); }
};

// ---- The copy engine ----

TEST(CopyFiles, StatusesAndCounts) {
  OpsFixture f;
  f.tree.File("c/A.TXT", "aaa");
  f.tree.File("c/B.TXT", "bbbbb");
  f.tree.File("c/.HIDDEN.TXT", "h");
  f.tree.Dir("d/BACK");
  const struct {
    const char* pattern;
    const char* target;
    int status, files;
    uint64_t bytes;
  } cases[] = {
      {"", "D:\\BACK", kCopyNoSource, 0, 0},
      {"C:\\A.TXT", "", kCopyNoTarget, 0, 0},
      {"C:\\A.TXT", "D:\\BA?K", kCopyWildTarget, 0, 0},
      {"C:\\A.TXT", "\\BACK", kCopyBadTarget, 0, 0},
      {"C:\\A.TXT", "D:\\MISSING", kCopyBadTarget, 0, 0},
      {"C:\\NONE.TXT", "D:\\BACK", kCopyNothing, 0, 0},
      {"C:\\HIDDEN~1.TXT", "D:\\BACK", kCopyNothing, 0, 0},  // hidden files are left
      {"C:\\*.TXT", "D:\\BACK", kCopyOk, 2, 8},
      {"C:\\A.TXT", "D:", kCopyOk, 1, 3},  // the root of D:
  };
  for (const auto& c : cases) {
    const CopyFilesResult r = CopyFiles(f.dos(), c.pattern, c.target);
    EXPECT_EQ(r.status, c.status) << c.pattern << " -> " << c.target;
    EXPECT_EQ(r.files, c.files) << c.pattern << " -> " << c.target;
    EXPECT_EQ(r.bytes, c.bytes) << c.pattern << " -> " << c.target;
  }
  EXPECT_EQ(TempTree::Read(f.D("BACK/B.TXT")), "bbbbb");
  EXPECT_EQ(TempTree::Read(f.D("A.TXT")), "aaa");
  EXPECT_FALSE(fs::exists(f.D("BACK/.HIDDEN.TXT")));
  // Neither the current drive nor any current directory moved.
  EXPECT_EQ(f.dos().CurrentDrive(), 'C');
  std::string dir;
  int length = 0;
  f.dos().GetDriveDir("D", dir, length);
  EXPECT_EQ(dir, "\\");
}

// ---- The directory scan and the picker ----

TEST(TargetScan, EveryDirectoryOnceDepthFirstAndALinkLoopEnds) {
  OpsFixture f;
  f.tree.Dir("d/GAMES/CHESS");
  f.tree.Dir("d/GAMES/GO");
  f.tree.Dir("d/ART");
  f.tree.File("d/ART/PIC.GIF");
  fs::create_directory_symlink(f.D("GAMES"), f.D("GAMES/CHESS/LOOP"));
  std::vector<int> counts;
  const Names found = ScanDirectories(f.dos(), "D:\\", [&](int n) { counts.push_back(n); });
  EXPECT_EQ(found, (Names{"D:\\ART", "D:\\GAMES", "D:\\GAMES\\CHESS", "D:\\GAMES\\GO"}));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(TargetList(f.dos(), "D:"),
            (Names{"D:\\", "D:\\ART", "D:\\GAMES", "D:\\GAMES\\CHESS", "D:\\GAMES\\GO"}));
  // A drive with only its root offers only the root.
  EXPECT_EQ(TargetList(f.dos(), "C:"), (Names{"C:\\"}));
}

TEST(TargetScan, AFolderIsListedUnderItsOwnNameAndALinkToItIsSkipped) {
  // The links sort before their folders, so a walk in listing order meets them first.
  OpsFixture f;
  f.tree.Dir("d/REAL/SUB");
  fs::create_directory_symlink(f.D("REAL"), f.D("LNK"));
  fs::create_directory_symlink(f.D("REAL/SUB"), f.D("ALINK"));
  fs::create_directory_symlink(f.D("REAL"), f.D("REAL/SUB/BACK"));
  EXPECT_EQ(ScanDirectories(f.dos(), "D:\\"), (Names{"D:\\REAL", "D:\\REAL\\SUB"}));
  EXPECT_EQ(TargetList(f.dos(), "D:"), (Names{"D:\\", "D:\\REAL", "D:\\REAL\\SUB"}));
}

TEST(TargetPicker, KeysScrollThePageUnderTheHighlight) {
  Names list;
  for (int i = 1; i <= 20; ++i) list.push_back("D:\\DIR" + std::to_string(100 + i));
  const struct {
    const char* keys;
    const char* chosen;  // "" for none
    std::vector<int> sounds;
  } cases[] = {
      {"key Enter", "D:\\DIR101", {1}},
      {"key Up\nkey Down\nkey Enter", "D:\\DIR102", {2, 1}},  // Up at the first entry buzzes
      {"key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
       "key Down\nkey Down\nkey Down\nkey Down\nkey Enter",
       "D:\\DIR113",
       {1}},
      {"key PgDn\nkey PgDn\nkey PgDn\nkey Down\nkey Enter", "D:\\DIR120", {2, 2, 1}},
      {"key PgDn\nkey PgUp\nkey Up\nkey Enter", "D:\\DIR101", {2, 1}},
      {"key End\nkey Up\nkey Enter", "D:\\DIR119", {1}},
      {"key End\nkey Home\nkey Enter", "D:\\DIR101", {1}},
      {"key Down\nkey Esc", "", {1}},
      {"click 180 250", "", {1}},                          // the Esc button
      {"click 62 250\nclick 130 250", "D:\\DIR102", {1}},  // down, then Accept
  };
  for (const auto& c : cases) {
    OpsFixture f;
    f.Script(c.keys);
    f.machine.journal.Clear();
    const std::optional<std::string> chosen = PickDirectory(f.ui, list);
    EXPECT_EQ(chosen.value_or(""), c.chosen) << c.keys;
    EXPECT_EQ(f.machine.journal.sounds, c.sounds) << c.keys;
  }
}

// The rows are 14 pixels apart from y 64: a click on one highlights it, Accept or Enter takes
// it; the wheel moves the highlight as Down and Up do.
TEST(TargetPicker, AClickOnARowHighlightsItAndTheWheelMovesTheHighlight) {
  Names list;
  for (int i = 1; i <= 20; ++i) list.push_back("D:\\DIR" + std::to_string(100 + i));
  const struct {
    const char* script;
    const char* chosen;
  } cases[] = {
      {"click 100 96\nclick 130 250", "D:\\DIR103"},             // the third row, then Accept
      {"click 575 64\nclick 300 231\nkey Enter", "D:\\DIR112"},  // the rows' corners
      {"click 100 232\nclick 130 250", "D:\\DIR101"},            // below the last row
      {"key PgDn\nclick 100 66\nkey Enter", "D:\\DIR102"},       // the page as scrolled
      {"wheel -2\nkey Enter", "D:\\DIR103"},
      {"doubleclick 100 110", "D:\\DIR104"},  // a double click takes the row at once
      {"doubleclick 100 232\nkey Enter", "D:\\DIR101"},
      {"wheel -3\nwheel 1\nclick 130 250", "D:\\DIR103"},
  };
  for (const auto& c : cases) {
    OpsFixture f;
    f.Script(c.script);
    EXPECT_EQ(PickDirectory(f.ui, list).value_or(""), c.chosen) << c.script;
    EXPECT_FALSE(f.machine.wheelMovesCursor) << c.script;
  }
  // A click past the end of a short list changes nothing; the highlight drawn on the row.
  OpsFixture f;
  f.Script("click 100 80\nclick 100 100\nscreenshot " + f.tree.Path("s.png") + "\nkey Enter");
  EXPECT_EQ(PickDirectory(f.ui, {"D:\\", "D:\\A"}).value_or(""), "D:\\A");
  const uint8_t* page = f.machine.display.Page(0);
  EXPECT_EQ(page[78 * 640 + 570], 8);
  EXPECT_EQ(page[64 * 640 + 570], 7);
}

TEST(TargetPicker, TwelveDownsShowEntriesTwoToThirteenWithTheLastLineHighlighted) {
  Names list;
  for (int i = 1; i <= 20; ++i) list.push_back("D:\\DIR" + std::to_string(100 + i));
  OpsFixture f;
  std::string keys;
  for (int i = 0; i < 12; ++i) keys += "key Down\n";
  f.Script(keys + "screenshot " + f.tree.Path("shot.png") + "\nkey Esc\n");
  PickDirectory(f.ui, list);
  // The last line (y 218) carries the highlight bar; the first line (y 64) the second entry
  // in dark grey on grey: no bar there.
  const uint8_t* page = f.machine.display.Page(0);
  EXPECT_EQ(page[218 * 640 + 570], 8);
  EXPECT_EQ(page[64 * 640 + 570], 7);
}

// ---- Find File results ----

TEST(FoundFiles, CopyAndMoveTakeTheStoredPaths) {
  OpsFixture f;
  f.tree.File("c/DOCS/X.TXT", "x content");
  f.tree.File("c/DOCS/Y.TXT", "y content");
  f.tree.File("c/X.TXT", "root file of the same name");
  // Copy of the highlighted result into the root of D: (the automatic picker's first entry).
  f.FindResults({{"X.TXT", "\\DOCS\\X.TXT"}, {"Y.TXT", "\\DOCS\\Y.TXT"}});
  f.Script(
      "key Enter\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Enter\nkey Enter\n"
      "wait 1\nkey x\n");
  CopyMoveCommand(f.Context(), false);
  EXPECT_EQ(TempTree::Read(f.D("X.TXT")), "x content");

  // A tagged move of both results to D:.
  f.FindResults({{",X.TXT", "\\DOCS\\X.TXT"}, {",Y.TXT", "\\DOCS\\Y.TXT"}});
  f.list.tags.tagCount = 2;
  f.tree.File("d/X.TXT", "old");
  fs::remove(f.D("X.TXT"));
  f.Script(
      "key Enter\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Enter\nkey Enter\n"
      "wait 1\nkey x\nwait 1\n");
  CopyMoveCommand(f.Context(), true);
  EXPECT_EQ(TempTree::Read(f.D("Y.TXT")), "y content");
  EXPECT_FALSE(fs::exists(f.C("DOCS/X.TXT")));
  EXPECT_FALSE(fs::exists(f.C("DOCS/Y.TXT")));
  EXPECT_EQ(TempTree::Read(f.C("X.TXT")), "root file of the same name");
}

TEST(FoundFiles, DeleteAndUndeleteTakeTheStoredPaths) {
  OpsFixture f;
  f.tree.File("c/DOCS/X.TXT", "x content");
  f.tree.File("c/DOCS/Y.TXT", "y");
  f.tree.File("c/DOCS/Z.TXT", "z");
  f.tree.File("c/X.TXT", "root file of the same name");
  UndeleteMemory memory;
  f.FindResults({{"X.TXT", "\\DOCS\\X.TXT"}, {",Y.TXT", "\\DOCS\\Y.TXT"}});
  f.Script("key Enter\n");
  DeleteCommand(f.Context(), memory);
  EXPECT_FALSE(fs::exists(f.C("DOCS/X.TXT")));
  EXPECT_EQ(TempTree::Read(f.C("THIDE/X.TXT")), "x content");
  EXPECT_EQ(memory.formerPath, "C:\\DOCS\\X.TXT");
  EXPECT_EQ(f.list.table.names[1], "`X.TXT");

  f.Script("key Enter\n");
  UndeleteCommand(f.Context(), memory);
  EXPECT_EQ(TempTree::Read(f.C("DOCS/X.TXT")), "x content");
  EXPECT_EQ(TempTree::Read(f.C("X.TXT")), "root file of the same name");

  f.FindResults({{",Y.TXT", "\\DOCS\\Y.TXT"}, {",Z.TXT", "\\DOCS\\Z.TXT"}});
  f.list.tags.tagCount = 2;
  f.Script("key Enter\nwait 1\n");
  DeleteCommand(f.Context(), memory);
  EXPECT_FALSE(fs::exists(f.C("DOCS/Y.TXT")));
  EXPECT_FALSE(fs::exists(f.C("DOCS/Z.TXT")));
  EXPECT_EQ((Names{f.list.table.names[1].Stored(), f.list.table.names[2].Stored()}),
            (Names{"`Y.TXT", "`Z.TXT"}));
  EXPECT_FALSE(fs::exists(f.C("THIDE/Y.TXT")));
}

}  // namespace
}  // namespace fileops

namespace fileops {
namespace {

TEST(DeleteDirectory, TheHiddenDirectoryIsNeverDeleted) {
  OpsFixture f;
  f.tree.File("c/THIDE/A.TXT", "kept");
  f.OneEntry(".THIDE");
  filelist::FileTable& t = f.list.table;
  UndeleteMemory memory;
  f.Script("key Enter\n");
  DeleteCommand(f.Context(), memory);
  EXPECT_EQ(TempTree::Read(f.C("THIDE/A.TXT")), "kept");
  EXPECT_EQ(t.names[1], ".THIDE");
}

TEST(Undelete, AfterARefreshTheFileComesBackButTheListIsLeftAlone) {
  OpsFixture f;
  f.tree.File("c/A.TXT", "a");
  f.OneEntry("A.TXT");
  filelist::FileTable& t = f.list.table;
  UndeleteMemory memory;
  f.Script("key Enter\n");
  DeleteCommand(f.Context(), memory);
  ASSERT_EQ(t.names[1], "`A.TXT");
  f.list.flags.refreshedAfterDelete = true;  // the indices of the memory are out of date
  f.Script("key Enter\n");
  UndeleteCommand(f.Context(), memory);
  EXPECT_EQ(TempTree::Read(f.C("A.TXT")), "a");
  EXPECT_EQ(t.names[1], "`A.TXT");
  EXPECT_TRUE(memory.hiddenCopy.empty());
}

}  // namespace
}  // namespace fileops

namespace fileops {
namespace {

TEST(DeleteSingle, AFileThatCannotGoLeavesTheRememberedCopyAlone) {
  OpsFixture f;
  f.tree.File("c/A/X.TXT", "first");
  f.tree.File("c/B/X.TXT", "second, read-only");
  ASSERT_EQ(chmod(f.C("B/X.TXT").c_str(), 0444), 0);
  filelist::FileTable& t = f.list.table;
  UndeleteMemory memory;
  for (const char* dir : {"A", "B"}) {
    f.OneEntry("X.TXT", dir);
    f.machine.journal.Clear();
    f.Script("key Enter\n");
    DeleteCommand(f.Context(), memory);
  }
  EXPECT_EQ(f.machine.journal.messages, (Names{"Can NOT Delete!"}));
  EXPECT_EQ(t.names[1], "X.TXT");
  EXPECT_EQ(TempTree::Read(f.C("B/X.TXT")), "second, read-only");
  EXPECT_EQ(TempTree::Read(f.C("THIDE/X.TXT")), "first");
  f.Script("key Enter\n");
  UndeleteCommand(f.Context(), memory);
  EXPECT_EQ(TempTree::Read(f.C("A/X.TXT")), "first");
}

}  // namespace
}  // namespace fileops
