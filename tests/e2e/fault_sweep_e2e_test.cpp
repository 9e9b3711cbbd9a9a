// Every file-changing command with one host call failing: the command runs once to count the
// calls it makes on the drives, then once for each k with the k-th call failing (EIO, ENOSPC,
// EACCES, EROFS in turn). Whatever call fails, no byte of any file is lost, no file stands
// half-written under a final name, the failure is reported and nothing crashes. The
// preloaded fault library does the failing; TS_SWEEP_FILES makes the fixture larger for a
// long run (bench/fault_sweep.sh).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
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

#include "e2e/harness.h"
#include "e2e/screen_text.h"
#include "platform/fonts.h"

namespace {

namespace fs = std::filesystem;

// What stands on the drives: relative path -> contents ("/" for a folder), and apart from it
// the modes (and, when asked, the times) of the files.
struct Tree {
  std::map<std::string, std::string> data, meta;
  bool operator==(const Tree&) const = default;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Tree Snapshot(const fs::path& root, bool times) {
  Tree t;
  for (const char* drive : {"C", "D", "E"}) {
    if (!fs::exists(root / drive)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / drive)) {
      const std::string rel = fs::relative(e.path(), root).string();
      if (e.is_symlink()) continue;
      t.data[rel] = e.is_directory() ? "/" : ReadAll(e.path());
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      std::string meta = std::to_string(st.st_mode & 07777);
      if (times && !e.is_directory() && rel.rfind("D/", 0) == 0)
        meta += " " + std::to_string(st.st_mtime);
      t.meta[rel] = meta;
    }
  }
  return t;
}

struct Outcome {
  int status = 0;      // exit status, or 128 + the signal that ended it
  std::string output;  // what the user was told
  long calls = 0;      // calls the fault library counted
  bool fired = false;  // the chosen call failed
  std::string failedCall;
};

// One run: the drives before and after it, and its outcome.
struct Trial {
  Tree before, after;
  Outcome outcome;
};

struct FaultState {
  long calls;
  long fired;
  char failedCall[32];
};

constexpr const char* kShim = TS_FAULT_SHIM;

int Files() {
  const char* files = std::getenv("TS_SWEEP_FILES");
  return files ? std::max(2, std::atoi(files)) : 2;
}

// Files of distinct contents, large enough to take several reads and writes each.
void Populate(e2e::Harness& h, const std::string& dir) {
  for (int i = 0; i < Files(); ++i) {
    const std::string name = std::string(1, static_cast<char>('A' + i % 20)) +
                             (i >= 20 ? std::to_string(i) : "") + ".TXT";
    std::string text;
    for (int line = 0; line < 1500; ++line) text += name + " line " + std::to_string(line) + "\n";
    h.File(dir + "/" + name, text);
  }
  h.Drive('C');
  h.Drive('D');
  h.Drive('E');
}

// The same times every time, so that archives made from the files are the same.
void FixTimes(e2e::Harness& h) {
  static const auto kFixed = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* drive : {"C", "D", "E"})
    for (const auto& e : fs::recursive_directory_iterator(h.Path(drive)))
      if (e.is_regular_file() && !e.is_symlink()) fs::last_write_time(e.path(), kFixed);
}

// The environment that has the k-th call on the drives fail (0: none, only counted).
std::map<std::string, std::string> FaultEnvironment(e2e::Harness& h, long k) {
  static const char* const kCodes[] = {"EIO", "ENOSPC", "EACCES", "EROFS"};
  std::ofstream(h.Path("fault.state"), std::ios::binary) << std::string(4096, '\0');
  return {{"LD_PRELOAD", kShim},
          {"ASAN_OPTIONS", "verify_asan_link_order=0"},
          {"TS_FAULT_STATE", h.Path("fault.state")},
          // The drives, but for the program's own settings files in C:\TESSARON.
          {"TS_FAULT_UNDER",
           h.Path("C/THIDE") + ":" + h.Path("C/WORK") + ":" + h.Path("D/") + ":" + h.Path("E/")},
          {"TS_FAULT_CALLS", "all"},
          {"TS_FAULT_AT", std::to_string(k)},
          {"TS_FAULT_ERRNO", kCodes[k % 4]}};
}

void ReadFaultState(e2e::Harness& h, Outcome& o) {
  FaultState s{};
  std::ifstream(h.Path("fault.state"), std::ios::binary)
      .read(reinterpret_cast<char*>(&s), sizeof s);
  o.calls = s.calls;
  o.fired = s.fired != 0;
  o.failedCall = std::string(s.failedCall, strnlen(s.failedCall, sizeof s.failedCall));
}

// Runs a program with the environment, its output to a file; 128 + N when signal N ended it.
int Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::alarm(60);  // a run that hangs ends
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// tscommand on `line` in D:\WORK, which holds the files, OLD.DAT and the folders OUT and EMPTY.
Trial Tscommand(const std::string& line, long k, const std::vector<std::string>& prepare = {}) {
  e2e::Harness h;
  Populate(h, "D/WORK");
  h.File("D/WORK/OLD.DAT", "the old data\n");
  h.Dir("D/WORK/OUT");
  h.Dir("D/WORK/EMPTY");
  FixTimes(h);
  const std::vector<std::string> program = {TS_BINARY_DIR "/tscommand",
                                            "--drive",
                                            "C=" + h.Path("C"),
                                            "--drive",
                                            "D=" + h.Path("D"),
                                            "--drive",
                                            "E=" + h.Path("E"),
                                            "--cwd",
                                            "C:\\"};
  const auto run = [&](const std::string& what, long at) {
    std::vector<std::string> argv = program;
    argv.back() = "D:\\WORK";
    argv.push_back("/C");
    argv.push_back(what);
    return Spawn(argv, FaultEnvironment(h, at), h.Path("out.txt"));
  };
  for (const std::string& first : prepare) run(first, 0);
  FixTimes(h);
  Trial t;
  t.before = Snapshot(h.root(), false);
  t.outcome.status = run(line, k);
  t.outcome.output = ReadAll(h.Path("out.txt"));
  ReadFaultState(h, t.outcome);
  t.after = Snapshot(h.root(), false);
  return t;
}

// tsfile on a script in D:\WORK (the files only); `prepare` adds to the drives.
Trial Tsfile(const std::string& keys, long k, bool times,
             const std::function<void(e2e::Harness&)>& prepare) {
  e2e::Harness h;
  Populate(h, "D/WORK");
  h.cwd = h.Path("D/WORK");
  FixTimes(h);  // archives the preparation makes are the same each time
  if (prepare) prepare(h);
  h.Run("");  // a first start writes the program's own files
  FixTimes(h);
  std::string script = keys + "state @s.json\n";
  for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at))
    script.replace(at, 1, h.root() + "/");
  Trial t;
  t.before = Snapshot(h.root(), times);
  h.env = FaultEnvironment(h, k);
  h.timeLimitSeconds = 60;
  const e2e::RunResult r = h.Run(script);
  t.outcome.status = r.status;
  t.outcome.output = r.err;
  if (h.Exists("s.json")) {
    const nlohmann::json state = h.State("s.json");
    t.outcome.output += state["messages"].dump() + " errors " + state["errorCount"].dump();
  } else {
    t.outcome.output += "(no state)";
  }
  // What the copy and move panel says at its end.
  if (h.Exists("panel.png"))
    t.outcome.output += " panel: " + e2e::ReadText(h.Screenshot("panel.png"), 203, 190, 28, 15,
                                                   platform::Font::k8x8);
  ReadFaultState(h, t.outcome);
  t.after = Snapshot(h.root(), times);
  return t;
}

// Where `data` first differs from what stood at its path in `tree`.
std::string Difference(const std::string& data, const std::string& path, const Tree& tree,
                       const char* name) {
  const auto it = tree.data.find(path);
  if (it == tree.data.end()) return "";
  const std::string& other = it->second;
  size_t i = 0;
  while (i < data.size() && i < other.size() && data[i] == other[i]) ++i;
  return std::string(", ") + name + " " + std::to_string(other.size()) + " bytes, differing at " +
         std::to_string(i);
}

// The paths that differ between two trees.
std::string Differing(const Tree& a, const Tree& b) {
  std::set<std::string> paths;
  for (const auto* t : {&a, &b})
    for (const auto& [path, data] : t->data)
      if (!a.data.count(path) || !b.data.count(path) || a.data.at(path) != b.data.at(path) ||
          a.meta.at(path) != b.meta.at(path))
        paths.insert(path);
  std::string text;
  for (const std::string& p : paths) text += (text.empty() ? "" : " ") + p;
  return text;
}

bool Matches(const Tree& now, const Tree& other, const std::string& path) {
  const auto d = other.data.find(path);
  return d != other.data.end() && d->second == now.data.at(path) &&
         other.meta.at(path) == now.meta.at(path);
}

// What a command must keep beyond the sweep's own checks: "" when a run kept it, else what
// went wrong.
using Promise = std::function<std::string(const Trial&)>;

// Runs `trial` once cleanly and once for every k; checks each failing run against the state
// before and the clean run's state after (and `promise`, when given). Returns false after the
// first faulty k.
bool Sweep(const std::string& what, const std::function<Trial(long)>& trial,
           const Promise& promise = nullptr) {
  const Trial clean = trial(0);
  if (clean.outcome.status >= 128 || clean.before == clean.after || clean.outcome.calls == 0) {
    ADD_FAILURE() << what << " without a failure did not do its work: " << clean.outcome.output;
    return false;
  }
  std::set<std::string> kept;  // contents the clean run keeps somewhere
  for (const auto& [path, data] : clean.after.data) kept.insert(data);
  for (long k = 1; k <= clean.outcome.calls; ++k) {
    const Trial t = trial(k);
    const Outcome& o = t.outcome;
    const std::string where =
        what + ", call " + std::to_string(k) + " (" + o.failedCall + ") failing: " + o.output;
    bool faulty = false;
    const auto fault = [&faulty](const std::string& text) {
      ADD_FAILURE() << text;
      faulty = true;
    };
    if (o.status >= 128) fault("ended by a signal: " + where);
    if (promise)
      if (const std::string broken = promise(t); !broken.empty()) fault(broken + ": " + where);
    std::set<std::string> present;
    for (const auto& [path, data] : t.after.data) {
      present.insert(data);
      if (!Matches(t.after, t.before, path) && !Matches(t.after, clean.after, path))
        fault(path + " is neither as it was nor as it should be (" + std::to_string(data.size()) +
              " bytes" + Difference(data, path, t.before, "before") +
              Difference(data, path, clean.after, "after") + "): " + where);
    }
    for (const auto& [path, data] : t.before.data)
      if (data != "/" && kept.count(data) && !present.count(data))
        fault("the contents of " + path + " are lost: " + where);
    if (o.fired && !(t.after == clean.after) && o.status == clean.outcome.status &&
        o.output == clean.outcome.output)
      fault("a failure nobody was told of (" + Differing(t.after, clean.after) + "): " + where);
    if (faulty) return false;  // the first faulty k of a command says enough
  }
  return true;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef TS_THREAD_SANITIZED
    // The preloaded library passes its calls on to ThreadSanitizer's wrappers of them, which
    // it reaches before the runtime has set them up: the programs die as they start.
    GTEST_SKIP() << "the fault library cannot be preloaded into a ThreadSanitizer build";
#endif
    if (!fs::exists(kShim)) GTEST_SKIP() << "the fault library is not built";
  }
};

// The drive list's keys to the root of a drive (Esc, A, B, C, ... from the top), typed; the
// panel at the end is kept.
std::string ToRoot(char drive) {
  std::string keys;
  for (char c = 'A'; c <= drive; ++c) keys += "key Down\n";
  return keys +
         "key Enter\nclick 212 198\ntype \\\nkey Enter\nwait 10\nscreenshot @panel.png\nkey x\n";
}

const std::string kFirst = "key Down\nkey Down\n";  // the list's first file

void UsePkzip(e2e::Harness& h) {
  h.File("C/TESSARON/Viewedit.fhw", "LIST    EDIT    SHEZ    1");
}

struct SweepCase {
  std::string name;
  std::function<Trial(long)> trial;
  Promise promise;
};

SweepCase Line(const std::string& line, const std::vector<std::string>& prepare = {}) {
  return {line, [=](long k) { return Tscommand(line, k, prepare); }, nullptr};
}

SweepCase Keys(const std::string& name, const std::string& keys, bool times = false,
               const std::function<void(e2e::Harness&)>& prepare = nullptr,
               const Promise& promise = nullptr) {
  return {name, [=](long k) { return Tsfile(keys, k, times, prepare); }, promise};
}

// An older safety copy of A.TXT in C:\THIDE, from an earlier deletion.
void OlderSafetyCopy(e2e::Harness& h) {
  h.File("C/THIDE/A.TXT", "the older safety copy\n");
}

// A delete that does not happen leaves the older safety copy as it was.
std::string OlderCopyStaysWithTheFile(const Trial& t) {
  const std::string file = "D/WORK/A.TXT", older = "C/THIDE/A.TXT";
  if (!t.after.data.count(file)) return "";
  const auto kept = t.after.data.find(older);
  if (kept != t.after.data.end() && kept->second == t.before.data.at(older)) return "";
  return "the file stays but its older safety copy is gone";
}

std::vector<SweepCase> Cases() {
  return {
      Line("COPY A.TXT E:\\A.TXT"),
      Line("COPY *.TXT OUT"),
      Line("COPY A.TXT OLD.DAT"),
      Line("DEL *.TXT"),
      Line("REN A.TXT Z.TXT"),
      Line("MD NEW"),
      Line("RD EMPTY"),
      Line("ECHO hello > NEW.TXT"),
      Line("ECHO hello > OLD.DAT"),
      Line("PKZIP NEW *.TXT"),
      Line("PKZIP SET OLD.DAT", {"PKZIP SET *.TXT"}),
      Line("PKUNZIP SET OUT", {"PKZIP SET *.TXT"}),
      Line("PKUNZIP -o SET", {"PKZIP SET *.TXT", "COPY OLD.DAT A.TXT"}),
      Line("PKUNZIP SET", {"PKZIP SET *.TXT", "DEL A.TXT"}),
      Keys("Copy across drives", kFirst + "key c\nkey Enter\n" + ToRoot('E')),
      Keys("Move on one drive", kFirst + "key m\nkey Enter\n" + ToRoot('D')),
      Keys("Move across drives", kFirst + "key m\nkey Enter\n" + ToRoot('E')),
      Keys("Tagged move across drives",
           kFirst + "key t\nkey Down\nkey t\nkey m\nkey Enter\n" + ToRoot('E')),
      Keys("Delete with the safety copy", kFirst + "key d\nkey Enter\nwait 10\n"),
      Keys("Delete over an older safety copy", kFirst + "key d\nkey Enter\nwait 10\n", false,
           OlderSafetyCopy, OlderCopyStaysWithTheFile),
      Keys("Delete without the safety copy", "key s\nkey Enter\n" + kFirst + "key d\nwait 10\n"),
      Keys("Undelete", kFirst + "key d\nkey Enter\nwait 10\nkey Ctrl+U\nwait 10\n"),
      Keys("ReName", kFirst + "key n\nkey Enter\nkey Alt+C\ntype Z.TXT\nkey Enter\n"),
      Keys("Read-only attribute", kFirst + "key i\nclick 410 274\nkey Esc\n"),
      Keys("Time and date",
           kFirst + "click 496 131\nkey Enter\nkey Alt+C\ntype 6\nkey Enter\nkey Alt+C\ntype 15\n"
                    "key Enter\nkey Alt+C\ntype 94\nkey Enter\nkey Alt+C\ntype 8\nkey Enter\n"
                    "key Alt+C\ntype 30\nkey Enter\nkey Alt+C\ntype 58\nkey Enter\n",
           true),
      Keys("Make Dir", "key Ctrl+D\nclick 212 198\ntype NEWDIR\nkey Enter\n"),
      Keys("Compress", kFirst + "key Alt+C\nkey Enter\nwait 10\nkey Esc\n"),
      Keys("UnCompress", kFirst + "key Alt+U\nkey Enter\nwait 10\nkey Esc\n", false,
           [](e2e::Harness& h) {
             Spawn({TS_BINARY_DIR "/tslzw", h.Path("D/WORK/B.TXT"), h.Path("D/WORK/A.LZW")}, {},
                   h.Path("out.txt"));
           }),
      Keys("UnCompress with PKUNZIP", kFirst + "key Alt+U\nkey Enter\nkey Space\n", false,
           [](e2e::Harness& h) {
             UsePkzip(h);
             Spawn({TS_BINARY_DIR "/tscommand", "--drive", "C=" + h.Path("C"), "--drive",
                    "D=" + h.Path("D"), "--cwd", "D:\\WORK", "/C", "PKZIP -a A0 *.TXT"},
                   {}, h.Path("out.txt"));
             fs::remove(h.Path("D/WORK/A.TXT"));
           }),
      Keys("Compress with PKZIP", kFirst + "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\n", false,
           UsePkzip),
      Keys("Tagged ZIP run with Zap",
           kFirst + "key T\nkey Down\nkey T\nkey Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey a\n",
           false, UsePkzip),
      // Zap answered No: the files go back. b.txt, listed B~1.TXT beside B.TXT, comes to
      // tmp# alone, where it is B.TXT: the archive's entry is renamed to the listed name.
      Keys("Tagged ZIP run of a case twin",
           kFirst + "key T\nkey Down\nkey Down\nkey T\n" +
               "key Alt+C\nkey Enter\ntype ARCH\nkey Enter\nkey c\n",
           false,
           [](e2e::Harness& h) {
             UsePkzip(h);
             fs::rename(h.Path("D/WORK/B.TXT"), h.Path("D/WORK/b.txt"));
             h.File("D/WORK/B.TXT", "the other B\n");
           }),
  };
}

void PrintTo(const SweepCase& c, std::ostream* out) {
  *out << c.name;
}

class EveryCall : public FaultSweep, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(EveryCall, FailingLosesNothingAndIsTold) {
  Sweep(GetParam().name, GetParam().trial, GetParam().promise);
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCall, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
