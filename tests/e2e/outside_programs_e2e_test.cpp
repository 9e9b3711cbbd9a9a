// Outside programs in the real program: View, Edit, the archiver key and Enter hand the
// screen to programs of the [programs] table (small scripts of the test) in the text console
// and take it back exactly; full-memory mode writes T6.BAT instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Lines = std::vector<std::string>;

// A shell script of the test under the root, made executable.
std::string Program(Harness& h, const std::string& name, const std::string& body) {
  const std::string path = h.File(name, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// LIST, EDIT and SHEZ as scripts that note their arguments (and, for LIST, what the files
// they were given held) and print a line.
void MapTools(Harness& h, const std::string& extra = "") {
  const std::string log = h.Path("args.log"), seen = h.Path("seen.log");
  const std::string note = "echo \"$0 $*\" >> '" + log + "'\n";
  const std::string list =
      Program(h, "list.sh", note + "for f; do cat \"$f\" >> '" + seen + "'; done\necho viewed\n");
  const std::string edit = Program(h, "edit.sh", note + "echo edited\n");
  const std::string shez = Program(h, "shez.sh", note + "echo archived\n");
  h.File("tessaron.ini",
         "[programs]\nLIST = " + list + "\nEDIT = " + edit + "\nSHEZ = " + shez + "\n" + extra);
}

json Console(const json& state) {
  return state.contains("console") ? state["console"] : json();
}

// What the console showed, its rows joined.
std::string ConsoleText(const json& state) {
  std::string text;
  const json console = Console(state);
  for (const auto& row : console["screen"]) text += row.get<std::string>() + "\n";
  return text;
}

bool SamePixels(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

TEST(OutsideProgramsE2E, ViewRunsTheViewerInTheConsoleAndTheScreenComesBackExactly) {
  Harness h;
  MapTools(h);
  h.File("D/NOTES.TXT", "hello\n");
  h.cwd = h.Path("D");
  RunOk(h,
        "screenshot @before.png\n"
        "key v\nkey Enter\n"  // the question, answered Continue
        "state @console.json\n"
        "key x\n"  // the viewer read no key: its screen stays until one is pressed
        "screenshot @after.png\nstate @after.json\n");
  const json console = h.State("console.json");
  EXPECT_EQ(console["commands"], Lines{"LIST NOTES.TXT"});
  EXPECT_EQ(console["screenMode"], 3);
  EXPECT_EQ(Console(console)["program"], "LIST NOTES.TXT");
  EXPECT_EQ(ConsoleText(console).substr(0, 43), "viewed\nPress any key to return to Tessaron\n");
  EXPECT_EQ(h.Read("seen.log"), "hello\n");  // the file itself, by its host path
  EXPECT_EQ(h.State("after.json")["screenMode"], 16);
  EXPECT_TRUE(SamePixels(h.Screenshot("before.png"), h.Screenshot("after.png")));
}

TEST(OutsideProgramsE2E, AViewerThatCannotStartSaysSoUntilAKey) {
  Harness h;
  h.File("tessaron.ini", "[programs]\nLIST = " + h.Path("no-such-viewer") + "\n");
  h.File("D/A.TXT", "a");
  h.cwd = h.Path("D");
  RunOk(h, "key v\nkey Enter\nstate @s.json\nkey x\nstate @after.json\n");
  EXPECT_EQ(ConsoleText(h.State("s.json")).substr(0, 61),
            "Bad command or file name\nPress any key to return to Tessaron\n");
  EXPECT_EQ(h.State("after.json")["screenMode"], 16);
}

TEST(OutsideProgramsE2E, TheEndOfTheScriptEndsTheRunningProgramAndTheFileManager) {
  Harness h;
  const std::string pid = h.Path("pid.log");
  // A viewer that waits for a key for ever (and ignores nothing).
  const std::string wait = Program(h, "wait.sh", "echo $$ > '" + pid + "'\nread x\n");
  h.File("tessaron.ini", "[programs]\nLIST = " + wait + "\n");
  h.File("D/A.TXT", "a");
  h.cwd = h.Path("D");
  RunOk(h, "key v\nkey Enter\n");
  ASSERT_TRUE(h.Exists("pid.log"));
  const std::string stat = "/proc/" + std::to_string(std::stoi(h.Read("pid.log"))) + "/stat";
  std::ifstream in(stat);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(text.empty() || text.find(") Z") != std::string::npos) << text;
}

TEST(OutsideProgramsE2E, ViewOnAZipListsItIntoTheCaptureFileWhichIsGoneAfterwards) {
  Harness h;
  MapTools(h);
  h.File("D/A.TXT", "aaa");
  h.cwd = h.Path("D");
  if (std::system(("cd '" + h.Path("D") + "' && zip -q ARCH.ZIP A.TXT").c_str()) != 0)
    GTEST_SKIP() << "zip is missing";
  RunOk(h, "key Down\nkey v\nkey Enter\nkey x\nstate @s.json\n");  // A.TXT, ARCH.ZIP
  const json s = h.State("s.json");
  EXPECT_EQ(s["commands"], (Lines{"PKZIP -V ARCH.ZIP > Arcxxsxx.fhw", "LIST Arcxxsxx.fhw"}));
  EXPECT_NE(h.Read("seen.log").find("A.TXT"), std::string::npos) << h.Read("seen.log");
  EXPECT_FALSE(h.Exists("D/Arcxxsxx.fhw"));
  EXPECT_FALSE(h.Exists("D/ARCXXSXX.FHW"));
}

TEST(OutsideProgramsE2E, EditRunsTheEditorOnAFileAndTheArchiverAloneOnAnArchive) {
  Harness h;
  MapTools(h);
  h.File("D/A.ZIP", "not really");
  h.File("D/B.TXT", "b");
  h.cwd = h.Path("D");
  RunOk(h,
        "key e\nkey Enter\nkey x\nstate @archive.json\n"  // A.ZIP: "Invoke Archiver"
        "key Down\nkey e\nkey Enter\nkey x\nstate @file.json\n"
        "key a\nkey x\nstate @key.json\n"                  // the archiver key: no question
        "key Up\nkey Enter\nkey x\nstate @enter.json\n");  // Enter on an archive
  EXPECT_EQ(h.State("archive.json")["commands"], Lines{"SHEZ"});
  EXPECT_EQ(h.State("file.json")["commands"], Lines{"EDIT B.TXT"});
  EXPECT_EQ(h.State("key.json")["commands"], Lines{"SHEZ"});
  EXPECT_EQ(h.State("enter.json")["commands"], Lines{"SHEZ"});
  const std::string args = h.Read("args.log");
  EXPECT_NE(args.find("edit.sh " + h.Path("D/B.TXT")), std::string::npos) << args;
}

TEST(OutsideProgramsE2E, ViewAndEditRefuseDirectoriesWithTheChime) {
  Harness h;
  MapTools(h);
  h.Dir("D/SUB");
  h.cwd = h.Path("D");
  RunOk(h, "key v\nkey e\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["sounds"], (std::vector<int>{3, 3}));
  EXPECT_EQ(s["commands"], Lines{});
}

TEST(OutsideProgramsE2E, EnterRunsABatchFileThroughTheInterpreterAndViewsATextFile) {
  Harness h;
  MapTools(h);
  h.File("D/GO.BAT", "@ECHO OFF\r\nECHO ran > OUT.LOG\r\nECHO done\r\n");
  h.File("D/README", "read me\n");
  h.File("D/X.DAT", "x");
  h.cwd = h.Path("D");
  RunOk(h,
        "key Enter\nstate @bat.json\nkey x\n"  // GO.BAT
        "key Down\nkey Enter\nkey x\nstate @text.json\n"
        "key Down\nkey Enter\nstate @other.json\n");
  const json bat = h.State("bat.json");
  EXPECT_EQ(bat["commands"], Lines{"GO.BAT"});
  EXPECT_EQ(ConsoleText(bat).substr(0, 5), "done\n");
  EXPECT_EQ(h.Read("D/OUT.LOG"), "ran \r\n");
  EXPECT_EQ(h.State("text.json")["commands"], Lines{"LIST README"});
  EXPECT_EQ(h.State("other.json")["commands"], Lines{});  // X.DAT: nothing happens
}

TEST(OutsideProgramsE2E, TheConsoleShowsBoxDrawingAndColours) {
  Harness h;
  const std::string show = Program(
      h, "show.sh", "printf '\\033[1;33;44m\\342\\225\\224\\342\\225\\220\\033[0m ok\\n'\n");
  h.File("tessaron.ini", "[programs]\nLIST = " + show + "\n");
  h.File("D/A.TXT", "a");
  h.cwd = h.Path("D");
  RunOk(h, "key v\nkey Enter\nscreenshot @shot.png\nkey x\n");
  const Image shot = h.Screenshot("shot.png");
  // "╔═" in yellow on blue at the top left: the 8x14 glyphs of CP437 C9h and CDh.
  for (int cell = 0; cell < 2; ++cell) {
    const uint8_t* glyph = platform::Glyph(platform::Font::k8x14, cell == 0 ? 0xC9 : 0xCD);
    for (int r = 0; r < 14; ++r)
      for (int b = 0; b < 8; ++b)
        ASSERT_EQ(shot.At(cell * 8 + b, r), Ega((glyph[r] & (0x80 >> b)) ? 14 : 1))
            << "cell " << cell << " row " << r << " bit " << b;
  }
  EXPECT_EQ(ReadText(shot, 24, 0, 2, 7), "ok");
}

// PCX pictures of our own: 16 pixels wide, the header's planes and bytes per line set.
std::string Pcx(int planes, const std::string& data) {
  std::string header(128, '\0');
  header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 1;
  header[65] = static_cast<char>(planes);
  header[66] = 2;
  return header + data;
}

TEST(OutsideProgramsE2E, EnterDrawsPcxPicturesAtTheTopLeftUntilAKey) {
  Harness h;
  // Row 0 of the 16-colour picture: plane 0 FF 00, plane 1 00 FF, plane 2 F0 0F, plane 3
  // 00 00 (a run of two); bytes of C0h and above come as runs of one.
  h.File("D/A16.PCX", Pcx(4, std::string("\xC1\xFF\x00\x00\xC1\xFF\xC1\xF0\x0F\xC2\x00", 11)));
  h.File("D/B2.PCX", Pcx(1, std::string("\xC1\xF0\x0F\xC2\xFF", 5)));
  h.File("D/C16.PCX", Pcx(4, std::string("\xC1\xFF\x00", 3)));  // cut short after a plane row
  h.cwd = h.Path("D");
  RunOk(h,
        "key Enter\nscreenshot @a.png\nkey x\n"
        "key Down\nkey Enter\nscreenshot @b.png\nkey x\n"
        "key Down\nscreenshot @before.png\nkey Enter\nscreenshot @c.png\nkey x\n"
        "screenshot @after.png\n");
  struct Case {
    const char* shot;
    std::vector<int> row0, row1;  // colours of x 0, 4, 8, 12, 16
  } const cases[] = {
      {"a.png", {5, 1, 2, 6, 0}, {0, 0, 0, 0, 0}},
      {"b.png", {15, 0, 0, 15, 0}, {15, 15, 15, 15, 0}},
      {"c.png", {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Image shot = h.Screenshot(c.shot);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(shot.At(i * 4, 0), Ega(c.row0[i])) << c.shot << " x " << i * 4;
      EXPECT_EQ(shot.At(i * 4 + 3, 1), Ega(c.row1[i])) << c.shot << " x " << i * 4 + 3;
    }
  }
  EXPECT_TRUE(SamePixels(h.Screenshot("before.png"), h.Screenshot("after.png")));
}

TEST(OutsideProgramsE2E, DropToDosRunsTheShellInWhiteOnBlueAndRestoresTheScreen) {
  Harness h;
  const std::string shell =
      Program(h, "shell.sh", "pwd > '" + h.Path("pwd.log") + "'\nread line\necho \"got $line\"\n");
  h.env["SHELL"] = shell;
  h.File("D/WORK/A.TXT", "a");
  h.cwd = h.Path("D/WORK");
  RunOk(h,
        "screenshot @before.png\n"
        "key Alt+D\nkey Enter\n"
        "state @dos.json\nscreenshot @dos.png\n"
        "type exit\nkey Enter\n"
        "screenshot @after.png\nstate @after.json\n");
  const json dos = h.State("dos.json");
  EXPECT_EQ(dos["commands"], Lines{"Command.Com"});
  EXPECT_EQ(Console(dos)["screen"][1], std::string(21, ' ') + "Type EXIT to Return to Tessaron");
  EXPECT_EQ(ReadText(h.Screenshot("dos.png"), 21 * 8, 14, 4, 15), "Type");
  EXPECT_EQ(h.Screenshot("dos.png").At(0, 0), Ega(1));
  EXPECT_EQ(h.Read("pwd.log"), h.Path("D/WORK") + "\n");
  const json after = h.State("after.json");
  EXPECT_EQ(after["path"], "D:\\WORK");
  EXPECT_EQ(after["screenMode"], 16);
  EXPECT_TRUE(SamePixels(h.Screenshot("before.png"), h.Screenshot("after.png")));
}

// EXIT as DOS users type it ends the user's own shell, whatever its case, while the user's
// start-up file is still read and left as it was, and nothing is left in the temporary folder.
TEST(OutsideProgramsE2E, DropToDosReturnsOnExitInAnyCaseUnderBashAndSh) {
  struct Case {
    const char* shell;
    const char* exitWord;
  };
  for (const Case& c :
       {Case{"/bin/bash", "EXIT"}, Case{"/bin/sh", "Exit"}, Case{"/usr/bin/dash", "eXiT"}}) {
    if (!fs::exists(c.shell)) continue;
    SCOPED_TRACE(c.shell);
    Harness h;
    const std::string rc = "echo \"read $0\" > '" + h.Path("rc.log") + "'\n";
    h.File("home/.bashrc", rc);
    h.File("home/.shrc", rc);
    fs::create_directories(h.Path("tmp"));
    h.env["SHELL"] = c.shell;
    h.env["HOME"] = h.Path("home");
    h.env["ENV"] = "$HOME/.shrc";  // expanded by the shell, as sh does with ENV
    h.env["TMPDIR"] = h.Path("tmp");
    h.File("D/WORK/A.TXT", "a");
    h.cwd = h.Path("D/WORK");
    RunOk(h,
          "key Alt+D\nkey Enter\n"
          "type echo $ENV>E\nkey Enter\n"  // short: each typed key waits for the shell
          "type " +
              std::string(c.exitWord) +
              "\nkey Enter\n"
              "state @after.json\n");
    const json after = h.State("after.json");
    EXPECT_FALSE(after.contains("console")) << ConsoleText(after);
    EXPECT_EQ(after["screenMode"], 16);
    EXPECT_EQ(after["path"], "D:\\WORK");
    EXPECT_EQ(h.Read("rc.log"), "read " + std::string(c.shell) + "\n");
    EXPECT_EQ(h.Read("D/WORK/E"), "$HOME/.shrc\n");
    EXPECT_EQ(h.Read("home/.bashrc"), rc);
    EXPECT_EQ(h.Read("home/.shrc"), rc);
    EXPECT_TRUE(fs::is_empty(h.Path("tmp")));
  }
}

// With the archiver left at its first-run name and no such program installed, Enter on the
// sample archive shows what it holds instead of "Bad command or file name".
TEST(OutsideProgramsE2E, TheDefaultArchiverListsTheSampleArchiveOnAFirstRun) {
  Harness h;
  h.passDrives = false;
  h.Dir("home");
  h.env = {{"HOME", h.Path("home")},
           {"XDG_DATA_HOME", h.Path("data")},
           {"XDG_CONFIG_HOME", h.Path("config")}};
  RunOk(h, "state @first.json\n");
  ASSERT_EQ(h.State("first.json")["tools"]["archiver"], "SHEZ");
  h.cwd = h.Path("data/tessaron/C/ARCHIVES");
  RunOk(h,
        "key Down\nkey Down\nstate @list.json\nkey Enter\nstate @shown.json\nkey Enter\nstate "
        "@after.json\n");
  const json list = h.State("list.json");
  ASSERT_EQ(list["path"], "C:\\ARCHIVES");
  ASSERT_EQ(list["entries"][list["cursor"].get<int>() - 1], "LETTERS.ZIP") << list.dump();
  const std::string shown = ConsoleText(h.State("shown.json"));
  EXPECT_EQ(shown.find("Bad command"), std::string::npos) << shown;
  EXPECT_NE(shown.find("LETTER.TXT"), std::string::npos) << shown;
  EXPECT_NE(shown.find("TODO.TXT"), std::string::npos) << shown;
  EXPECT_EQ(h.State("after.json")["screenMode"], 16);
}

// Full memory on from the start: the state record's second field.
void FullMemoryOn(Harness& h) {
  h.File("C/TESSARON/TSMP.FHW", "01" + std::string(80, ' '));
}

TEST(OutsideProgramsE2E, FullMemoryHandOversWriteT6BatAndEnd) {
  struct Case {
    const char* name;
    const char* script;
    const char* batch;
  } const cases[] = {
      {"drop to DOS", "key Alt+D\nkey Enter\n",
       "ECHO Type EXIT to return to Tessaron \r\n@ECHO OFF\r\nD:\r\nCD\\GAMES\r\nCommand.Com\r\n"
       "C:\r\nCD\\TESSARON\r\n"},
      {"editor", "key Down\nkey Down\nkey Down\nkey e\nkey Enter\n",
       "@ECHO OFF\r\nEDIT D:\\GAMES\\NOTES.TXT\r\nC:\r\nCD\\TESSARON\r\n"},
      {"archiver key", "key a\n", "@ECHO OFF\r\nD:\r\nCD\\GAMES\r\nSHEZ\r\nC:\r\nCD\\TESSARON\r\n"},
      {"program", "key Down\nkey Down\nkey Enter\n",
       "@ECHO OFF\r\nD:\r\nCD\\GAMES\r\nD:\\GAMES\\GAME.EXE\r\nC:\r\nCD\\TESSARON\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    FullMemoryOn(h);
    h.File("C/TESSARON/T6.BAT", "old");
    h.File("D/GAMES/GAME.EXE", "MZ");
    h.File("D/GAMES/NOTES.TXT", "n");
    h.cwd = h.Path("D/GAMES");  // "..", "...", GAME.EXE, NOTES.TXT
    RunOk(h, std::string(c.script) + "state @never.json\n");
    EXPECT_EQ(h.Read("C/TESSARON/T6.BAT"), c.batch);
    EXPECT_FALSE(h.Exists("C/TESSARON/T6$$$.TMP"));  // written whole, then put in place
    const std::string record = h.Read("C/TESSARON/TSMP.FHW");
    EXPECT_EQ(record.substr(0, 2), "01");  // sound on, full memory
    EXPECT_EQ(record.substr(2, 9), "D:\\GAMES ");
    EXPECT_FALSE(h.Exists("never.json"));  // the program ended at once
  }
}

// Full memory switched on in the Set dialog of a run that found no state record: the record
// the hand-over leaves has the sound digit 0, not the blank of the record it was read from.
TEST(OutsideProgramsE2E, AHandOverAfterFullMemoryWasSwitchedOnWritesTheSoundDigit) {
  Harness h;
  h.File("D/GAMES/A.TXT", "a");
  h.cwd = h.Path("D/GAMES");
  RunOk(h, "click 535 290\nclick 155 236\nkey Alt+D\nkey Enter\nstate @never.json\n");
  EXPECT_TRUE(h.Exists("C/TESSARON/T6.BAT"));
  EXPECT_FALSE(h.Exists("never.json"));
  const std::string record = h.Read("C/TESSARON/TSMP.FHW");
  EXPECT_EQ(record.substr(0, 11), "01D:\\GAMES ");  // sound on, full memory, where it was
}

TEST(OutsideProgramsE2E, FullMemoryEditorInTheRootNamesTheFileWithOneBackslash) {
  Harness h;
  FullMemoryOn(h);
  h.File("C/NOTES.TXT", "n");
  h.cwd = h.Path("C");
  RunOk(h, "key Down\nkey e\nkey Enter\n");  // .TESSARON, NOTES.TXT
  EXPECT_EQ(h.Read("C/TESSARON/T6.BAT"),
            "@ECHO OFF\r\nEDIT C:\\NOTES.TXT\r\nC:\r\nCD\\TESSARON\r\n");
}

TEST(OutsideProgramsE2E, SetDialogTogglesTheSwitchesIntoTheirFiles) {
  Harness h;
  h.cwd = h.Path("C");
  RunOk(h,
        "click 535 290\nscreenshot @dialog.png\nclick 155 236\nstate @full.json\n"  // Full
        "click 535 290\nclick 155 260\nstate @zpp.json\n"                           // Zpp on
        "click 535 290\nclick 155 260\n"                                            // and off
        "click 535 290\nkey Esc\nstate @esc.json\n");
  const Image dialog = h.Screenshot("dialog.png");
  EXPECT_EQ(dialog.At(155, 236), Ega(7));  // Full raised: off at first
  EXPECT_EQ(ReadText(dialog, 173, 280, 3, 4, platform::Font::k8x16), "Esc");
  EXPECT_EQ(h.State("full.json")["fullMemory"], true);
  EXPECT_EQ(h.State("zpp.json")["tools"]["pkzip"], 1);
  EXPECT_EQ(h.Read("C/TESSARON/TSMP.FHW").substr(1, 1), "1");
  EXPECT_EQ(h.Read("C/TESSARON/Viewedit.fhw"),
            "LIST    EDIT    SHEZ    0");  // twice Zpp: as before
  EXPECT_EQ(h.State("esc.json")["sounds"].back(), 2);
}

TEST(OutsideProgramsE2E, ToolNamesTakeEffectAtOnceAndReachTheFileOnlyWhenAllAreGiven) {
  struct Case {
    const char* name;
    const char* typed;
    const char* editor;
    const char* file;
  } const cases[] = {
      {"all three",
       "key Alt+C\ntype MORE\nkey Enter\nkey Alt+C\ntype LESS\nkey Enter\n"
       "key Alt+C\ntype ARC\nkey Enter\n",
       "MORE", "LESS    MORE    ARC     0"},
      {"Esc after the first", "key Alt+C\ntype MORE\nkey Enter\nkey Esc\n", "MORE",
       "LIST    EDIT    SHEZ    0"},
      {"a name with a dot", "key Alt+C\ntype LIST.COM\nkey Enter\n", "EDIT",
       "LIST    EDIT    SHEZ    0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.cwd = h.Path("C");
    RunOk(h, "click 535 290\nclick 155 212\n" + std::string(c.typed) + "state @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["tools"]["editor"], c.editor);
    EXPECT_EQ(h.Read("C/TESSARON/Viewedit.fhw"), c.file);
    if (std::string(c.editor) == "EDIT") {
      EXPECT_EQ(s["sounds"].back(), 3);
    }
  }
}

}  // namespace
}  // namespace e2e
