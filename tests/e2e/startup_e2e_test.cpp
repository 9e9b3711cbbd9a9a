// The start-up of the real program on temporary drives: the revealed screen, the listing in
// the state JSON, the state files in the home directory, and the runs that stop early.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/harness.h"

namespace e2e {
namespace {

using Names = std::vector<std::string>;

TEST(StartupE2E, RevealsTheMainScreenAndReportsTheGraphicsMode) {
  Harness h;
  h.File("C/TESSARON/Delcheck.fhw", "");  // the month is taken silently
  const RunResult r = h.Run("screenshot shot.png\nstate s.json\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Image shot = h.Screenshot("shot.png");
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 350);
  // The start-up notice is gone: the main screen stands where it was drawn, its list area
  // light grey and the path field black.
  EXPECT_EQ(shot.At(230, 180), Ega(7));
  EXPECT_EQ(shot.At(4, 45), Ega(7));
  EXPECT_EQ(shot.At(600, 330), Ega(0));
  for (int x = 262; x < 262 + 13 * 8; ++x) EXPECT_NE(shot.At(x, 180), Ega(9)) << x;

  const nlohmann::json state = h.State("s.json");
  EXPECT_EQ(state["screenMode"], 16);
  EXPECT_EQ(state["messages"], nlohmann::json::array());
  EXPECT_EQ(state["sounds"], nlohmann::json::array());
}

TEST(StartupE2E, ListsTheRealDirectoryInOrderWithTheStateFilesAtHome) {
  Harness h;
  h.File("D/zeta.doc", "1234567");
  h.File("D/README.TXT", "hello");
  h.File("D/Long File Name.txt", "abc");
  h.File("D/!urgent.txt", "1");
  h.File("D/b.EXE", "");
  h.Dir("D/GAMES");
  h.File("D/GAMES/INSIDE.TXT", "not listed");
  h.cwd = h.Path("D");
  const RunResult r = h.Run("state " + h.Path("s.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;

  const nlohmann::json s = h.State("s.json");
  EXPECT_EQ(s["drive"], "D:");
  EXPECT_EQ(s["path"], "D:\\");
  EXPECT_EQ(s["homeDrive"], "C");
  EXPECT_EQ(s["fileSpec"], "*.*");
  EXPECT_EQ(s["findResults"], false);
  EXPECT_EQ(s["entries"],
            (Names{"!URGENT.TXT", ".GAMES", "B.EXE", "LONGFI~1.TXT", "README.TXT", "ZETA.DOC"}));
  EXPECT_EQ(s["dirTotal"], 16);
  EXPECT_EQ(s["cursor"], 1);
  EXPECT_EQ(s["nextToDraw"], 7);
  EXPECT_EQ(s["hiliteBox"], (std::vector<int>{18, 69}));
  EXPECT_EQ(s["errorCount"], 0);
  EXPECT_EQ(s["safetySwitch"], true);
  EXPECT_EQ(s["fullMemory"], false);
  EXPECT_EQ(
      s["tools"],
      (nlohmann::json{{"viewer", "LIST"}, {"editor", "EDIT"}, {"archiver", "SHEZ"}, {"pkzip", 0}}));

  EXPECT_EQ(h.Read("C/TESSARON/TSMP.FHW"), "0" + std::string(81, ' '));
  EXPECT_EQ(h.Read("C/TESSARON/Viewedit.fhw"), "LIST    EDIT    SHEZ    0");
  EXPECT_EQ(h.Read("C/TESSARON/Delcheck.fhw").size(), 2u);
  // Nothing was written where the listing was.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Path("D")), {}), 6);
}

TEST(StartupE2E, ReturnsToTheDirectoryLeftByAFullMemoryExit) {
  Harness h;
  h.File("D/WORK/NOTES.TXT", "x");
  h.File("C/TESSARON/TSMP.FHW", "01D:\\WORK" + std::string(73, ' '));
  const RunResult r = h.Run("state s.json\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json s = h.State("s.json");
  EXPECT_EQ(s["path"], "D:\\WORK");
  EXPECT_EQ(s["entries"], (Names{"..", "...", "NOTES.TXT"}));
  EXPECT_EQ(s["fullMemory"], true);
  // The normal exit at the end of the script keeps the mode and blanks the directory.
  EXPECT_EQ(h.Read("C/TESSARON/TSMP.FHW"), "01" + std::string(80, ' '));
}

TEST(StartupE2E, NoHomeDirectorySaysWhereItWasLookedForAndFails) {
  Harness h;
  std::filesystem::remove_all(h.Path("C/TESSARON"));
  h.File("D/TESSARON/OTHER.EXE");
  const RunResult r = h.Run("state s.json\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no home directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("C: (" + h.Drive('C') + ")"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("D: (" + h.Drive('D') + ")"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("E: (not mapped)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("TESSARON/TSFILE.EXE"), std::string::npos) << r.err;
  EXPECT_FALSE(h.Exists("s.json"));
}

TEST(StartupE2E, ScriptThatDoesNotParseStopsBeforeAnythingHappens) {
  Harness h;
  const RunResult r = h.Run("state s.json\nkey Enter\nhop 3 4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("script.txt:3:"), std::string::npos) << r.err;
  EXPECT_FALSE(h.Exists("s.json"));
  EXPECT_FALSE(h.Exists("C/TESSARON/TSMP.FHW"));
  EXPECT_FALSE(h.Exists("tessaron.ini"));
}

TEST(StartupE2E, OutputThatCannotBeWrittenIsAnError) {
  for (const std::string command : {"screenshot", "state"}) {
    Harness h;
    const RunResult r = h.Run(command + " " + h.Path("missing/dir/out") + "\n");
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find(h.Path("missing/dir/out")), std::string::npos) << r.err;
  }
}

TEST(StartupE2E, BrokenConfigurationOrOptionStopsWithStatus2) {
  Harness h;
  h.File("tessaron.ini", "[drives]\nC = " + h.Path("C") + "\n\n[screen]\nbogus = 1\n");
  RunResult r = h.Run("state s.json\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tessaron.ini:5"), std::string::npos) << r.err;
  EXPECT_FALSE(h.Exists("s.json"));

  r = h.Run("state s.json\n", {"--drive", "C"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty());
  r = h.Run("state s.json\n", {"--frobnicate"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("frobnicate"), std::string::npos) << r.err;
}

// Relative --drive and --config values name what they named where the program was started,
// also for the outside programs, which work in the folder they are given.
TEST(StartupE2E, RelativeDrivesAndConfigurationKeepTheirMeaning) {
  Harness h;
  h.passDrives = false;
  h.File("C/TESSARON/NOTES.TXT", "hello\n");
  const std::string viewer =
      h.File("view.sh", "#!/bin/sh\necho \"$*\" > '" + h.Path("args.log") + "'\ncat \"$1\" > '" +
                            h.Path("seen.log") + "'\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  h.File("conf/tessaron.ini", "[programs]\nLIST = " + viewer + "\n");
  const std::vector<std::string> args = {"--config", "conf/tessaron.ini", "--drive", "C=C",
                                         "--drive=D=./D/"};
  h.Dir("D");
  RunResult r = h.Run("state " + h.Path("s.json") + "\n", args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Names entries = h.State("s.json")["entries"];
  const auto notes = std::find(entries.begin(), entries.end(), "NOTES.TXT");
  ASSERT_NE(notes, entries.end());
  std::string script;
  for (auto e = entries.begin(); e != notes; ++e) script += "key Down\n";
  r = h.Run(script + "key v\nkey Enter\nkey x\n", args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(h.Read("args.log"), h.Path("C/TESSARON/NOTES.TXT") + "\n");
  EXPECT_EQ(h.Read("seen.log"), "hello\n");
  EXPECT_FALSE(h.Exists("C/C"));
}

TEST(StartupE2E, AHardDriveOptionNamingNoFolderStopsWithStatus2) {
  Harness h;
  h.File("D/FILE.TXT");
  for (const std::string& folder : {h.Path("nonexistent"), h.Path("D/FILE.TXT")}) {
    const RunResult r = h.Run("state s.json\n", {"--drive", "E=" + folder});
    EXPECT_EQ(r.status, 2) << folder;
    EXPECT_NE(r.err.find(folder), std::string::npos) << r.err;
    EXPECT_FALSE(h.Exists("s.json"));
  }
  // A floppy drive without its folder is a drive without a disk.
  const RunResult r = h.Run("state s.json\n", {"--drive", "A=" + h.Path("nonexistent")});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(StartupE2E, FirstRunWritesTheConfigurationAndLaysOutDriveC) {
  Harness h;
  h.passDrives = false;
  h.Dir("home/projects");
  h.env = {{"HOME", h.Path("home")},
           {"XDG_DATA_HOME", h.Path("data")},
           {"XDG_CONFIG_HOME", h.Path("config")}};
  RunResult r = h.Run("state s.json\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ini = h.Read("config/tessaron/tessaron.ini");
  EXPECT_NE(ini.find("C = " + h.Path("data/tessaron/C")), std::string::npos) << ini;
  EXPECT_NE(ini.find("D = " + h.Path("home")), std::string::npos) << ini;
  EXPECT_TRUE(h.Exists("data/tessaron/C/TESSARON/TSFILE.EXE"));
  EXPECT_TRUE(h.Exists("data/tessaron/C/TESSARON/THelp.fhw"));
  EXPECT_TRUE(std::filesystem::is_directory(h.Path("data/tessaron/C/THIDE")));
  EXPECT_TRUE(h.Exists("data/tessaron/C/README.TXT"));
  const struct {
    const char* file;
    std::string start;
  } samples[] = {{"PICTURES/SUNSET.GIF", "GIF87a"},
                 {"PICTURES/TILES.PCX", std::string("\x0A\x05\x01\x01", 4)},
                 {"ARCHIVES/LETTERS.ZIP", "PK\x03\x04"},
                 {"ARCHIVES/README.LZW", ""},
                 {"DOCS/HELLO.BAT", "@ECHO OFF\r\n"}};
  for (const auto& sample : samples) {
    const std::string bytes = h.Read("data/tessaron/C/" + std::string(sample.file));
    EXPECT_FALSE(bytes.empty()) << sample.file;
    EXPECT_EQ(bytes.substr(0, sample.start.size()), sample.start) << sample.file;
  }
  nlohmann::json s = h.State("s.json");
  EXPECT_EQ(s["path"], "C:\\TESSARON");
  EXPECT_EQ(s["homeDrive"], "C");

  // The next run takes that configuration and leaves the drive as the user made it; started
  // inside the home folder, it lists D: there.
  std::filesystem::remove(h.Path("data/tessaron/C/README.TXT"));
  h.cwd = h.Path("home");
  r = h.Run("state " + h.Path("s.json") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(h.Exists("data/tessaron/C/README.TXT"));
  s = h.State("s.json");
  EXPECT_EQ(s["path"], "D:\\");
  EXPECT_EQ(s["entries"], (Names{".PROJECTS"}));
}

}  // namespace
}  // namespace e2e
