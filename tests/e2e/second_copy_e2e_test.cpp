// Two running copies of the program on one home: the second says so at its start and goes on,
// leaving the state files of the home (TSMP.FHW, Delcheck.fhw, Viewedit.fhw, T6.BAT) as the
// first keeps them.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr const char* kNotice = "Tessaron is already running on this home directory";

// The home's state files as a first copy left them: a month that asks for the reminder, a
// hand-over's directory to go back to, and its batch.
void StateFiles(Harness& h) {
  h.File("C/TESSARON/Delcheck.fhw", "06");
  h.File("C/TESSARON/TSMP.FHW", "01D:\\WORK" + std::string(73, ' '));
  h.File("C/TESSARON/T6.BAT", "ECHO the first copy's\r\n");
  h.File("D/WORK/NOTES.TXT", "x");
}

struct Stamp {
  std::string content;
  int64_t mtimeNs = -1;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const Harness& h, const std::string& rel) {
  struct stat st {};
  if (::stat(h.Path(rel).c_str(), &st) != 0) return {};
  return {h.Read(rel), int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

const char* const kStateFiles[] = {"C/TESSARON/Delcheck.fhw", "C/TESSARON/TSMP.FHW",
                                   "C/TESSARON/T6.BAT", "C/TESSARON/Viewedit.fhw"};

TEST(SecondCopyE2E, SaysSoAndLeavesTheStateFilesOfTheRunningCopyAlone) {
  Harness h;
  StateFiles(h);
  std::map<std::string, Stamp> before;
  for (const char* file : kStateFiles) before[file] = StampOf(h, file);
  {
    // Another copy runs on this home: it holds the home folder's lock.
    const int other = ::open(h.Path("C/TESSARON").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const RunResult r = h.Run("screenshot shot.png\nstate s.json\nkey Down\nstate t.json\n");
    ::close(other);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("tsfile: ") + kNotice), std::string::npos) << r.err;

    const nlohmann::json s = h.State("s.json");
    const std::vector<std::string> messages = s["messages"];
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), kNotice);   // after the month's reminder, which still shows
    EXPECT_EQ(s["path"], "C:\\TESSARON");  // the other copy's directory is not taken over
    EXPECT_EQ(s["fullMemory"], true);
    EXPECT_EQ(s["tools"]["viewer"], "LIST");
    // The user goes on: the box is gone and the list takes keys.
    EXPECT_EQ(h.State("t.json")["cursor"], 2);
    const Image shot = h.Screenshot("shot.png");
    EXPECT_EQ(shot.At(320, 160), Ega(7));  // the list area, not the box
    for (const char* file : kStateFiles) EXPECT_EQ(StampOf(h, file), before[file]) << file;
    EXPECT_FALSE(h.Exists("C/TESSARON/Viewedit.fhw"));
  }

  // With the other copy gone, the same run is the home's own again: it resumes the
  // hand-over's directory and writes every state file.
  const RunResult r = h.Run("state s.json\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find(kNotice), std::string::npos) << r.err;
  const nlohmann::json s = h.State("s.json");
  EXPECT_EQ(s["path"], "D:\\WORK");
  const std::vector<std::string> messages = s["messages"];
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kNotice), 0);
  for (const char* file : {"C/TESSARON/Delcheck.fhw", "C/TESSARON/TSMP.FHW"})
    EXPECT_NE(StampOf(h, file).content, before[file].content) << file;
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  EXPECT_TRUE(h.Exists("C/TESSARON/Viewedit.fhw"));
}

}  // namespace
}  // namespace e2e
