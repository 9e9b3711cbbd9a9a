// Rename, Label, Info with its attribute buttons, Set NEW File Time & Date, the clock and the
// Make/View directory menu in the real program, on temporary drives, with what they did read
// back from the disk.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "support/file_times.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using nlohmann::json;

// The DOS attribute word of a host file as the disk holds it: read-only from the owner write
// bit, the rest from user.DOSATTRIB.
int DiskAttributes(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  char text[16] = {};
  const ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
  int attr = n > 0 ? static_cast<int>(std::strtol(text, nullptr, 16)) & 0x26 : 0;
  if (!(st.st_mode & S_IWUSR)) attr |= 1;
  return attr;
}

bool SetDiskAttributes(const std::string& path, int attr) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", attr & 0x26);
  if (setxattr(path.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0) != 0) return false;
  if (attr & 1) chmod(path.c_str(), 0444);
  return true;
}

// ---- Rename ----

// Rename of the entry under the cursor: the question answered, the field emptied first.
std::string Rename(const std::string& name) {
  return "key n\nkey Enter\nkey Alt+C\ntype " + name + "\nkey Enter\n";
}

TEST(RenameE2E, FilesCollisionsEscTagsAndNamesTheHostRefuses) {
  Harness h;
  h.File("D/A.TXT", "a");
  h.File("D/B.TXT", "b");
  h.File("D/C.TXT", "c");
  h.cwd = h.Path("D");
  // A.TXT to B.TXT is refused and offered again, then goes to NEW.TXT; Esc leaves B.TXT;
  // the tagged C.TXT keeps its tag; a name with a wildcard is refused by the disk.
  RunOk(h,
        "key n\nkey Enter\nkey Alt+C\ntype B.TXT\nkey Enter\nkey Alt+C\ntype new.txt\n"
        "key Enter\nstate @collide.json\n"
        "key Down\nkey n\nkey Enter\nkey Alt+C\ntype X.TXT\nkey Esc\nstate @esc.json\n"
        "key Down\nkey t\n" +
            Rename("TAGGED.TXT") + "state @tagged.json\n" + "key Up\n" + Rename("A*B") +
            "state @refused.json\n");
  const json collide = h.State("collide.json");
  EXPECT_EQ(collide["entries"], (Names{"NEW.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(h.Read("D/NEW.TXT"), "a");
  EXPECT_EQ(h.Read("D/B.TXT"), "b");
  EXPECT_FALSE(h.Exists("D/A.TXT"));
  EXPECT_EQ(collide["sounds"], (std::vector<int>{1, 3, 1, 1, 3, 1, 3}));  // EXISTS chimes last

  EXPECT_EQ(h.State("esc.json")["entries"], (Names{"NEW.TXT", "B.TXT", "C.TXT"}));
  EXPECT_TRUE(h.Exists("D/B.TXT"));

  const json tagged = h.State("tagged.json");
  EXPECT_EQ(tagged["entries"], (Names{"NEW.TXT", "B.TXT", ",TAGGED.TXT"}));
  EXPECT_EQ(tagged["tagCount"], 1);
  EXPECT_EQ(h.Read("D/TAGGED.TXT"), "c");

  const json refused = h.State("refused.json");
  EXPECT_EQ(refused["entries"], (Names{"NEW.TXT", "B.TXT", ",TAGGED.TXT"}));
  EXPECT_EQ(refused["messages"], Names{"Can NOT Rename!"});
  EXPECT_TRUE(h.Exists("D/B.TXT"));
}

TEST(RenameE2E, ANewNameWithAFolderOrDriveIsRefusedAndNothingMoves) {
  Harness h;
  h.File("D/A.TXT", "a");
  h.Dir("D/SUB");
  h.cwd = h.Path("D");
  // Entries: ".SUB", "A.TXT".
  const std::string names[] = {"SUB\\X.TXT", "sub/x.txt", "..\\Y.TXT", "\\Z.TXT", "D:W.TXT"};
  for (const std::string& name : names) {
    RunOk(h, "key Down\n" + Rename(name) + "state @s.json\n");
    const json s = h.State("s.json");
    EXPECT_EQ(s["entries"], (Names{".SUB", "A.TXT"})) << name;
    EXPECT_EQ(s["messages"], Names{"Can NOT Rename!"}) << name;
    EXPECT_EQ(h.Read("D/A.TXT"), "a") << name;
    EXPECT_TRUE(fs::is_empty(h.Path("D/SUB"))) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(h.Path("D")), fs::directory_iterator()), 2);
  EXPECT_FALSE(h.Exists("Y.TXT"));
}

TEST(RenameE2E, DirectoriesMisplacedDotsLongNamesAndTheParentEntry) {
  Harness h;
  h.File("D/OLD/SUB/X.TXT", "x");
  h.cwd = h.Path("D");
  // AB.C is refused with the chime and the field offered again; LONGDIRNAME gets its dot.
  RunOk(h,
        "key n\nkey Enter\ntype AB.C\nkey Enter\nkey Alt+C\ntype longdirname\nkey Enter\n"
        "state @long.json\n" +
            Rename("new") + "state @new.json\n" + Rename("ABCDEFGH.XYZ") + "state @dotted.json\n");
  const json longName = h.State("long.json");
  EXPECT_EQ(longName["entries"], Names{".LONGDIRN.AME"});
  const std::vector<int> sounds = longName["sounds"];
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 3);  // question, advice, refusal
  EXPECT_EQ(h.State("new.json")["entries"], Names{".NEW"});
  EXPECT_EQ(h.State("dotted.json")["entries"], Names{".ABCDEFGH.XYZ"});
  EXPECT_TRUE(fs::is_directory(h.Path("D/ABCDEFGH.XYZ/SUB")));  // the same directory

  // The ".." entry (stored "...") is never renamed: no field after the question.
  h.cwd = h.Path("D/ABCDEFGH.XYZ");
  RunOk(h, "key Down\nkey n\nkey Enter\nstate @parent.json\n");
  const json parent = h.State("parent.json");
  EXPECT_EQ(parent["entries"], (Names{"..", "...", ".SUB"}));
  EXPECT_EQ(parent["sounds"], (std::vector<int>{1, 3, 1, 1}));  // no advice chime
}

TEST(LabelE2E, OddCharactersGoToLabelAsOneArgument) {
  Harness h;
  h.File("D/A.TXT");
  h.File("tessaron.ini", "[labels]\n");
  h.cwd = h.Path("D");
  RunOk(h,
        "key l\nkey Enter\nkey Alt+C\ntype my disk!\nkey Enter\nscreenshot @label.png\n"
        "state @label.json\n"
        "key l\nkey Enter\nkey Alt+C\ntype A>B|C\nkey Enter\nstate @refused.json\n"
        "key l\nkey Enter\nkey Esc\nstate @esc.json\n");
  const json label = h.State("label.json");
  EXPECT_EQ(label["commands"], Names{"LABEL D: \"my disk!\""});
  EXPECT_EQ(label["messages"], Names{});
  EXPECT_EQ(ReadText(h.Screenshot("label.png"), 527, 242, 8, 3, platform::Font::k8x8), "MY DISK!");
  EXPECT_NE(h.Read("tessaron.ini").find("MY DISK!"), std::string::npos);
  // A label with characters LABEL refuses: no file named B or C appears, the old label stays.
  const json refused = h.State("refused.json");
  EXPECT_EQ(refused["commands"], Names{"LABEL D: \"A>B|C\""});
  EXPECT_EQ(refused["messages"], Names{"Label NOT changed!"});
  EXPECT_FALSE(h.Exists("D/B"));
  EXPECT_NE(h.Read("tessaron.ini").find("MY DISK!"), std::string::npos);
  EXPECT_EQ(h.State("esc.json")["commands"], Names{});
}

TEST(LabelE2E, WithoutAConfigurationFileTheLabelIsRefusedNotLost) {
  // --config naming a file that does not exist yet, and --drive alone (the default file
  // absent too): neither has a file to keep the label in.
  for (const bool explicitConfig : {true, false}) {
    Harness h;
    h.File("D/A.TXT");
    h.cwd = h.Path("D");
    h.env = {{"XDG_CONFIG_HOME", h.Path("config")}};
    std::vector<std::string> args;
    if (!explicitConfig) {
      h.passDrives = false;
      for (const char* d : {"C", "D"})
        args.push_back(std::string("--drive=") + d + "=" + h.Path(d));
    }
    RunOk(h,
          "key l\nkey Enter\nkey Alt+C\ntype WORK\nkey Enter\nscreenshot @label.png\n"
          "state @label.json\n",
          args);
    EXPECT_EQ(h.State("label.json")["messages"], Names{"Label NOT changed!"}) << explicitConfig;
    EXPECT_EQ(ReadText(h.Screenshot("label.png"), 527, 242, 4, 3, platform::Font::k8x8), "None")
        << explicitConfig;
    EXPECT_FALSE(h.Exists("tessaron.ini"));
    EXPECT_FALSE(h.Exists("config"));
  }
}

// ---- Info ----

TEST(InfoE2E, AttributeButtonsWriteTheDiskAndShowWhatItHolds) {
  Harness h;
  const std::string a32 = h.File("D/A32.TXT", "a"), n0 = h.File("D/N0.TXT", "n"),
                    r33 = h.File("D/R33.TXT", "r"), s4 = h.File("D/S4.TXT", "s");
  if (!SetDiskAttributes(a32, 32) || !SetDiskAttributes(r33, 33) || !SetDiskAttributes(s4, 4))
    GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  h.cwd = h.Path("D");
  const std::string archive = "click 210 274\n", hidden = "click 310 274\n",
                    readOnly = "click 410 274\n";
  RunOk(h, "key i\n" + hidden + "screenshot @a32.png\nkey Esc\n" +                  // 32 -> 2
               "key Down\nkey i\n" + archive + readOnly + "key Esc\n" +             // 0 -> 32 -> 1
               "key Down\nkey i\n" + readOnly + "screenshot @r33.png\nkey Esc\n" +  // 33 -> 0
               "key Down\nkey i\n" + archive + hidden + readOnly + "screenshot @s4.png\n" +
               "click 500 163\nstate @s.json\n");
  EXPECT_EQ(DiskAttributes(a32), 2);
  EXPECT_EQ(DiskAttributes(n0), 1);
  EXPECT_EQ(DiskAttributes(r33), 0);
  EXPECT_EQ(DiskAttributes(s4), 4);
  EXPECT_EQ(ReadText(h.Screenshot("a32.png"), 346, 235, 6, 14, platform::Font::k8x8), "Hidden");
  EXPECT_EQ(ReadText(h.Screenshot("r33.png"), 346, 235, 7, 14, platform::Font::k8x8), "Normal ");
  EXPECT_EQ(ReadText(h.Screenshot("s4.png"), 346, 235, 7, 14, platform::Font::k8x8), "System ");
  EXPECT_EQ(h.State("s.json")["messages"], Names{});
}

TEST(InfoE2E, TheWindowShowsSizeDateTimeAndDescription) {
  Harness h;
  struct Case {
    const char* name;
    std::string content;
    int hour, minute;
    const char* time;
    const char* description;
  } cases[] = {
      {"A.BAS", "10 PRINT", 12, 30, "12:30p", "BASIC source code (ASCII text format)"},
      {"B.EXE", "MZ" + std::string(1500, 'x'), 0, 5, "12:05a", "Executable code"},
      {"C.EXE", "no", 13, 7, "1:07p", ""},
      {"DATA.FHW", "f", 23, 59, "11:59p", "Fernhollow Software File"},
      {"README", "r", 9, 0, "9:00a", ""},
  };
  std::string script;
  for (const Case& c : cases) {
    test_support::SetMtime(h.File(std::string("D/") + c.name, c.content),
                           test_support::LocalTime(1994, 1, 5, c.hour, c.minute, 0));
    script += "key i\nscreenshot @" + std::string(c.name) + ".png\nkey Esc\nkey Down\n";
  }
  h.cwd = h.Path("D");
  RunOk(h, script);
  for (const Case& c : cases) {
    const Image shot = h.Screenshot(std::string(c.name) + ".png");
    const std::string time = c.time, description = c.description;
    EXPECT_EQ(ReadText(shot, 470, 200, time.size(), 14, platform::Font::k8x8), time) << c.name;
    EXPECT_EQ(ReadText(shot, 326, 200, 14, 14, platform::Font::k8x8), "January 5 1994") << c.name;
    EXPECT_EQ(ReadText(shot, 110, 220, description.size() + 1, 11, platform::Font::k8x8),
              description + " ")
        << c.name;
  }
  EXPECT_EQ(ReadText(h.Screenshot("B.EXE.png"), 238, 200, 6, 14, platform::Font::k8x8), "1,502 ");
}

// ---- Set NEW File Time & Date ----

std::string Stamp(const std::vector<std::string>& fields) {
  std::string s = "click 496 131\nkey Enter\n";
  for (const std::string& f : fields)
    s += "key Alt+C\n" + (f.empty() ? "" : "type " + f + "\n") + "key Enter\n";
  return s;
}

time_t Mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

TEST(TimeDateE2E, YearsSecondsEscRangesAndAFileThatRefuses) {
  Harness h;
  const std::string a = h.File("D/A.TXT"), b = h.File("D/B.TXT"), c = h.File("D/C.TXT"),
                    d = h.File("D/D.TXT"), r = h.File("D/R.TXT");
  test_support::SetMtime(c, test_support::LocalTime(2001, 2, 3, 4, 5, 6));
  chmod(r.c_str(), 0444);
  h.cwd = h.Path("D");
  RunOk(h, Stamp({"6", "15", "94", "8", "30", "59"}) + "key Down\n" +
               Stamp({"6", "15", "05", "8", "30", "59"}) + "key Down\n" +
               // Month, Day and Year typed, then Esc at the Hour: nothing changes.
               "click 496 131\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n" +
               "state @esc.json\nkey Down\n" +
               // Values a stamp cannot hold are offered again; a day the month lacks is refused.
               Stamp({"13", "2", "32", "28", "2108", "1994", "24", "12", "75", "5", "77", "7"}) +
               "state @ranges.json\n" + Stamp({"2", "30", "1994", "1", "1", "1"}) +
               "state @nodate.json\nkey Down\n" + Stamp({"1", "1", "1999", "1", "1", "1"}) +
               "state @refused.json\n");
  EXPECT_EQ(Mtime(a), test_support::LocalTime(1994, 6, 15, 8, 30, 58));
  EXPECT_EQ(Mtime(b), test_support::LocalTime(2005, 6, 15, 8, 30, 58));
  EXPECT_EQ(Mtime(c), test_support::LocalTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(Mtime(d), test_support::LocalTime(1994, 2, 28, 12, 5, 6));
  EXPECT_EQ(h.State("esc.json")["messages"], Names{});
  const std::vector<int> sounds = h.State("ranges.json")["sounds"];
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 6);  // one chime a refusal
  EXPECT_EQ(h.State("nodate.json")["messages"], Names{"No such Date!"});
  EXPECT_EQ(h.State("refused.json")["messages"], Names{"Can NOT set Time & Date!"});
}

TEST(TimeDateE2E, TheYearsCursorLeavesNothingInTheLaterFields) {
  Harness h;
  h.File("D/A.TXT");
  h.cwd = h.Path("D");
  // The year typed with the cursor on its last place, then the hour field is shown.
  RunOk(h,
        "click 496 131\nkey Enter\nkey Alt+C\ntype 6\nkey Enter\nkey Alt+C\ntype 15\n"
        "key Enter\nkey Alt+C\ntype 199\nscreenshot @year.png\nkey Enter\n"
        "screenshot @hour.png\nkey Esc\n");
  const Image year = h.Screenshot("year.png"), hour = h.Screenshot("hour.png");
  ASSERT_EQ(year.At(293, 259), Ega(15));  // the year's cursor marker, under its last place
  std::string left;
  for (int y = 250; y <= 264; ++y)
    for (int x = 282; x <= 302; ++x)
      if (hour.At(x, y) != Ega(7)) left += " " + std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(left, "");
}

// ---- Clock ----

TEST(ClockE2E, ShowsTheTimeUntilAKeyWhichItTakes) {
  Harness h;
  h.File("D/A.TXT");
  h.cwd = h.Path("D");
  RunOk(h,
        "screenshot @before.png\nclick 496 151\nwait 1500\nscreenshot @clock.png\nkey n\n"
        "screenshot @after.png\nstate @s.json\n");
  const Image clock = h.Screenshot("clock.png");
  EXPECT_GT(CountColour(clock, 272, 145, 350, 160, 4), 20);  // red digits on black
  // The panel is gone again: the list behind it is as it was.
  const Image before = h.Screenshot("before.png"), after = h.Screenshot("after.png");
  for (int y = 126; y <= 177; y += 3)
    for (int x = 231; x <= 374; x += 3) ASSERT_EQ(after.At(x, y), before.At(x, y)) << x << "," << y;
  EXPECT_EQ(h.State("s.json")["sounds"], std::vector<int>{1});  // the key ran no command
}

// ---- Make and view directory ----

TEST(MakeViewE2E, SeveralDirectoriesInARowADotLeavesAndTagsRefuseTheMenu) {
  Harness h;
  h.File("D/A.TXT");
  h.cwd = h.Path("D");
  const std::string make = "click 212 198\n";
  RunOk(h, "key Ctrl+D\n" + make + "type NEWDIR\nkey Enter\n" + make + "type second\nkey Enter\n" +
               make + "type NEWDIR\nkey Enter\n" + make +
               "type A.B\nkey Enter\nstate @made.json\n" +
               "key t\nkey Ctrl+D\nstate @tagged.json\n");
  EXPECT_TRUE(fs::is_directory(h.Path("D/NEWDIR")));
  EXPECT_TRUE(fs::is_directory(h.Path("D/second")) || fs::is_directory(h.Path("D/SECOND")));
  EXPECT_FALSE(fs::exists(h.Path("D/A.B")));
  const json made = h.State("made.json");
  // The third name exists already: the user is told, and the menu comes back.
  EXPECT_EQ(made["messages"], (Names{"Can NOT make the Directory!", "Use [R]efresh to view!"}));
  EXPECT_EQ(made["entries"], Names{"A.TXT"});  // the list is not read again
  const json tagged = h.State("tagged.json");
  EXPECT_EQ(tagged["sounds"], std::vector<int>{1});  // the tag's own click
  EXPECT_EQ(tagged["messages"], Names{});
}

// The reminder to refresh, a second long, only after the menu changed something: left with
// nothing done, the menu hands the next click straight to the list.
TEST(MakeViewE2E, TheRefreshReminderComesOnlyAfterAChange) {
  const std::string esc = "click 212 243\n";
  const struct {
    std::string script;
    Names messages;
  } cases[] = {
      {"key Ctrl+D\n" + esc, {}},
      {"key Ctrl+D\nkey Esc\n", {}},
      {"key Ctrl+D\nclick 212 221\nclick 232 250\n" + esc, {}},  // View, No: as it was
      {"key Ctrl+D\nclick 212 221\nclick 232 230\n" + esc, {"Use [R]efresh to view!"}},
      {"key Ctrl+D\nclick 212 198\ntype NEW\nkey Enter\n" + esc, {"Use [R]efresh to view!"}},
      {"key Ctrl+D\nclick 212 198\nkey Esc\n", {}},  // no name given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Harness h;
    h.File("D/A.TXT");
    h.File("D/B.TXT");
    h.cwd = h.Path("D");
    RunOk(h, c.script + "state @menu.json\nclick 100 86\nstate @s.json\n");
    EXPECT_EQ(h.State("menu.json")["messages"], c.messages);
    EXPECT_EQ(h.State("s.json")["cursor"], 2);
  }
}

TEST(MakeViewE2E, ViewHiddenDirectoryDecidesWhetherTheRootListsTHIDE) {
  Harness h;
  h.Dir("C/THIDE");
  h.cwd = h.Path("C");
  const std::string view = "key Ctrl+D\nclick 212 221\n", esc = "click 212 243\n";
  RunOk(h, "state @start.json\n" + view + "click 232 230\n" + esc + "key Alt+R\nkey Enter\n" +
               "state @shown.json\n" + view + "key Esc\n" + esc + "key Alt+R\nkey Enter\n" +
               "state @hidden.json\n");
  auto hasThide = [](const json& s) {
    for (const auto& e : s["entries"])
      if (e == ".THIDE") return true;
    return false;
  };
  EXPECT_FALSE(hasThide(h.State("start.json")));
  const json shown = h.State("shown.json");
  EXPECT_TRUE(shown["showHiddenDir"]);
  EXPECT_EQ(shown["commands"], Names{"C:\\TESSARON\\DSHOW C:\\THIDE"});
  EXPECT_TRUE(hasThide(shown));
  // Esc in the question counts as No.
  const json hidden = h.State("hidden.json");
  EXPECT_FALSE(hidden["showHiddenDir"]);
  EXPECT_EQ(hidden["commands"], Names{"C:\\TESSARON\\DHIDE C:\\THIDE"});
  EXPECT_FALSE(hasThide(hidden));
}

// Each command from its button, with what it did read back from the disk.
TEST(FileButtonsE2E, EachButtonRunsItsCommand) {
  Harness h;
  h.File("D/A.TXT", "printed");
  h.File("tessaron.ini", "[printer]\nlpt1 = file:" + h.Path("lpt1.out") + "\n");
  h.cwd = h.Path("D");
  RunOk(h,
        "click 96 14\nkey Enter\nkey Alt+C\ntype B.TXT\nkey Enter\n"                    // ReName
        "click 156 14\nkey Enter\nkey Alt+C\ntype BUTTONS\nkey Enter\n"                 // Label
        "click 496 171\nkey Enter\n"                                                    // Print
        "click 60 325\nclick 212 198\ntype MADE\nkey Enter\nclick 212 243\n"            // Make
        "click 156 34\nclick 410 274\nclick 500 163\n"                                  // Info
        "click 456 34\nkey Enter\nkey Alt+C\ntype *.TXT\nkey Enter\nstate @s.json\n");  // Find
  EXPECT_TRUE(h.Exists("D/B.TXT"));
  EXPECT_NE(h.Read("tessaron.ini").find("BUTTONS"), std::string::npos);
  EXPECT_EQ(h.Read("lpt1.out"), "printed");
  EXPECT_TRUE(fs::is_directory(h.Path("D/MADE")));
  struct stat st {};
  ASSERT_EQ(stat(h.Path("D/B.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);  // Read Only pressed in the Info window
  const json s = h.State("s.json");
  EXPECT_TRUE(s["findResults"]);
  EXPECT_EQ(s["foundPaths"], Names{"\\B.TXT"});
}

}  // namespace
}  // namespace e2e
