// The main screen of the real program on temporary drives: its pixels, the cursor, paging,
// the track and clicks, tags and their statistics, File Spec, Refresh, Change Drive, help and
// leaving the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "platform/fonts.h"

namespace e2e {
namespace {

using Names = std::vector<std::string>;
using nlohmann::json;

// Files F001.TXT ... of `size` bytes in the root of D:, where the run starts.
void ListOf(Harness& h, int n, size_t size = 1) {
  for (int i = 1; i <= n; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "D/F%03d.TXT", i);
    h.File(name, std::string(size, 'x'));
  }
  h.Drive('D');
  h.cwd = h.Path("D");
}

// ---- The screen ----

TEST(MainScreenE2E, PanelsButtonsLabelsHiliteAndThumbAtTheirPixels) {
  Harness h;
  ListOf(h, 5);
  h.Dir("D/GAMES");
  RunOk(h, "screenshot @shot.png\n");
  const Image shot = h.Screenshot("shot.png");
  const struct {
    const char* what;
    int x, y, colour;
  } pixels[] = {
      {"top bar", 4, 45, 7},
      {"top bar's upper bevel", 300, 2, 15},
      {"list window's outer edge", 240, 310, 8},
      {"list area", 240, 250, 7},
      {"Copy button's black outline", 7, 15, 0},
      {"Copy button's left bevel", 8, 15, 8},
      {"Copy button's top bevel", 40, 7, 15},
      {"Copy button's right bevel", 64, 15, 15},
      {"Copy button's face", 60, 15, 7},
      {"outlines between Copy and ReName", 66, 15, 0},
      {"Esc button's red face", 624, 296, 4},
      {"safety light, top line", 501, 81, 10},
      {"safety light, lower lines", 501, 83, 2},
      {"drive value field", 600, 84, 0},
      {"path field", 620, 330, 0},
      // The cursor on the first entry: white above and right, the shadow left and below.
      {"hilite top", 100, 68, 15},
      {"hilite right", 165, 75, 15},
      {"hilite shadow left", 16, 75, 8},
      {"hilite shadow below", 100, 82, 8},
      // The thumb at the top of the track: a flat panel from (490, 206).
      {"thumb face", 496, 210, 7},
      {"thumb upper edge", 496, 206, 15},
      {"thumb outline", 496, 205, 8},
      {"folder icon of GAMES", 25, 76, 3},
  };
  for (const auto& p : pixels) EXPECT_EQ(shot.At(p.x, p.y), Ega(p.colour)) << p.what;
  // The "Copy" label: white glyphs from (21, 11) with their black shadow.
  EXPECT_GT(CountColour(shot, 20, 11, 52, 19, 15), 20);
  EXPECT_GT(CountColour(shot, 20, 11, 52, 19, 0), 10);
  // The track below the thumb is its dotted pattern, not the thumb's grey.
  EXPECT_EQ(CountColour(shot, 489, 230, 504, 280, 7), 0);
  // Names in dark grey, the one under the cursor in white.
  EXPECT_EQ(ReadText(shot, 42, 69, 5, 15), "GAMES");
  EXPECT_EQ(ReadText(shot, 43, 83, 8, 8), "F001.TXT");
  // Drive panel values in cyan on black.
  EXPECT_EQ(shot.At(569 + 1, 80 + 2), Ega(3));  // the "D"
}

// ---- Cursor, pages and the track ----

TEST(MainScreenE2E, PageDownOverListsOfEverySize) {
  const struct {
    int n;
    int cursorAfterOne;
    Names messagesOfOne;  // the first PgDn
    int cursorAfterTwo;
    Names messagesOfTwo;
  } cases[] = {
      {3, 1, {}, 1, {}},
      {10, 1, {}, 1, {}},
      {48, 1, {"End of Files"}, 1, {"End of Files"}},
      {49, 2, {}, 2, {"End of Files"}},
      {50, 3, {}, 3, {"End of Files"}},
      {60, 13, {}, 13, {"End of Files"}},
  };
  for (const auto& c : cases) {
    Harness h;
    ListOf(h, c.n);
    RunOk(h, "key PgDn\nstate @a.json\nkey PgDn\nstate @b.json\n");
    const json a = h.State("a.json"), b = h.State("b.json");
    EXPECT_EQ(a["cursor"], c.cursorAfterOne) << c.n;
    EXPECT_EQ(a["messages"], c.messagesOfOne) << c.n;
    EXPECT_EQ(b["cursor"], c.cursorAfterTwo) << c.n;
    EXPECT_EQ(b["messages"], c.messagesOfTwo) << c.n;
    EXPECT_EQ(a["hiliteBox"], (std::vector<int>{18, 69})) << c.n;
    // The key shows no button press: nothing sounds but the message's chime.
    EXPECT_EQ(a["sounds"], json(c.messagesOfOne.empty() ? std::vector<int>{} : std::vector<int>{3}))
        << c.n;
  }
}

TEST(MainScreenE2E, CursorKeysAtTheEndsOfAShortList) {
  Harness h;
  ListOf(h, 10);
  std::string script = "key Up\nstate @top.json\n";
  for (int i = 0; i < 9; ++i) script += "key Down\n";
  script += "state @last.json\nkey Down\nstate @end.json\nkey Right\nkey Left\nstate @back.json\n";
  RunOk(h, script);
  EXPECT_EQ(h.State("top.json")["messages"], Names{"Top of Files"});
  const json last = h.State("last.json");
  EXPECT_EQ(last["cursor"], 10);
  EXPECT_EQ(last["hiliteBox"], (std::vector<int>{18, 195}));
  EXPECT_EQ(last["messages"], Names{});
  const json end = h.State("end.json");
  EXPECT_EQ(end["messages"], Names{"End of Files"});
  EXPECT_EQ(end["thumbY"], 500);
  // Right needs an entry 16 further; Left from the first column does nothing.
  EXPECT_EQ(h.State("back.json")["cursor"], 10);
}

TEST(MainScreenE2E, ScrollButtonsTrackZonesAndTheMiddleButton) {
  Harness h;
  ListOf(h, 60);
  RunOk(
      h,
      "click 496 295\nstate @down.json\nclick 496 195\nstate @up.json\n"
      "click 496 280\nscreenshot @bottom.png\nstate @bottom.json\nclick 496 210\nstate @top.json\n"
      "click 496 240\nstate @middle.json\nclick 100 100 middle\nclick 100 100 middle\n"
      "state @silent.json\n");
  const json down = h.State("down.json");
  EXPECT_EQ(down["cursor"], 13);
  EXPECT_EQ(down["sounds"], std::vector<int>{1});  // the button's own press
  EXPECT_EQ(h.State("up.json")["cursor"], 1);
  const json bottom = h.State("bottom.json");
  EXPECT_EQ(bottom["cursor"], 13);
  EXPECT_EQ(bottom["nextToDraw"], 61);
  EXPECT_EQ(bottom["thumbY"], 500);
  // The thumb drawn at the bottom of the track.
  const Image shot = h.Screenshot("bottom.png");
  EXPECT_EQ(shot.At(496, 281), Ega(7));
  EXPECT_EQ(shot.At(496, 277), Ega(15));
  const json top = h.State("top.json");
  EXPECT_EQ(top["cursor"], 1);
  EXPECT_EQ(top["thumbY"], 1);
  // The middle of 60 lies on the last page, which starts at 13.
  EXPECT_EQ(h.State("middle.json")["cursor"], 13);
  // The middle button pages silently, also past the end.
  const json silent = h.State("silent.json");
  EXPECT_EQ(silent["cursor"], 13);
  EXPECT_EQ(silent["messages"], Names{});
  EXPECT_EQ(silent["thumbY"], 500);
}

TEST(MainScreenE2E, ClicksOnEntriesAndBetweenButtons) {
  Harness h;
  ListOf(h, 20);
  RunOk(h,
        "click 200 100\nstate @entry.json\nclick 200 200\nstate @below.json\n"
        "click 66 15\nclick 487 50\nclick 3 200\nclick 127 35\nstate @gaps.json\n");
  const json entry = h.State("entry.json");
  EXPECT_EQ(entry["cursor"], 19);
  EXPECT_EQ(entry["hiliteBox"], (std::vector<int>{168, 97}));
  EXPECT_EQ(h.State("below.json")["cursor"], 19);  // no entry there
  const json gaps = h.State("gaps.json");
  EXPECT_EQ(gaps["cursor"], 19);
  EXPECT_EQ(gaps["sounds"], std::vector<int>{});
  EXPECT_EQ(gaps["messages"], Names{});
}

// Extensions of the mouse and keys: a double click opens the entry it is on, a right click
// opens the entry it is on (elsewhere the one under the cursor), two single clicks open
// nothing, and Home and End (with Ctrl too) go to the first and the last entry.
TEST(MainScreenE2E, TheMouseOpensWhatItPointsAtAndHomeAndEndReachTheEnds) {
  Harness h;
  h.Dir("D/AAA");
  h.Dir("D/BBB");
  ListOf(h, 60);  // entries 1 and 2 are AAA and BBB (rows at y 69 and 83), the cursor on AAA
  const struct {
    const char* script;
    const char* path;
    int cursor;
  } opens[] = {
      {"doubleclick 100 89\n", "D:\\BBB", 1},
      {"click 100 89\nclick 100 89\n", "D:\\", 2},  // two clicks of their own
      {"click 100 89 right\n", "D:\\BBB", 1},
      {"click 300 48 right\n", "D:\\AAA", 1},   // off the list: the cursor's entry
      {"click 468 200 right\n", "D:\\AAA", 1},  // the list window's frame
  };
  for (const auto& c : opens) {
    SCOPED_TRACE(c.script);
    RunOk(h, std::string(c.script) + "state @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["path"], c.path);
    EXPECT_EQ(s["cursor"], c.cursor);
  }
  const struct {
    const char* keys;
    int cursor;
    std::vector<int> box;
    int thumb;
  } ends[] = {
      {"key End\n", 62, {318, 279}, 500},
      {"key Ctrl+End\n", 62, {318, 279}, 500},
      {"key End\nkey Home\n", 1, {18, 69}, 1},
      {"key End\nkey Ctrl+Home\n", 1, {18, 69}, 1},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.keys);
    RunOk(h, std::string(c.keys) + "screenshot @end.png\nstate @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["cursor"], c.cursor);
    EXPECT_EQ(s["hiliteBox"], c.box);
    EXPECT_EQ(s["thumbY"], c.thumb);
    EXPECT_EQ(s["sounds"], std::vector<int>{});
    // The cursor frame drawn where the state says: white along its top.
    const Image shot = h.Screenshot("end.png");
    EXPECT_EQ(shot.At(c.box[0] + 80, c.box[1] - 1), Ega(15));
  }
}

// ---- Tags ----

TEST(MainScreenE2E, TaggingShowsTheStatisticsWithThousands) {
  Harness h;
  h.File("D/BIG.DAT", std::string(1234567, 'b'));
  h.File("D/SMALL.TXT", std::string(999, 's'));
  h.Dir("D/SUB");
  h.cwd = h.Path("D");
  // Entries: .SUB, BIG.DAT, SMALL.TXT
  RunOk(h,
        "key t\nstate @dir.json\nkey Down\nkey t\nkey t\nscreenshot @one.png\nstate @one.json\n"
        "key +\nscreenshot @all.png\nstate @all.json\nkey -\nscreenshot @none.png\n"
        "state @none.json\n");
  EXPECT_EQ(h.State("dir.json")["tagCount"], 0);
  const json one = h.State("one.json");
  EXPECT_EQ(one["tagCount"], 1);
  EXPECT_EQ(one["taggedBytes"], 1234567);
  EXPECT_EQ(one["entries"], (Names{".SUB", ",BIG.DAT", "SMALL.TXT"}));
  const Image shot = h.Screenshot("one.png");
  EXPECT_EQ(ReadText(shot, 20, 323, 14, 9), "No. Tagged = 1");
  EXPECT_EQ(ReadText(shot, 165, 323, 24, 1), "Tagged Bytes = 1,234,567");
  EXPECT_EQ(ReadText(shot, 385, 323, 20, 9), "Untagged Bytes = 999");
  // The tag glyph beside the entry, in black.
  EXPECT_GT(CountColour(shot, 33, 86, 40, 93, 0), 3);

  const json all = h.State("all.json");
  EXPECT_EQ(all["tagCount"], 2);
  EXPECT_EQ(all["entries"], (Names{".SUB", ",BIG.DAT", ",SMALL.TXT"}));
  const Image allShot = h.Screenshot("all.png");
  EXPECT_EQ(ReadText(allShot, 165, 323, 24, 1), "Tagged Bytes = 1,235,566");
  EXPECT_EQ(ReadText(allShot, 385, 323, 18, 9), "Untagged Bytes = 0");

  const json none = h.State("none.json");
  EXPECT_EQ(none["tagCount"], 0);
  EXPECT_EQ(none["entries"], (Names{".SUB", "BIG.DAT", "SMALL.TXT"}));
  // The directory panel is back with the path.
  const Image noneShot = h.Screenshot("none.png");
  EXPECT_EQ(noneShot.At(620, 330), Ega(0));
  EXPECT_EQ(CountColour(noneShot, 20, 323, 600, 336, 9), 0);
}

// ---- File Spec and Refresh ----

TEST(MainScreenE2E, FileSpecEdits) {
  const struct {
    const char* what;
    const char* keys;  // after Alt+F
    const char* fileSpec;
    Names entries;
    Names messages;
  } cases[] = {
      {"Enter applies",
       "key Alt+C\ntype *.txt\nkey Enter\n",
       "*.txt",
       {"A.TXT", "B.TXT"},
       {"Updateing & Sorting"}},
      {"Esc applies too",
       "key Alt+C\ntype B*.*\nkey Esc\n",
       "B*.*",
       {"B.DOC", "B.TXT"},
       {"Updateing & Sorting"}},
      {"an empty field keeps the file spec",
       "key Alt+C\nkey Enter\n",
       "*.*",
       {".WORK", "A.TXT", "B.DOC", "B.TXT"},
       {}},
      {"a lone star is every file",
       "key Alt+C\ntype *\nkey Enter\n",
       "*.*",
       {".WORK", "A.TXT", "B.DOC", "B.TXT"},
       {"Updateing & Sorting"}},
      {"no match falls back",
       "key Alt+C\ntype *.BAK\nkey Enter\n",
       "*.*",
       {".WORK", "A.TXT", "B.DOC", "B.TXT"},
       {"None Found!", "Updateing & Sorting"}},
      // A pattern that names another directory would list its files under this one's path.
      {"a directory part is refused",
       "key Alt+C\ntype WORK\\*.*\nkey Enter\n",
       "*.*",
       {".WORK", "A.TXT", "B.DOC", "B.TXT"},
       {"None Found!", "Updateing & Sorting"}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.File("D/A.TXT", "a");
    h.File("D/B.TXT", "b");
    h.File("D/B.DOC", "b");
    h.File("D/WORK/INSIDE.TXT", "i");
    h.cwd = h.Path("D");
    RunOk(h, std::string("key Alt+F\n") + c.keys + "state @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["fileSpec"], c.fileSpec) << c.what;
    EXPECT_EQ(s["entries"], c.entries) << c.what;
    EXPECT_EQ(s["messages"], c.messages) << c.what;
    EXPECT_EQ(s["path"], "D:\\") << c.what;
  }
}

TEST(MainScreenE2E, TheDrivePanelCountsOnlyTheListedEntries) {
  Harness h;
  h.File("D/A.TXT", std::string(1500, 'a'));
  h.File("D/B.DAT", std::string(5000, 'b'));
  h.Dir("D/SUB");
  h.cwd = h.Path("D");
  RunOk(h,
        "screenshot @all.png\nkey Alt+F\nkey Alt+C\ntype *.TXT\nkey Enter\nscreenshot @txt.png\n");
  const auto field = [](const Image& shot, int k) {
    return ReadText(shot, 527, 80 + 27 * k, 12, 3, platform::Font::k8x8);
  };
  const Image all = h.Screenshot("all.png"), txt = h.Screenshot("txt.png");
  EXPECT_EQ(ReadText(all, 569, 80, 1, 3, platform::Font::k8x8), "D");
  EXPECT_EQ(field(all, 1), "ROOT        ");
  EXPECT_EQ(field(all, 2), "3           ");
  EXPECT_EQ(field(all, 3), "6,500       ");
  EXPECT_EQ(field(all, 6), "None        ");
  EXPECT_EQ(field(txt, 2), "1           ");
  EXPECT_EQ(field(txt, 3), "1,500       ");
  EXPECT_EQ(ReadText(txt, 238, 326, 4, 3, platform::Font::k8x8), "D:\\ ");
}

TEST(MainScreenE2E, FileSpecDialogAndTheScreenAfterAnEmptyField) {
  Harness h;
  ListOf(h, 3);
  RunOk(h,
        "screenshot @before.png\nclick 170 330\nscreenshot @dialog.png\nkey Alt+C\nkey Enter\n"
        "screenshot @after.png\n");
  const Image dialog = h.Screenshot("dialog.png");
  EXPECT_GT(CountColour(dialog, 226, 240, 250, 247, 4), 10);   // "*.*" in red
  EXPECT_GT(CountColour(dialog, 212, 223, 340, 230, 15), 40);  // "Enter File Spec."
  // Nothing was applied: the screen is as it was.
  const Image before = h.Screenshot("before.png");
  const Image after = h.Screenshot("after.png");
  EXPECT_EQ(before.rgb, after.rgb);
}

TEST(MainScreenE2E, RefreshAsksWhileSafetyIsOnAndNotWhenOff) {
  Harness h;
  ListOf(h, 5);
  // A tag shows whether the list was read again.
  RunOk(h,
        "key Down\nkey t\nkey Alt+R\nkey a\nstate @abort.json\n"
        "key Alt+R\nkey c\nstate @continue.json\n"
        "key Down\nkey t\nkey s\nkey c\nscreenshot @off.png\nclick 496 105\nstate @off.json\n");
  const json abort = h.State("abort.json");
  EXPECT_EQ(abort["tagCount"], 1);
  EXPECT_EQ(abort["cursor"], 2);
  const json cont = h.State("continue.json");
  EXPECT_EQ(cont["tagCount"], 0);
  EXPECT_EQ(cont["cursor"], 1);
  EXPECT_EQ(cont["entries"][1], "F002.TXT");
  EXPECT_EQ(cont["messages"], Names{"Updateing & Sorting"});
  // Safety off: the light turns red and the R button re-reads at once.
  const Image off = h.Screenshot("off.png");
  EXPECT_EQ(off.At(501, 81), Ega(12));
  EXPECT_EQ(off.At(501, 83), Ega(4));
  const json o = h.State("off.json");
  EXPECT_EQ(o["safetySwitch"], false);
  EXPECT_EQ(o["tagCount"], 0);
  EXPECT_EQ(o["messages"], Names{"Updateing & Sorting"});
}

// ---- Change Drive ----

TEST(MainScreenE2E, ChangeDriveToAnUnmappedFloppyAndToD) {
  Harness h;
  h.File("D/NOTES.TXT", "n");
  h.File("C/README.TXT", "r");
  // Entries of the drive list: Esc, A, B, C, D.
  RunOk(h,
        "key F1\nkey Down\nkey Enter\nstate @floppy.json\n"
        "key F1\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nstate @d.json\n"
        "key F1\nkey Esc\nstate @esc.json\n"
        "click 550 15\nclick 500 184\nstate @click.json\n");
  const json floppy = h.State("floppy.json");
  EXPECT_EQ(floppy["messages"], Names{"   No Disk or Door Open!"});
  EXPECT_EQ(floppy["path"], "C:\\TESSARON");
  const json d = h.State("d.json");
  EXPECT_EQ(d["path"], "D:\\");
  EXPECT_EQ(d["entries"], Names{"NOTES.TXT"});
  EXPECT_EQ(d["cursor"], 1);
  EXPECT_EQ(h.State("esc.json")["path"], "D:\\");
  // By mouse: the button, then the row of C (the fourth entry, bar 180 to 190).
  EXPECT_EQ(h.State("click.json")["path"], "C:\\TESSARON");  // C: is still where it was
}

TEST(MainScreenE2E, ChangeDriveListsTheRootInsteadOfTheHiddenDirectory) {
  Harness h;
  h.File("C/THIDE/OLD.TXT", "o");
  h.File("D/NOTES.TXT", "n");
  h.cwd = h.Path("C/THIDE");
  RunOk(h,
        "state @start.json\nkey F1\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
        "key F1\nkey Down\nkey Down\nkey Down\nkey Enter\nstate @back.json\n");
  EXPECT_EQ(h.State("start.json")["path"], "C:\\THIDE");
  EXPECT_EQ(h.State("back.json")["path"], "C:\\");
}

// ---- Help ----

TEST(MainScreenE2E, HelpTopicDrawnAtItsLines) {
  Harness h;
  std::string help;
  for (int i = 1; i <= 215; ++i)
    help += (i == 27   ? "COPY LINE"
             : i == 28 ? "SECOND"
                       : "L" + std::to_string(i)) +
            std::string("\r\n");
  h.File("C/TESSARON/THelp.fhw", help);
  RunOk(h,
        "screenshot @before.png\nclick 493 62\nclick 20 10\nscreenshot @topic.png\n"
        "state @topic.json\nkey x\nscreenshot @after.png\n");
  const Image topic = h.Screenshot("topic.png");
  // Lines 27 and 28 at y = 130 + 15k, in the 8x16 font, dark grey on light grey.
  EXPECT_GT(CountColour(topic, 25, 145, 25 + 9 * 8, 160, 8), 40);
  EXPECT_GT(CountColour(topic, 25, 160, 25 + 6 * 8, 175, 8), 20);
  EXPECT_EQ(CountColour(topic, 25, 176, 460, 290, 8), 0);
  EXPECT_EQ(CountColour(topic, 25, 62, 460, 144, 8), 0);
  const json s = h.State("topic.json");
  EXPECT_EQ(s["sounds"], (std::vector<int>{1, 3, 3, 1}));
  // A key ends the topic and the screen is back as it was.
  EXPECT_EQ(h.Screenshot("before.png").rgb, h.Screenshot("after.png").rgb);
}

TEST(MainScreenE2E, AMissingHelpTextIsARunTimeError) {
  Harness h;
  RunOk(h, "click 493 62\nclick 20 10\nstate @s.json\n");
  const json s = h.State("s.json");
  EXPECT_EQ(s["errorCount"], 1);
  EXPECT_EQ(s["messages"], (Names{"Error! Restarting!", "Updateing & Sorting"}));
}

// ---- Leaving ----

TEST(MainScreenE2E, EscAnsweredContinueEndsWithTheNormalExit) {
  Harness h;
  h.File("D/WORK/A.TXT", "a");
  h.File("C/TESSARON/TSMP.FHW", "01D:\\WORK" + std::string(73, ' '));
  h.File("C/TESSARON/T6.BAT", "@ECHO OFF\r\n");
  const RunResult r = RunOk(h, "state @s.json\nkey Esc\nkey c\nstate @after.json\n");
  EXPECT_EQ(h.State("s.json")["path"], "D:\\WORK");
  // The program ended at the answer: the rest of the script was never read.
  EXPECT_FALSE(h.Exists("after.json"));
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  EXPECT_EQ(h.Read("C/TESSARON/TSMP.FHW"), "01" + std::string(80, ' '));
}

TEST(MainScreenE2E, EscAnsweredAbortLeavesTheScreenAsItWas) {
  Harness h;
  ListOf(h, 30);
  RunOk(h,
        "key Down\nscreenshot @before.png\nkey Esc\nscreenshot @question.png\nkey a\n"
        "screenshot @after.png\nclick 610 290\nkey a\nscreenshot @button.png\nstate @s.json\n");
  const Image before = h.Screenshot("before.png");
  EXPECT_EQ(before.rgb, h.Screenshot("after.png").rgb);
  EXPECT_EQ(before.rgb, h.Screenshot("button.png").rgb);
  const Image question = h.Screenshot("question.png");
  EXPECT_EQ(question.At(180, 175), Ega(3));  // the cyan title bar
  const json s = h.State("s.json");
  EXPECT_EQ(s["cursor"], 2);
  // The key clicks; the button buzzes as it is pressed. Each question chimes, clicks when
  // drawn and clicks with its answer.
  EXPECT_EQ(s["sounds"], (std::vector<int>{1, 1, 1, 2, 1, 1}));
}

TEST(MainScreenE2E, EveryRowOfTheListShowsItsUnderscores) {
  Harness h;
  for (const char* name : {"A_B.TXT", "MY_FILE.TXT", "Z_Z.TXT"}) h.File(std::string("D/") + name);
  h.cwd = h.Path("D");
  RunOk(h, "screenshot @list.png\n");
  const Image list = h.Screenshot("list.png");
  // The second and third rows, drawn before the rows below them, in the list's dark grey.
  EXPECT_EQ(ReadText(list, 43, 83, 11, 8), "MY_FILE.TXT");
  EXPECT_EQ(ReadText(list, 43, 97, 7, 8), "Z_Z.TXT");
  EXPECT_EQ(CountColour(list, 59, 95, 66, 95, 8), 8);  // the underscore of MY_FILE.TXT
}

// The rows a character cell at (x, y) sets in `ink`, one byte a row as the fonts keep them,
// without the blank rows above and below.
std::vector<uint8_t> InkRows(const Image& shot, int x, int y, int height, int ink) {
  std::vector<uint8_t> rows;
  for (int r = 0; r < height; ++r) {
    uint8_t bits = 0;
    for (int b = 0; b < 8; ++b)
      if (shot.At(x + b, y + r) == Ega(ink)) bits |= 0x80 >> b;
    rows.push_back(bits);
  }
  while (!rows.empty() && rows.back() == 0) rows.pop_back();
  rows.erase(rows.begin(), std::find_if(rows.begin(), rows.end(), [](uint8_t r) { return r; }));
  return rows;
}

std::vector<uint8_t> InkRows(platform::Font font, uint8_t ch) {
  const uint8_t* g = platform::Glyph(font, ch);
  Image cell{8, platform::FontHeight(font), {}};
  for (int r = 0; r < cell.height; ++r)
    for (int b = 0; b < 8; ++b) {
      const Rgb c = (g[r] & (0x80 >> b)) ? Ega(8) : Ega(7);
      cell.rgb.insert(cell.rgb.end(), c.begin(), c.end());
    }
  return InkRows(cell, 0, 0, cell.height, 8);
}

// An accented capital in the help panel's 8x16 text is the shape the list draws for it.
TEST(MainScreenE2E, AccentedCapitalsInThePanelsLookAsInTheList) {
  Harness h;
  h.File("D/A.TXT");
  h.File("D/\xc3\x89T\xc3\x89.TXT");  // ÉTÉ.TXT
  h.cwd = h.Path("D");
  std::string help;
  for (int i = 1; i <= 215; ++i) help += (i == 27 ? "\x90T\x90" : "L" + std::to_string(i)) + "\r\n";
  h.File("C/TESSARON/THelp.fhw", help);
  RunOk(h, "screenshot @list.png\nclick 493 62\nclick 20 10\nscreenshot @topic.png\nkey x\n");
  const Image list = h.Screenshot("list.png"), topic = h.Screenshot("topic.png");
  // The second row of the list (8x14, dark grey) and line 27 of the help text (8x16 at y 145,
  // dark grey on light grey) both start with É.
  const std::vector<uint8_t> inList = InkRows(list, 43, 83, 14, 8);
  EXPECT_EQ(inList, InkRows(platform::Font::k8x14, 0x90));
  EXPECT_EQ(InkRows(topic, 25, 145, 16, 8), inList);
  EXPECT_EQ(InkRows(topic, 25 + 16, 145, 16, 8), inList);
}

}  // namespace
}  // namespace e2e
