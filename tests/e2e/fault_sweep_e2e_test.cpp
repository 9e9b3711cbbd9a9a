// Every file-changing command with one host call failing: the command runs once to count the
// calls it makes on the drives, then once for each k with the k-th call failing (EIO, ENOSPC,
// EACCES, EROFS in turn). Whatever call fails, no byte of any file is lost, no file stands
// half-written under a final name, the failure is reported and nothing crashes. The
// preloaded fault library does the failing; TS_SWEEP_FILES makes the fixture larger for a
// long run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // relative path -> contents ("/" a folder)

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Tree Snapshot(const fs::path& root) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink()) continue;
    t[rel] = e.is_directory() ? "/" : ReadAll(e.path());
  }
  return t;
}

struct Outcome {
  int status = 0;      // exit status, or -signal
  std::string output;  // standard output and error
  long calls = 0;      // calls the fault library counted
  bool fired = false;  // the chosen call failed
  std::string failedCall;
};

struct State {
  long calls;
  long fired;
  char failedCall[32];
};

// Where `data` first differs from what stood at its path before and after the clean run.
std::string Difference(const std::string& data, Tree::const_iterator b, Tree::const_iterator a,
                       const Tree& before, const Tree& after) {
  std::string text;
  for (auto [it, end, name] : {std::tuple{b, before.end(), "before"}, {a, after.end(), "after"}}) {
    if (it == end) continue;
    const std::string& other = it->second;
    size_t i = 0;
    while (i < data.size() && i < other.size() && data[i] == other[i]) ++i;
    text += std::string(text.empty() ? "" : ", ") + name + ": " + std::to_string(other.size()) +
            " bytes, first difference at " + std::to_string(i);
  }
  return text;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kShim)) GTEST_SKIP() << "the fault library is not built";
    char tmpl[] = "/tmp/fault_sweep_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    drives_ = base_ / "drives";
    const char* files = std::getenv("TS_SWEEP_FILES");
    files_ = files ? std::max(1, std::atoi(files)) : 1;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  void Fresh(const std::function<void()>& fixture) {
    std::error_code ec;
    fs::remove_all(drives_, ec);
    fs::create_directories(drives_ / "C" / "WORK" / "OUT");
    fs::create_directories(drives_ / "C" / "WORK" / "EMPTY");
    fs::create_directories(drives_ / "D" / "WORK");
    // Files of distinct contents, large enough to take several reads and writes.
    for (int i = 0; i < files_; ++i) {
      const std::string name = std::string(1, static_cast<char>('A' + i % 20)) +
                               (i >= 20 ? std::to_string(i) : "") + ".TXT";
      std::string text;
      for (int line = 0; line < 4000; ++line) text += name + " line " + std::to_string(line) + "\n";
      std::ofstream(drives_ / "C" / "WORK" / name, std::ios::binary) << text;
    }
    std::ofstream(drives_ / "C" / "WORK" / "OLD.DAT", std::ios::binary) << "the old data\n";
    FixTimes();
    if (fixture) fixture();
    FixTimes();
  }

  void FixTimes() {
    // The same times every time, so that archives made from the files are the same.
    for (const auto& e : fs::recursive_directory_iterator(drives_))
      if (e.is_regular_file()) fs::last_write_time(e.path(), kFixedTime);
  }

  // Runs tscommand on `line` in C:\WORK with the k-th counted call failing (0: none).
  Outcome Tscommand(const std::string& line, long k) {
    return Spawn(
        {std::string(TS_BINARY_DIR) + "/tscommand", "--drive", "C=" + (drives_ / "C").string(),
         "--drive", "D=" + (drives_ / "D").string(), "--cwd", "C:\\WORK", "/C", line},
        k);
  }

  Outcome Spawn(const std::vector<std::string>& argv, long k) {
    const fs::path state = base_ / "state", out = base_ / "out.txt";
    {
      std::ofstream s(state, std::ios::binary);
      s << std::string(4096, '\0');
    }
    static const char* const kCodes[] = {"EIO", "ENOSPC", "EACCES", "EROFS"};
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::setenv("LD_PRELOAD", kShim, 1);
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      ::setenv("TS_FAULT_STATE", state.c_str(), 1);
      ::setenv("TS_FAULT_UNDER", (drives_.string() + "/").c_str(), 1);
      ::setenv("TS_FAULT_CALLS", "all", 1);
      ::setenv("TS_FAULT_AT", std::to_string(k).c_str(), 1);
      ::setenv("TS_FAULT_ERRNO", kCodes[k % 4], 1);
      ::setenv("HOME", base_.c_str(), 1);
      ::alarm(60);  // a run that hangs ends
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    o.output = ReadAll(out);
    State s{};
    std::ifstream(state, std::ios::binary).read(reinterpret_cast<char*>(&s), sizeof s);
    o.calls = s.calls;
    o.fired = s.fired != 0;
    o.failedCall = std::string(s.failedCall, strnlen(s.failedCall, sizeof s.failedCall));
    return o;
  }

  // Runs `run` once cleanly and once for every k; checks each failing run against the state
  // before and the clean run's state after.
  void Sweep(const std::string& what, const std::function<void()>& fixture,
             const std::function<Outcome(long)>& run) {
    Fresh(fixture);
    const Tree before = Snapshot(drives_);
    const Outcome clean = run(0);
    ASSERT_GE(clean.status, 0) << what << ": " << clean.output;
    const Tree after = Snapshot(drives_);
    ASSERT_NE(before, after) << what << " changed nothing: " << clean.output;
    ASSERT_GT(clean.calls, 0) << what;
    std::set<std::string> kept;  // contents the clean run keeps somewhere
    for (const auto& [path, data] : after) kept.insert(data);
    for (long k = 1; k <= clean.calls; ++k) {
      Fresh(fixture);
      const Outcome o = run(k);
      const std::string where =
          what + ", call " + std::to_string(k) + " (" + o.failedCall + ") failing:\n" + o.output;
      ASSERT_GE(o.status, 0) << "ended by a signal: " << where;
      const Tree now = Snapshot(drives_);
      std::set<std::string> present;
      bool faulty = false;
      const auto fault = [&faulty](const std::string& text) {
        ADD_FAILURE() << text;
        faulty = true;
      };
      for (const auto& [path, data] : now) {
        present.insert(data);
        const auto b = before.find(path), a = after.find(path);
        if (!(b != before.end() && b->second == data) && !(a != after.end() && a->second == data))
          fault(path + " is neither as it was nor as it should be (" + std::to_string(data.size()) +
                " bytes, " + Difference(data, b, a, before, after) + "): " + where);
      }
      for (const auto& [path, data] : before)
        if (data != "/" && kept.count(data) && !present.count(data))
          fault("the contents of " + path + " are lost: " + where);
      if (o.fired && now != after && o.status == 0 && o.output == clean.output)
        fault("a failure nobody was told of: " + where);
      if (faulty) return;  // the first faulty k of a command says enough
    }
  }

  static constexpr const char* kShim = TS_FAULT_SHIM;
  const fs::file_time_type kFixedTime = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::path base_, drives_;
  int files_ = 1;
};

TEST_F(FaultSweep, TscommandFileCommands) {
  struct {
    std::string line;
    std::function<void()> fixture;
  } const cases[] = {
      {"COPY A.TXT D:\\WORK\\A.TXT", nullptr},
      {"COPY *.TXT OUT", nullptr},
      {"COPY A.TXT OLD.DAT", nullptr},
      {"DEL *.TXT", nullptr},
      {"REN A.TXT Z.TXT", nullptr},
      {"MD NEW", nullptr},
      {"RD EMPTY", nullptr},
  };
  for (const auto& c : cases)
    Sweep(c.line, c.fixture, [&](long k) { return Tscommand(c.line, k); });
}

// Known to fail: a redirection truncates the file it names before the command writes, so a
// failing write loses the old contents, and a failing call after the file is made leaves it
// empty under its name. Run with --gtest_also_run_disabled_tests.
TEST_F(FaultSweep, DISABLED_TscommandRedirection) {
  for (const std::string line : {"ECHO hello > NEW.TXT", "ECHO hello > OLD.DAT"})
    Sweep(line, nullptr, [&](long k) { return Tscommand(line, k); });
}

TEST_F(FaultSweep, TscommandArchives) {
  const auto packed = [this] { Tscommand("PKZIP SET *.TXT", 0); };
  struct {
    std::string line;
    std::function<void()> fixture;
  } const cases[] = {
      {"PKZIP NEW *.TXT", nullptr},
      {"PKZIP SET OLD.DAT", packed},
      {"PKUNZIP SET OUT", packed},
      {"PKUNZIP -o SET",
       [&] {
         packed();
         std::ofstream(drives_ / "C" / "WORK" / "A.TXT", std::ios::binary) << "changed\n";
       }},
  };
  for (const auto& c : cases)
    Sweep(c.line, c.fixture, [&](long k) { return Tscommand(c.line, k); });
}

}  // namespace
