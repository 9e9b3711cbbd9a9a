// Copy and Move of the real program on temporary drives: the single file and the tagged
// ones, on one drive and across drives, by the picker and by a typed path, the questions
// about existing files, the safety switch, Esc between files and a drive without room.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "platform/fonts.h"
#include "support/file_times.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;
constexpr platform::Font k8x8 = platform::Font::k8x8;

// The keys of the drive list for a drive letter (Esc, A, B, C, ... from the top).
std::string ToDrive(char letter) {
  std::string keys;
  for (char c = 'A'; c <= letter; ++c) keys += "key Down\n";
  return keys + "key Enter\n";
}
// "Enter Manually" and a typed path.
std::string Typed(const std::string& path) {
  return "click 212 198\n" + (path.empty() ? std::string() : "type " + path + "\n") + "key Enter\n";
}
// The end of the command: the panel is read, a key closes it. The wait keeps the key from
// the look at the keyboard between files.
const char kClose[] = "wait 10\nscreenshot @panel.png\nkey x\nstate @s.json\n";

std::string Headline(const Image& shot, bool single) {
  return single ? ReadText(shot, 233, 190, 17, 15, k8x8) : ReadText(shot, 203, 190, 28, 15, k8x8);
}

Names Entries(const json& state) {
  return state["entries"].get<Names>();
}

// Files in D:\, where the run starts.
void InD(Harness& h, const Names& names) {
  for (const std::string& n : names) h.File("D/" + n, n + " content");
  h.cwd = h.Drive('D');
}

TEST(CopyMoveE2E, SingleCopyThroughThePickerKeepsTheTimeAndPassesOverALinkLoop) {
  Harness h;
  InD(h, {"A.TXT"});
  test_support::SetMtime(h.Path("D/A.TXT"), test_support::LocalTime(1993, 3, 4, 5, 6, 8));
  h.Dir("E/BACK");
  fs::create_directory_symlink(h.Path("E/BACK"), h.Path("E/BACK/LOOP"));
  RunOk(h, "key c\nscreenshot @ask.png\nkey Enter\n" + ToDrive('E') +
               "key Enter\nscreenshot @picker.png\nclick 62 250\nclick 130 250\n" + kClose);
  EXPECT_EQ(h.Read("E/BACK/A.TXT"), "A.TXT content");
  EXPECT_EQ(fs::last_write_time(h.Path("E/BACK/A.TXT")), fs::last_write_time(h.Path("D/A.TXT")));
  EXPECT_EQ(h.Read("D/A.TXT"), "A.TXT content");

  const Image ask = h.Screenshot("ask.png");
  EXPECT_EQ(ReadText(ask, 285 - 4 * 10, 171, 10, 15, k8x8), "Copy A.TXT");
  EXPECT_EQ(ask.At(180, 168), Ega(3));  // the cyan title bar
  const Image picker = h.Screenshot("picker.png");
  EXPECT_EQ(ReadText(picker, 60, 64, 3, 15, k8x8), "E:\\");  // highlighted
  EXPECT_EQ(ReadText(picker, 60, 78, 7, 8, k8x8), "E:\\BACK");
  EXPECT_EQ(ReadText(picker, 60, 92, 7, 8, k8x8), "       ");  // the loop is not listed
  const Image panel = h.Screenshot("panel.png");
  EXPECT_EQ(Headline(panel, true), "  Copy Completed!");
  EXPECT_EQ(ReadText(panel, 203, 220, 18, 15, k8x8), "Copying File A.TXT");
  EXPECT_EQ(ReadText(panel, 203, 240, 17, 11, k8x8), "Bytes Copied : 13");
  EXPECT_EQ(panel.At(200, 265), Ega(3));
  // The headline's blanks stay inside the panel: its right edge and outline on the headline's
  // rows are those of the rows below it.
  std::string cut;
  for (int y = 190; y <= 197; ++y)
    for (int x = 430; x <= 460; ++x)
      if (panel.At(x, y) != panel.At(x, 205))
        cut += " " + std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(cut, "");

  const json state = h.State("s.json");
  EXPECT_EQ(Entries(state), (Names{"A.TXT"}));
  EXPECT_EQ(state["messages"], (json{" Select Drive to Copy to!"}));
}

// A link to a folder of the drive sorts before the folder: the picker still lists the folder
// under its own name, and not the link.
TEST(CopyMoveE2E, ThePickerListsAFolderByItsOwnNameNotByALinkToIt) {
  Harness h;
  InD(h, {"A.TXT"});
  h.Dir("E/REAL");
  fs::create_directory_symlink(h.Path("E/REAL"), h.Path("E/LNK"));
  RunOk(h, "key c\nkey Enter\n" + ToDrive('E') +
               "key Enter\nkey Down\nscreenshot @picker.png\nkey Enter\n" + kClose);
  const Image picker = h.Screenshot("picker.png");
  EXPECT_EQ(ReadText(picker, 60, 64, 3, 8, k8x8), "E:\\");
  EXPECT_EQ(ReadText(picker, 60, 78, 7, 15, k8x8), "E:\\REAL");  // highlighted
  EXPECT_EQ(ReadText(picker, 60, 92, 6, 8, k8x8), "      ");
  EXPECT_EQ(h.Read("E/REAL/A.TXT"), "A.TXT content");
  EXPECT_TRUE(fs::is_symlink(h.Path("E/LNK")));
}

TEST(CopyMoveE2E, TaggedCopyByATypedPathCopiesTheTaggedFilesAndRemovesTheTags) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT", "C.TXT"});
  h.Dir("E/BACK");
  RunOk(h, "key t\nkey Down\nkey Down\nkey t\nkey c\nkey Enter\n" + ToDrive('E') +
               Typed("NOWHERE") +
               "key Backspace\nkey Backspace\nkey Backspace\n"
               "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype back\n"
               "key Enter\n" +
               kClose);
  EXPECT_TRUE(h.Exists("E/BACK/A.TXT"));
  EXPECT_FALSE(h.Exists("E/BACK/B.TXT"));
  EXPECT_TRUE(h.Exists("E/BACK/C.TXT"));
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), false).substr(0, 19), "2 Copies Completed!");
  const json state = h.State("s.json");
  EXPECT_EQ(Entries(state), (Names{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(state["tagCount"], 0);
}

// A click on a row of the picker highlights it and Accept copies there, not into the root;
// the wheel moves the highlight as Down and Up do.
TEST(CopyMoveE2E, TheCopyGoesToThePickerRowClickedOrWheeledTo) {
  const struct {
    const char* picking;
    const char* lands;
  } cases[] = {
      {"click 100 95\nscreenshot @picker.png\nclick 130 250\n", "E/B/A.TXT"},
      {"wheel -1\nclick 130 250\n", "E/A/A.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picking);
    Harness h;
    InD(h, {"A.TXT"});
    h.Dir("E/A");
    h.Dir("E/B");
    RunOk(h, "key c\nkey Enter\n" + ToDrive('E') + "key Enter\n" + c.picking + kClose);
    EXPECT_EQ(h.Read(c.lands), "A.TXT content");
    EXPECT_FALSE(h.Exists("E/A.TXT"));
    if (h.Exists("picker.png")) {
      const Image picker = h.Screenshot("picker.png");
      EXPECT_EQ(ReadText(picker, 60, 92, 4, 15, k8x8), "E:\\B");  // white on the bar
      EXPECT_EQ(ReadText(picker, 60, 64, 3, 8, k8x8), "E:\\");    // no longer highlighted
    }
  }
}

TEST(CopyMoveE2E, AMoveOnTheSameDriveRenamesAndMarksTheEntry) {
  Harness h;
  InD(h, {"A.TXT"});
  h.Dir("D/SUB");
  struct stat before {};
  ASSERT_EQ(stat(h.Path("D/A.TXT").c_str(), &before), 0);
  RunOk(h, "key Down\nkey m\nkey Enter\n" + ToDrive('D') + Typed("SUB") + kClose);
  struct stat after {};
  ASSERT_EQ(stat(h.Path("D/SUB/A.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, not copied
  EXPECT_FALSE(h.Exists("D/A.TXT"));
  const Image panel = h.Screenshot("panel.png");
  EXPECT_EQ(Headline(panel, true), "  Move Completed!");
  EXPECT_EQ(ReadText(panel, 203, 240, 17, 11, k8x8), "Bytes Moved :  13");
  EXPECT_EQ(Entries(h.State("s.json")), (Names{".SUB", "`A.TXT"}));
}

TEST(CopyMoveE2E, ATaggedMoveAcrossDrivesMovesTheFilesAndReadsTheListAgain) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT", "C.TXT"});
  h.Drive('E');
  RunOk(h, "key t\nkey Down\nkey Down\nkey t\nclick 90 35\nkey Enter\n" + ToDrive('E') + Typed("") +
               kClose);
  EXPECT_EQ(h.Read("E/A.TXT"), "A.TXT content");
  EXPECT_EQ(h.Read("E/C.TXT"), "C.TXT content");
  EXPECT_FALSE(h.Exists("D/A.TXT"));
  EXPECT_FALSE(h.Exists("D/C.TXT"));
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), false).substr(0, 19), "2  Moves Completed!");
  EXPECT_EQ(Entries(h.State("s.json")), (Names{"B.TXT"}));
}

TEST(CopyMoveE2E, ATaggedMoveOnTheSameDriveRenamesEveryFileAlsoAfterAnExistsQuestion) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT", "C.TXT"});
  h.File("D/SUB/B.TXT", "old");
  RunOk(h, "key Down\nkey +\nkey m\nkey Enter\n" + ToDrive('D') + Typed("SUB") +
               "wait 10\nkey Enter\n" + kClose);
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
    EXPECT_EQ(h.Read(std::string("D/SUB/") + name), std::string(name) + " content") << name;
    EXPECT_FALSE(h.Exists(std::string("D/") + name)) << name;
  }
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), false).substr(0, 19), "3  Moves Completed!");
  EXPECT_EQ(Entries(h.State("s.json")), (Names{".SUB"}));
}

TEST(CopyMoveE2E, AReadOnlySourceOfAMoveIsCopiedButStaysAndSaysSo) {
  Harness h;
  InD(h, {"A.TXT"});
  ASSERT_EQ(chmod(h.Path("D/A.TXT").c_str(), 0444), 0);
  h.Drive('E');
  RunOk(h, "key m\nkey Enter\n" + ToDrive('E') + Typed("") + kClose);
  EXPECT_EQ(h.Read("E/A.TXT"), "A.TXT content");
  EXPECT_EQ(h.Read("D/A.TXT"), "A.TXT content");
  const json state = h.State("s.json");
  EXPECT_EQ(Entries(state), (Names{"A.TXT"}));
  EXPECT_EQ(state["messages"], (json{" Select Drive to Move to!", "Can NOT Delete!"}));
}

TEST(CopyMoveE2E, ExistingTargetsAreReplacedOnlyAfterContinue) {
  const struct {
    bool tagged;
    const char* answer;  // key
    bool replaced;
    const char* headline;
  } cases[] = {
      {false, "Enter", true, "  Copy Completed!"},
      {false, "a", false, ""},
      {true, "Enter", true, "2 Copies Completed!"},
      {true, "a", false, "1 Copies Completed!"},
  };
  for (const auto& c : cases) {
    Harness h;
    InD(h, {"A.TXT", "B.TXT"});
    h.File("E/B.TXT", "old");
    std::string keys = c.tagged ? "key +\nkey Down\n" : "key Down\n";
    keys += "key c\nkey Enter\n" + ToDrive('E') + Typed("") +
            // Keys typed during a copy are taken by its look for Esc: the wait holds them back.
            "wait 10\nscreenshot @question.png\n" + "key " + c.answer + "\n";
    // A single copy answered Abort ends there, without a panel.
    keys += c.headline[0] ? std::string(kClose) : "state @s.json\n";
    RunOk(h, keys);
    const std::string what = std::string(c.tagged ? "tagged " : "single ") + c.answer;
    const std::string title = c.tagged ? "B.TXT Exists!" : "File Already Exists!";
    EXPECT_EQ(ReadText(h.Screenshot("question.png"), 285 - 4 * static_cast<int>(title.size()), 171,
                       static_cast<int>(title.size()), 15, k8x8),
              title)
        << what;
    EXPECT_EQ(h.Read("E/B.TXT"), c.replaced ? "B.TXT content" : "old") << what;
    EXPECT_EQ(h.Exists("E/A.TXT"), c.tagged) << what;
    if (c.headline[0]) {
      const std::string headline = Headline(h.Screenshot("panel.png"), !c.tagged);
      EXPECT_EQ(headline.substr(0, std::string(c.headline).size()), c.headline) << what;
    }
  }
}

TEST(CopyMoveE2E, WithTheSafetySwitchOffAnExistingTargetIsReplacedWithoutAQuestion) {
  Harness h;
  InD(h, {"A.TXT"});
  h.File("E/A.TXT", "old");
  // By the Copy button.
  RunOk(h, "key s\nkey Enter\nclick 30 15\n" + ToDrive('E') + Typed("") + kClose);
  EXPECT_EQ(h.Read("E/A.TXT"), "A.TXT content");
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), true), "  Copy Completed!");
}

// A run of many small files draws its progress lines only now and then; the panel at the end
// still names the last file and counts every byte.
TEST(CopyMoveE2E, ATaggedRunOfManyFilesEndsWithThePanelNamingTheLastFileAndAllTheBytes) {
  for (const bool move : {false, true}) {
    Harness h;
    Names names;
    for (int i = 0; i < 300; ++i) names.push_back("F" + std::to_string(1000 + i) + ".TXT");
    InD(h, names);
    h.Drive('E');
    RunOk(h, std::string("key +\n") + (move ? "key m\n" : "key c\n") + "key Enter\n" +
                 ToDrive('E') + "click 212 198\nkey Enter\n" + kClose);
    const std::string what = move ? "move" : "copy";
    for (const std::string& n : names) EXPECT_EQ(h.Read("E/" + n), n + " content") << what;
    EXPECT_EQ(h.Exists("D/F1299.TXT"), !move) << what;
    const Image panel = h.Screenshot("panel.png");
    EXPECT_EQ(Headline(panel, false),
              move ? "300  Moves Completed!       " : "300 Copies Completed!       ")
        << what;
    EXPECT_EQ(ReadText(panel, 203, 220, 22, 15, k8x8),
              move ? "Moving File F1299.TXT " : "Copying File F1299.TXT")
        << what;
    // 300 files of 17 bytes each.
    EXPECT_EQ(ReadText(panel, 203, 240, 19, 11, k8x8),
              move ? "Bytes Moved :  5100" : "Bytes Copied : 5100")
        << what;
  }
}

TEST(CopyMoveE2E, EscBetweenFilesStopsATaggedCopyAndATaggedMoveAfterTheCurrentFile) {
  for (const bool move : {false, true}) {
    Harness h;
    InD(h, {"A.TXT", "B.TXT", "C.TXT"});
    h.Drive('E');
    RunOk(h, std::string("key +\n") + (move ? "key m\n" : "key c\n") + "key Enter\n" +
                 ToDrive('E') + "click 212 198\nkey Enter\nkey Esc\n" + kClose);
    const std::string what = move ? "move" : "copy";
    EXPECT_TRUE(h.Exists("E/A.TXT")) << what;
    EXPECT_FALSE(h.Exists("E/B.TXT")) << what;
    // The file during which Esc came stays in its place too.
    EXPECT_TRUE(h.Exists("D/A.TXT")) << what;
    EXPECT_TRUE(h.Exists("D/B.TXT")) << what;
    const Image panel = h.Screenshot("panel.png");
    EXPECT_EQ(ReadText(panel, 203, 190, 28, 14, k8x8),
              move ? "  Tagged Moves Cancelled!   " : "  Tagged Copies Cancelled!  ")
        << what;
    EXPECT_EQ(ReadText(panel, 203, 240, 17, 11, k8x8),
              move ? "Bytes Moved :  13" : "Bytes Copied : 13")
        << what;
    const json state = h.State("s.json");
    EXPECT_EQ(state["tagCount"], 0) << what;
    EXPECT_EQ(Entries(state), (Names{"A.TXT", "B.TXT", "C.TXT"})) << what;
  }
}

TEST(CopyMoveE2E, AnEmptyFloppyDriveBringsTheDriveListBackAndEscEndsTheCommand) {
  Harness h;
  InD(h, {"A.TXT", "B.TXT"});
  // Automatic on A: reports the empty drive and offers the drives again; Esc there ends the
  // command with the tags in place. Enter Manually on A: and Esc in the path field, too.
  RunOk(h, "key t\nkey c\nkey Enter\n" + ToDrive('A') + "key Enter\nkey Esc\n" +
               "state @floppy.json\n" + "key c\nkey Enter\n" + ToDrive('A') +
               "click 212 198\nkey Esc\nstate @s.json\n");
  const json floppy = h.State("floppy.json");
  EXPECT_EQ(floppy["messages"], (json{" Select Drive to Copy to!", "   No Disk or Door Open!",
                                      " Select Drive to Copy to!"}));
  EXPECT_EQ(floppy["tagCount"], 1);
  EXPECT_EQ(Entries(floppy), (Names{",A.TXT", "B.TXT"}));
  const json state = h.State("s.json");
  EXPECT_EQ(state["tagCount"], 1);
  EXPECT_EQ(Entries(state), (Names{",A.TXT", "B.TXT"}));
}

// A small file system of its own on a folder, unmounted at the end.
class SmallMount {
 public:
  SmallMount(const std::string& dir, const char* size) : dir_(dir) {
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallMount() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(CopyMoveE2E, AMoveOnOneDriveIntoAFolderOnAnotherFileSystemCopiesAndDeletes) {
  Harness h;
  InD(h, {"A.TXT"});
  SmallMount mnt(h.Dir("D/MNT"), "size=1m");
  if (!mnt.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
  RunOk(h, "key Down\nkey m\nkey Enter\n" + ToDrive('D') + Typed("MNT") + kClose);
  EXPECT_EQ(h.Read("D/MNT/A.TXT"), "A.TXT content");
  EXPECT_FALSE(h.Exists("D/A.TXT"));
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), true), "  Move Completed!");
}

TEST(CopyMoveE2E, AReadOnlyFileIsNotReplacedByAMoveOnOneDrive) {
  Harness h;
  InD(h, {"A.TXT"});
  h.File("D/SUB/A.TXT", "old");
  ASSERT_EQ(chmod(h.Path("D/SUB/A.TXT").c_str(), 0444), 0);
  RunOk(h, "key Down\nkey m\nkey Enter\n" + ToDrive('D') + Typed("SUB") + "key Enter\n" + kClose);
  EXPECT_EQ(h.Read("D/SUB/A.TXT"), "old");
  EXPECT_EQ(h.Read("D/A.TXT"), "A.TXT content");
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), true).substr(0, 15), "  Can NOT Copy!");
  EXPECT_EQ(Entries(h.State("s.json")), (Names{".SUB", "A.TXT"}));
}

TEST(CopyMoveE2E, ADriveWithoutRoomStopsTheCopyAndAFullDiskDamagesNothing) {
  Harness h;
  InD(h, {"A.TXT"});
  h.File("D/BIG.BIN", std::string(300 * 1024, 'b'));
  SmallMount small(h.Drive('E'), "size=128k");
  if (!small.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
  // Too big for the free space: nothing is written.
  RunOk(h, "key Down\nkey c\nkey Enter\n" + ToDrive('E') + Typed("") + kClose);
  EXPECT_EQ(ReadText(h.Screenshot("panel.png"), 203, 190, 27, 14, k8x8),
            " NOT enough room on drive! ");
  EXPECT_TRUE(fs::is_empty(h.Path("E")));

  // After "Continue" on the question about an old copy the free space is not looked at; the
  // full disk stops the copy, and the old copy is as it was.
  h.File("E/BIG.BIN", "old");
  RunOk(h, "key Down\nkey c\nkey Enter\n" + ToDrive('E') + Typed("") + "key Enter\n" + kClose);
  EXPECT_EQ(Headline(h.Screenshot("panel.png"), true).substr(0, 15), "  Can NOT Copy!");
  EXPECT_EQ(h.Read("E/BIG.BIN"), "old");
  Names left;
  for (const auto& e : fs::directory_iterator(h.Path("E"))) left.push_back(e.path().filename());
  EXPECT_EQ(left, (Names{"BIG.BIN"}));
}

// A tagged copy follows the free space by what it wrote rather than by a look at the disk per
// file: the file that no longer fits still stops the run before it is begun, whole files stand
// before it, and the panel's last line is the disk's own figure.
TEST(CopyMoveE2E, ATaggedCopyThatFillsTheDriveStopsAtTheFirstFileThatDoesNotFit) {
  Harness h;
  const Names names{"A.BIN", "B.BIN", "C.BIN", "D.BIN"};
  for (const std::string& n : names) h.File("D/" + n, std::string(40 * 1024, n[0]));
  h.cwd = h.Drive('D');
  SmallMount small(h.Drive('E'), "size=128k");
  if (!small.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
  RunOk(h, "key +\nkey c\nkey Enter\n" + ToDrive('E') + Typed("") + kClose);
  const Image panel = h.Screenshot("panel.png");
  EXPECT_EQ(ReadText(panel, 203, 190, 27, 14, k8x8), " NOT enough room on drive! ");
  for (const std::string n : {"A.BIN", "B.BIN", "C.BIN"})
    EXPECT_EQ(h.Read("E/" + n), std::string(40 * 1024, n[0])) << n;
  Names left;
  for (const auto& e : fs::directory_iterator(h.Path("E"))) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{"A.BIN", "B.BIN", "C.BIN"}));
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(h.Path("E").c_str(), &vfs), 0);
  const std::string free = std::to_string(vfs.f_bavail * vfs.f_frsize);
  const std::string line = ReadText(panel, 203, 260, 28, 14, k8x8);
  EXPECT_NE(line.find(" Bytes Available"), std::string::npos) << line;
  std::string digits;
  for (char c : line.substr(0, line.find(" Bytes")))
    if (c >= '0' && c <= '9') digits += c;
  EXPECT_EQ(digits, free) << line;
}

}  // namespace
}  // namespace e2e
