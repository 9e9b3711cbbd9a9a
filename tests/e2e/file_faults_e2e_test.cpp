// The commands that touch files, on real file systems that refuse them: folders the user may
// not write or enter (the run drops its privileges to nobody), files that vanish between the
// listing and the command, a drive folder that disappears. Each is reported or recovered from,
// and nothing is lost.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kSetpriv[] = "/usr/bin/setpriv";

// Keys of each command on the highlighted file, up to the main screen again (the trailing
// keys close a result panel or are ignored there).
struct Command {
  const char* name;
  std::string keys;
};

// Drive D: is the first after the two floppies and C: in the drive list.
const std::string kToRoot =
    "key Down\nkey Down\nkey Down\nkey Enter\nclick 212 198\ntype \\\n"
    "key Enter\n";

std::vector<Command> Commands() {
  return {
      {"Delete", "key d\nkey Enter\nwait 10\n"},
      {"ReName", "key n\nkey Enter\nkey Alt+C\ntype B.TXT\nkey Enter\n"},
      {"Move", "key m\nkey Enter\n" + kToRoot + "wait 10\nkey x\n"},
      {"Copy", "key c\nkey Enter\n" + kToRoot + "wait 10\nkey x\n"},
      {"Compress", "key Alt+C\nkey Enter\nwait 10\nkey Esc\n"},
      {"Info", "key i\nkey Esc\n"},
      {"Print", "key p\nkey Enter\nwait 10\n"},
      {"View", "key v\nkey Enter\nkey x\n"},
  };
}

// LIST runs `viewer`; printing goes to a file.
void Tools(Harness& h, const std::string& viewer) {
  h.File("tessaron.ini",
         "[programs]\nLIST = " + viewer + "\n[printer]\nlpt1 = file:" + h.Path("lpt1.out") + "\n");
}

// Lets the user nobody run the program on the harness's drives: the root and home are theirs,
// the drive D: too unless said.
bool RunAsNobody(Harness& h) {
  const passwd* pw = getpwnam("nobody");
  if (!pw || access(kSetpriv, X_OK) != 0) return false;
  h.Drive('D');
  for (const auto& e : fs::recursive_directory_iterator(h.root()))
    if (lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
  if (chown(h.root().c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
  h.wrapper = {kSetpriv, "--reuid=nobody", "--regid=" + std::to_string(pw->pw_gid),
               "--clear-groups", "--"};
  return true;
}

// The names in a folder, sorted, each followed by a blank.
std::string Files(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

// A folder the user may read but not write: every command leaves its file as it was, and those
// that would change it say so.
TEST(FileFaultsE2E, AFolderTheUserMayNotWriteLosesNothingToAnyCommand) {
  const std::map<std::string, json> said = {
      {"Delete", {"Can NOT Delete!"}},
      {"ReName", {"Can NOT Rename!"}},
      {"Move", {" Select Drive to Move to!", "Can NOT Delete!"}},
      {"Compress", {"Not Compressed: Disk Full/Denied!"}},
  };
  for (const Command& c : Commands()) {
    Harness h;
    Tools(h, "/bin/true");
    h.File("D/LOCKED/A.TXT", "keep me");
    if (!RunAsNobody(h)) GTEST_SKIP() << "needs setpriv and the user nobody";
    ASSERT_EQ(chown(h.Path("D/LOCKED").c_str(), 0, 0), 0);
    ASSERT_EQ(chown(h.Path("D/LOCKED/A.TXT").c_str(), 0, 0), 0);
    h.cwd = h.Path("D/LOCKED");
    RunOk(h, "key Down\nkey Down\n" + c.keys + "state @s.json\n");
    EXPECT_EQ(h.Read("D/LOCKED/A.TXT"), "keep me") << c.name;
    EXPECT_EQ(Files(h.Path("D/LOCKED")), "A.TXT ") << c.name;
    if (said.count(c.name)) {
      EXPECT_EQ(h.State("s.json")["messages"], said.at(c.name)) << c.name;
    }
  }
}

// A folder the user may not enter: opening, deleting, renaming it and finding files on its
// drive neither stop the program nor lose what it holds.
TEST(FileFaultsE2E, AFolderTheUserMayNotEnterStaysWhole) {
  const std::vector<Command> commands = {
      {"Open", "key Enter\nwait 10\n"},
      {"Delete", "key d\nkey Enter\nwait 10\n"},
      {"ReName", "key n\nkey Enter\nkey Alt+C\ntype OTHER\nkey Enter\n"},
      {"Find", "key f\nkey Enter\ntype *.*\nkey Enter\nwait 10\nkey Esc\n"},
      {"Copy", "key c\nkey Enter\n" + kToRoot + "wait 10\nkey x\n"},
  };
  for (const Command& c : commands) {
    Harness h;
    Tools(h, "/bin/true");
    h.File("D/WORK/SECRET/S.TXT", "secret");
    h.File("D/WORK/Z.TXT", "z");
    if (!RunAsNobody(h)) GTEST_SKIP() << "needs setpriv and the user nobody";
    ASSERT_EQ(chown(h.Path("D/WORK/SECRET").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(h.Path("D/WORK/SECRET").c_str(), 0700), 0);
    h.cwd = h.Path("D/WORK");
    RunOk(h, "key Down\nkey Down\n" + c.keys + "state @s.json\n");
    const bool kept = h.Exists("D/WORK/SECRET/S.TXT") || h.Exists("D/WORK/OTHER/S.TXT");
    EXPECT_TRUE(kept) << c.name;
    EXPECT_EQ(h.Read("D/WORK/Z.TXT"), "z") << c.name;
    // Opening it is a run-time error, recovered from where the list was.
    const json s = h.State("s.json");
    EXPECT_EQ(s["path"], "D:\\WORK") << c.name;
    EXPECT_EQ(s["errorCount"], c.name == std::string("Delete") || c.name == std::string("ReName") ||
                                       c.name == std::string("Find")
                                   ? 0
                                   : 1)
        << c.name;
  }
}

// Between the listing and the command the viewer removes the next file: each command on it is
// refused or recovered from, and the files beside it stay.
TEST(FileFaultsE2E, AFileThatVanishedAfterTheListingIsReportedAndNothingElseIsLost) {
  const std::map<std::string, json> said = {
      // A file that is no longer the one listed is touched by no command, and the list is
      // read again.
      {"Delete", {"File Has Changed!", "Updateing & Sorting"}},
      {"ReName", {"File Has Changed!", "Updateing & Sorting"}},
      {"Compress", {"Not Compressed: File Not Found!"}},
      {"Print", {"Check Printer/File"}},
  };
  for (const Command& c : Commands()) {
    Harness h;
    h.File("D/WORK/A.TXT", "a");
    h.File("D/WORK/B.TXT", "b");
    h.File("D/WORK/C.TXT", "c");
    const std::string rm = h.File("rm.sh", "#!/bin/sh\nrm -f '" + h.Path("D/WORK/B.TXT") + "'\n");
    fs::permissions(rm, fs::perms::owner_all);
    Tools(h, rm);
    h.cwd = h.Path("D/WORK");
    RunOk(h,
          "key Down\nkey Down\nkey v\nkey Enter\nkey x\nkey Down\n" + c.keys + "state @s.json\n");
    EXPECT_EQ(h.Read("D/WORK/A.TXT"), "a") << c.name;
    EXPECT_EQ(h.Read("D/WORK/C.TXT"), "c") << c.name;
    EXPECT_EQ(Files(h.Path("D/WORK")), "A.TXT C.TXT ") << c.name;
    EXPECT_FALSE(h.Exists("D/B.TXT")) << c.name;
    if (said.count(c.name)) {
      EXPECT_EQ(h.State("s.json")["messages"], said.at(c.name)) << c.name;
    }
  }
}

// The folder listed vanishes with everything in it: no command makes anything of it, and
// reading the list again leaves it for a folder that exists.
TEST(FileFaultsE2E, AListedFolderThatVanishedIsLeftForOneThatExists) {
  std::vector<Command> commands = Commands();
  commands.push_back({"Refresh", "key Alt+R\nkey Enter\nwait 10\n"});
  commands.push_back({"Find", "key f\nkey Enter\ntype *.*\nkey Enter\nwait 10\nkey Esc\n"});
  for (const Command& c : commands) {
    Harness h;
    h.File("D/KEEP.TXT", "k");
    h.File("D/WORK/A.TXT", "a");
    h.File("D/WORK/B.TXT", "b");
    const std::string rm = h.File("rm.sh", "#!/bin/sh\nrm -rf '" + h.Path("D/WORK") + "'\n");
    fs::permissions(rm, fs::perms::owner_all);
    Tools(h, rm);
    h.cwd = h.Path("D/WORK");
    RunOk(h,
          "key Down\nkey Down\nkey v\nkey Enter\nkey x\nkey Down\n" + c.keys + "state @s.json\n");
    EXPECT_EQ(h.Read("D/KEEP.TXT"), "k") << c.name;
    EXPECT_EQ(Files(h.Path("D")), "KEEP.TXT ") << c.name;
    // The codec says the file is gone rather than that its output name is taken.
    if (c.name == std::string("Compress")) {
      const nlohmann::json messages = h.State("s.json")["messages"];
      EXPECT_NE(std::find(messages.begin(), messages.end(), "Not Compressed: File Not Found!"),
                messages.end())
          << messages.dump();
    }
    // Reading the folder again goes up to one that exists.
    if (c.name == std::string("Refresh")) {
      EXPECT_EQ(h.State("s.json")["path"], "D:\\");
    }
  }
}

}  // namespace
}  // namespace e2e
