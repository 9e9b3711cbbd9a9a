// The program stopped by SIGKILL at random moments of long tagged moves, deletes and ZIP runs:
// every file is whole in its old place or in its new one (the other drive, the safety
// folder, the ZIP run's work folder or the archive), and nothing half-written stands under a
// user's name. TS_KILL_ROUNDS sets the number of kills a command (bench/kill_test.sh).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entries of every readable archive under `dir`, by contents.
void ArchivedContents(const fs::path& path, std::multiset<std::string>& out) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) return;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    std::string data;
    char buffer[16384];
    zip_int64_t n = 0;
    while (f && (n = zip_fread(f, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    if (f) zip_fclose(f);
    if (n == 0) out.insert(data);
  }
  zip_discard(z);
}

struct Scenario {
  std::string name, keys;
  bool removes = false;  // a tagged Delete keeps no copy: a file may be gone, never be half there
};

int Rounds() {
  const char* rounds = std::getenv("TS_KILL_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 3;
}

class KillE2E : public ::testing::TestWithParam<Scenario> {
 protected:
  // The files of the run: distinct contents, some large, in D:\WORK.
  std::map<std::string, std::string> Fill(Harness& h) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 24; ++i) {
      const std::string name = "F" + std::to_string(10 + i) + ".DAT";
      std::string data((i % 4 == 0 ? 3 << 20 : 200 << 10) + i, '\0');
      uint32_t x = 77u + static_cast<uint32_t>(i);
      for (char& c : data) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
      h.File("D/WORK/" + name, data);
      files[name] = data;
    }
    h.File("C/TESSARON/Viewedit.fhw", "LIST    EDIT    SHEZ    1");
    h.Drive('E');
    h.cwd = h.Path("D/WORK");
    return files;
  }

  // Starts the program on the script; the caller waits for it or kills it.
  pid_t Start(Harness& h, const std::string& keys) {
    const std::string script = h.File("script.txt", keys);
    std::vector<std::string> args = h.Arguments();
    args.insert(args.begin() + 1, {"--headless", "--script", script});
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(h.cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::alarm(120);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Every file whole somewhere it may be; nothing else under a user's name.
  void Check(Harness& h, const std::map<std::string, std::string>& files, bool removes,
             const std::string& when) {
    std::set<std::string> originals;
    for (const auto& [name, data] : files) originals.insert(data);
    std::multiset<std::string> found;
    for (const char* drive : {"C", "D", "E"}) {
      for (const auto& e : fs::recursive_directory_iterator(h.Path(drive))) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        const std::string name = e.path().filename().string();
        const std::string data = ReadAll(e.path());
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ZIP") {
          ArchivedContents(e.path(), found);
          continue;
        }
        found.insert(data);
        // The program's own temporaries start with a dot; its settings live in TESSARON.
        const bool own = name[0] == '.' || e.path().parent_path().filename() == "TESSARON" ||
                         name == "Arcxxsxx.fhw";
        if (!own) {
          EXPECT_TRUE(originals.count(data))
              << e.path() << " holds " << data.size() << " bytes of no file: " << when;
        }
      }
    }
    for (const auto& [name, data] : files)
      EXPECT_TRUE(removes || found.count(data)) << name << " is nowhere whole: " << when;
  }
};

TEST_P(KillE2E, EveryFileIsWholeInItsOldPlaceOrItsNewOne) {
  const Scenario& s = GetParam();
  // How long the whole command takes: the kills fall anywhere in it.
  Clock::duration full{};
  {
    Harness h;
    const auto files = Fill(h);
    const Clock::time_point start = Clock::now();
    int status = 0;
    ::waitpid(Start(h, s.keys), &status, 0);
    full = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << s.name;
    Check(h, files, s.removes, s.name + " run whole");
    ASSERT_FALSE(h.Exists("D/WORK/F10.DAT")) << s.name << " did not take the files";
  }
  std::mt19937 random(20261221);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(full).count();
  for (int round = 0; round < Rounds(); ++round) {
    Harness h;
    const auto files = Fill(h);
    const auto at = std::chrono::milliseconds(
        std::uniform_int_distribution<long>(0, std::max<long>(1, ms))(random));
    const pid_t pid = Start(h, s.keys);
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Check(h, files, s.removes,
          s.name + " killed after " + std::to_string(at.count()) + " of " + std::to_string(ms) +
              " ms");
    if (::testing::Test::HasFailure()) return;
  }
}

// The drive list's keys to the root of a drive, typed.
std::string ToRoot(char drive) {
  std::string keys;
  for (char c = 'A'; c <= drive; ++c) keys += "key Down\n";
  return keys + "key Enter\nclick 212 198\ntype \\\nkey Enter\nwait 10\nkey x\n";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KillE2E,
    ::testing::Values(
        Scenario{"TaggedMoveAcrossDrives",
                 "key Down\nkey Down\nkey +\nkey m\nkey Enter\n" + ToRoot('E')},
        Scenario{"TaggedDelete", "key Down\nkey Down\nkey +\nkey d\nkey Enter\nwait 10\n", true},
        Scenario{"TaggedZipRunWithZap",
                 "key Down\nkey Down\nkey +\nkey Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\n"}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
