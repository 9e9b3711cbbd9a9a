// Find File over a whole drive and Print File in the real program: the results with their
// paths and the drive panel, the commands that then act on the found paths, and printing to
// a file printer, to no printer and interrupted by Ctrl-Break.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "support/file_times.h"

namespace e2e {
namespace {

using Names = std::vector<std::string>;
using nlohmann::json;

// The Find command with the safety question answered and a word typed over the preset.
std::string Find(const std::string& word) {
  return "key f\nkey Enter\nkey Alt+C\ntype " + word + "\nkey Enter\n";
}

void Tree(Harness& h) {
  h.File("D/GAME.EXE", "MZ12345");
  h.File("D/DOS/EDIT.EXE", "MZ1");
  h.File("D/DOS/SUB/GAME.EXE", "MZ");
  h.File("D/EXAMPLE.TXT", "e");
  h.File("D/DOCS/EXAMPLES.DOC", "es");
  h.File("D/DOCS/EXAMP.DIR/INSIDE.TXT", "i");  // a directory that matches is no result
  h.File("D/README.TXT", "r");
  h.cwd = h.Path("D/DOCS");
}

TEST(FindE2E, ResultsFromEveryFolderSortedWithTheirPathsAndTheDrivePanel) {
  Harness h;
  Tree(h);
  ASSERT_EQ(symlink("..", h.Path("D/DOS/SUB/LOOP").c_str()), 0);  // back up to D:\DOS
  RunOk(h, Find("*.EXE") + "screenshot @exe.png\nstate @exe.json\n" + Find("EXAMP*") +
               "state @examp.json\n" + "key Alt+R\nkey Enter\nstate @refresh.json\n");
  const json exe = h.State("exe.json");
  EXPECT_TRUE(exe["findResults"]);
  EXPECT_EQ(exe["entries"], (Names{"EDIT.EXE", "GAME.EXE", "GAME.EXE"}));
  const Names paths = exe["foundPaths"];
  EXPECT_EQ(paths[0], "\\DOS\\EDIT.EXE");
  EXPECT_EQ((std::set<std::string>{paths[1], paths[2]}),
            (std::set<std::string>{"\\GAME.EXE", "\\DOS\\SUB\\GAME.EXE"}));
  EXPECT_EQ(exe["cursor"], 1);
  EXPECT_EQ(exe["path"], "D:\\DOCS");  // the listed directory stays where it was
  const Image shot = h.Screenshot("exe.png");
  EXPECT_EQ(ReadText(shot, 527, 107, 11, 11, platform::Font::k8x8), "Full Drive ");
  EXPECT_EQ(ReadText(shot, 527, 134, 2, 11, platform::Font::k8x8), "3 ");
  EXPECT_EQ(ReadText(shot, 527, 161, 3, 11, platform::Font::k8x8), "12 ");
  EXPECT_EQ(ReadText(shot, 43, 83, 8, 8), "GAME.EXE");

  const json examp = h.State("examp.json");
  EXPECT_EQ(examp["entries"], (Names{"EXAMPLE.TXT", "EXAMPLES.DOC"}));
  EXPECT_EQ(examp["foundPaths"], (Names{"\\EXAMPLE.TXT", "\\DOCS\\EXAMPLES.DOC"}));

  const json refresh = h.State("refresh.json");
  EXPECT_FALSE(refresh["findResults"]);
  EXPECT_EQ(refresh["entries"], (Names{"..", "...", ".EXAMP.DIR", "EXAMPLES.DOC"}));
}

TEST(FindE2E, HiddenMatchesNoMatchAndTheWordsThatSearchNothing) {
  Harness h;
  Tree(h);
  h.File("D/DOS/.SECRET.TXT", "s");  // a dot name is hidden: found all the same
  RunOk(h, Find("SECRET*") + "state @hidden.json\n" + Find("NOSUCH.*") + "state @none.json\n" +
               Find("*.*") + "state @all.json\n" + "key f\nkey Enter\nkey Esc\nstate @esc.json\n");
  const json hidden = h.State("hidden.json");
  ASSERT_EQ(hidden["entries"].size(), 1u);
  EXPECT_EQ(hidden["foundPaths"][0].get<std::string>().substr(0, 5), "\\DOS\\");

  const json none = h.State("none.json");
  EXPECT_FALSE(none["findResults"]);
  EXPECT_EQ(none["entries"], (Names{"..", "...", ".EXAMP.DIR", "EXAMPLES.DOC"}));
  EXPECT_EQ(none["messages"][0], "None Found!");
  // "*.*" and Esc end the command without a search: the list is as it was.
  for (const char* name : {"all.json", "esc.json"}) {
    const json s = h.State(name);
    EXPECT_FALSE(s["findResults"]) << name;
    EXPECT_EQ(s["messages"], Names{}) << name;
  }
}

TEST(FindE2E, EscDuringTheSearchShowsWhatWasFound) {
  Harness h;
  h.File("D/ROOT1.DAT", "x");
  for (int d = 0; d < 30; ++d)
    h.File("D/F" + std::to_string(d) + "/X" + std::to_string(d) + ".DAT");
  h.cwd = h.Path("D");
  // The Esc is typed while the search runs: the first look at the keyboard stops it.
  RunOk(h, Find("*.DAT") + "key Esc\nstate @stopped.json\n" + Find("*.DAT") + "state @all.json\n");
  const json stopped = h.State("stopped.json");
  EXPECT_TRUE(stopped["findResults"]);
  EXPECT_EQ(stopped["entries"], Names{"ROOT1.DAT"});
  EXPECT_EQ(h.State("all.json")["entries"].size(), 31u);
}

TEST(FindE2E, InfoAndSetTimeUseTheFoundPath) {
  Harness h;
  Tree(h);
  RunOk(h, Find("EDIT.EXE") + "key i\nscreenshot @info.png\nkey Esc\n" +
               "click 496 131\nkey Enter\ntype 3\nkey Enter\ntype 4\nkey Enter\ntype 1994\n"
               "key Enter\ntype 10\nkey Enter\ntype 20\nkey Enter\ntype 30\nkey Enter\n"
               "state @s.json\n");
  const Image info = h.Screenshot("info.png");
  EXPECT_EQ(ReadText(info, 110, 200, 8, 14, platform::Font::k8x8), "EDIT.EXE");
  EXPECT_EQ(ReadText(info, 110, 220, 15, 11, platform::Font::k8x8), "Executable code");
  EXPECT_EQ(ReadText(info, 110, 250, 9, 14, platform::Font::k8x8), "Path: DOS");
  struct stat st {};
  ASSERT_EQ(stat(h.Path("D/DOS/EDIT.EXE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, test_support::LocalTime(1994, 3, 4, 10, 20, 30));
}

TEST(FindE2E, PrintSendsTheFoundFile) {
  Harness h;
  Tree(h);
  h.File("tessaron.ini", "[printer]\nlpt1 = file:" + h.Path("lpt1.out") + "\n");
  RunOk(h, Find("EDIT.EXE") + "key p\nkey Enter\nstate @s.json\n");
  EXPECT_EQ(h.Read("lpt1.out"), "MZ1");
  EXPECT_EQ(h.State("s.json")["messages"], Names{});
}

TEST(FindE2E, RenameOfAResultRenamesTheFoundFile) {
  Harness h;
  Tree(h);
  RunOk(h,
        Find("EDIT.EXE") + "key n\nkey Enter\nkey Alt+C\ntype vi.exe\nkey Enter\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["entries"], Names{"VI.EXE"});
  EXPECT_EQ(s["foundPaths"], Names{"\\DOS\\VI.EXE"});
  EXPECT_EQ(h.Read("D/DOS/VI.EXE"), "MZ1");
  EXPECT_FALSE(h.Exists("D/DOS/EDIT.EXE"));
  EXPECT_FALSE(h.Exists("D/DOCS/VI.EXE"));
}

// ---- Print ----

std::string PrinterConfig(Harness& h, const std::string& setting) {
  return h.File("tessaron.ini", "[printer]\nlpt1 = " + setting + "\n");
}

TEST(PrintE2E, AFilePrinterGetsTheBytesUpToCtrlZ) {
  Harness h;
  h.File("D/A.TXT", std::string("line 1\r\n\x82t\xE9\r\n\x1A"
                                "after",
                                18));
  h.Dir("D/SUB");
  h.cwd = h.Path("D");
  PrinterConfig(h, "file:" + h.Path("lpt1.out"));
  // Entries: ".SUB", "A.TXT". The directory is not asked about; with the safety switch on or
  // off it goes to the printer, which cannot open it.
  RunOk(h,
        "key Down\nkey p\nkey Enter\nstate @s.json\nkey Up\nkey p\nstate @asked.json\n"
        "key s\nkey Enter\nkey p\nstate @dir.json\n");
  const std::string printed("line 1\r\n\x82t\xE9\r\n", 13);
  EXPECT_EQ(h.Read("lpt1.out"), printed);
  EXPECT_EQ(h.State("s.json")["messages"], Names{});
  EXPECT_EQ(h.State("asked.json")["messages"], Names{"Check Printer/File"});
  EXPECT_EQ(h.State("dir.json")["messages"], Names{"Check Printer/File"});
  EXPECT_EQ(h.Read("lpt1.out"), printed);
}

TEST(PrintE2E, NoPrinterCtrlBreakAndTheSafetySwitch) {
  Harness h;
  h.File("D/A.TXT", std::string(100000, 'x'));
  h.cwd = h.Path("D");
  PrinterConfig(h, "none");
  RunOk(h, "key p\nkey Enter\nstate @none.json\n");
  EXPECT_EQ(h.State("none.json")["messages"], Names{"Check your Printer"});

  PrinterConfig(h, "file:" + h.Path("lpt1.out"));
  // Ctrl-Break typed while the file goes out stops it; with the safety switch off there is
  // no question first.
  RunOk(h, "key s\nkey Enter\nkey p\nkey Ctrl+Break\nstate @break.json\n");
  EXPECT_EQ(h.State("break.json")["messages"], Names{"Check Printer/File"});
  EXPECT_LT(h.Read("lpt1.out").size(), 100000u);
}

}  // namespace
}  // namespace e2e
