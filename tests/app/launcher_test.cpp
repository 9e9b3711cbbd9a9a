// The launcher's loop, driven with a stand-in for tsfile: a shell script that records each
// start (working directory and arguments) and leaves, rewrites or removes T6.BAT.

#include "app/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/shell/console.h"

namespace fs = std::filesystem;

namespace {

// A batch as a hand-over writes it: CR LF lines, ending with the return to the home
// directory. The relative ECHO shows the directory it runs in.
constexpr const char* kWriteBatch =
    R"(printf '@ECHO OFF\r\nECHO ran >> C:\\LOG.TXT\r\nECHO here > HERE.TXT\r\nC:\r\nCD\\TESSARON\r\n' > "$H/T6.BAT")";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

struct Outcome {
  int status = -1;
  std::string err;
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ts_launch_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    home_ = root_ + "/C/TESSARON";
    fs::create_directories(home_);
    std::ofstream(home_ + "/TSFILE.EXE") << "marker";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the stand-in: $n is the number of this start (1, 2, ...), $H the home folder.
  std::string StandIn(const std::string& body) {
    const std::string path = root_ + "/standin.sh";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "R='" << root_ << "'\nH='" << home_ << "'\n"
                        << "echo \"$PWD|$*\" >> \"$R/runs.txt\"\n"
                        << "n=$(wc -l < \"$R/runs.txt\")\n"
                        << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  Outcome Launch(const std::string& body, std::vector<std::string> args = {}) {
    if (args.empty()) args = {"--drive=C=" + root_ + "/C"};
    app::LauncherOptions options;
    options.tsfile = StandIn(body);
    options.args = args;
    options.env = {"PATH=/usr/bin:/bin"};
    std::ostringstream err;
    Outcome outcome;
    outcome.status = app::RunLauncher(options, console_, err);
    outcome.err = err.str();
    return outcome;
  }

  std::vector<std::string> Runs() const {
    std::vector<std::string> lines;
    std::istringstream in(Slurp(root_ + "/runs.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int BatchRuns() const { return Occurrences(Slurp(root_ + "/C/LOG.TXT"), "ran"); }

  std::string root_, home_;
  shell::StringConsole console_;
};

TEST_F(LauncherTest, HandOverRunsTheBatchInTheHomeDirectoryAndStartsTsfileThereAgain) {
  // The drives come from a configuration file this time, as tsfile reads them.
  const std::string ini = root_ + "/tessaron.ini";
  std::ofstream(ini) << "[drives]\nC = " << root_ << "/C\n";
  const Outcome r = Launch(std::string("if [ \"$n\" -eq 1 ]; then ") + kWriteBatch +
                               "; else rm -f \"$H/T6.BAT\"; fi; exit 0",
                           {"--config", ini, "A"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], fs::current_path().string() + "|--config " + ini + " A");
  EXPECT_EQ(runs[1], fs::canonical(home_).string() + "|--config " + ini + " A");
  EXPECT_EQ(BatchRuns(), 1);
  EXPECT_TRUE(fs::exists(home_ + "/HERE.TXT"));
}

TEST_F(LauncherTest, EndsAtOnceWithoutRunningTheBatch) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"bad command line, batch left", std::string(kWriteBatch) + "; exit 2", 2},
      {"killed, batch left", std::string(kWriteBatch) + "; kill -TERM $$", 128 + 15},
      {"failure, no batch", "exit 1", 1},
      {"failure, batch left", std::string(kWriteBatch) + "; exit 1", 1},
      {"normal end, no batch", "exit 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ + "/runs.txt");
    fs::remove(home_ + "/T6.BAT");
    const Outcome r = Launch(c.body);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Runs().size(), 1u);
    EXPECT_EQ(BatchRuns(), 0);
  }
}

TEST_F(LauncherTest, TheBatchIsTakenAwayBeforeItRunsSoItRunsOnce) {
  // Written once and never removed, as by a tsfile that ends before its own end would remove
  // it: the batch is gone before its first line runs.
  const Outcome r = Launch(std::string("if [ \"$n\" -eq 1 ]; then ") + kWriteBatch +
                           "; fi; ls \"$H\" >> \"$R/seen.txt\"; exit 0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Runs().size(), 2u);
  EXPECT_EQ(BatchRuns(), 1);
  EXPECT_FALSE(fs::exists(home_ + "/T6.BAT"));
  // What the restart found at home: no T6.BAT.
  EXPECT_EQ(Slurp(root_ + "/seen.txt"), "T6.BAT\nTSFILE.EXE\nHERE.TXT\nTSFILE.EXE\n");
}

TEST_F(LauncherTest, ARestartThatFailsStopsTheLauncherWithItsMessage) {
  const struct {
    const char* what;
    std::string restart;
    int status;
  } cases[] = {
      {"fails", "echo 'tsfile: no home directory' >&2; exit 1", 1},
      {"fails after writing a batch", std::string(kWriteBatch) + "; exit 1", 1},
      {"bad configuration", "exit 2", 2},
      {"killed", "kill -TERM $$", 128 + 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ + "/runs.txt");
    fs::remove(root_ + "/C/LOG.TXT");
    fs::remove(home_ + "/T6.BAT");
    const Outcome r = Launch(std::string("if [ \"$n\" -eq 1 ]; then ") + kWriteBatch +
                             "; exit 0; fi; " + c.restart);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Runs().size(), 2u);
    EXPECT_EQ(BatchRuns(), 1);
    EXPECT_NE(r.err.find("tsfile did not start again after C:\\TESSARON\\T6.BAT (status " +
                         std::to_string(c.status) + "); stopped"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(LauncherTest, ABatchThatCannotBeRemovedIsNotRun) {
  // Read-only: it would stay behind after running, and could run again.
  const Outcome r = Launch(std::string(kWriteBatch) + "; chmod 444 \"$H/T6.BAT\"; exit 0");
  EXPECT_EQ(r.status, app::kLauncherBatchKept);
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_EQ(BatchRuns(), 0);
  EXPECT_NE(r.err.find("cannot remove C:\\TESSARON\\T6.BAT"), std::string::npos) << r.err;
}

TEST_F(LauncherTest, SameBatchWrittenAnewEachTimeIsNoLoop) {
  // The user dropping to DOS from the same folder again and again: identical lines, but each
  // hand-over deletes and writes the file.
  const Outcome r = Launch(std::string("rm -f \"$H/T6.BAT\"; if [ \"$n\" -le 5 ]; then ") +
                           kWriteBatch + "; fi; exit 0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Runs().size(), 6u);
  EXPECT_EQ(BatchRuns(), 5);
}

TEST_F(LauncherTest, NeverLaysOutAFirstRunOfItsOwn) {
  // Without a configuration and --drive options, the first run is tsfile's business; a
  // tsfile that ends without having made one leaves nothing to look for.
  struct SavedEnv {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<SavedEnv> saved;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    setenv(name, (root_ + "/" + name).c_str(), 1);
  }
  const Outcome r = Launch("exit 0", {"A"});
  for (const SavedEnv& s : saved) s.value ? setenv(s.name, s.value->c_str(), 1) : unsetenv(s.name);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(root_ + "/XDG_CONFIG_HOME"));
  EXPECT_FALSE(fs::exists(root_ + "/XDG_DATA_HOME"));
}

TEST_F(LauncherTest, OpenStartsTheFirstRunInTheFolderAndLaterOnesAtHome) {
  fs::create_directories(root_ + "/C/WORK");
  app::LauncherOptions options;
  options.tsfile = StandIn(std::string("if [ \"$n\" -eq 1 ]; then ") + kWriteBatch +
                           "; else rm -f \"$H/T6.BAT\"; fi; exit 0");
  options.args = {"--drive=C=" + root_ + "/C"};
  options.env = {"PATH=/usr/bin:/bin"};
  options.startDir = root_ + "/C/WORK";
  std::ostringstream err;
  EXPECT_EQ(app::RunLauncher(options, console_, err), 0) << err.str();
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].substr(0, runs[0].find('|')), fs::canonical(root_ + "/C/WORK").string());
  EXPECT_EQ(runs[1].substr(0, runs[1].find('|')), fs::canonical(home_).string());

  // A folder that is not there is said, and the start is where the launcher was started.
  fs::remove(root_ + "/runs.txt");
  options.startDir = root_ + "/GONE";
  options.tsfile = StandIn("exit 0");
  err.str("");
  EXPECT_EQ(app::RunLauncher(options, console_, err), 0);
  EXPECT_NE(err.str().find(root_ + "/GONE: no such folder"), std::string::npos) << err.str();
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].substr(0, Runs()[0].find('|')), fs::current_path().string());
}

TEST_F(LauncherTest, TsfileThatCannotBeStartedIsReported) {
  app::LauncherOptions options;
  options.tsfile = root_ + "/no-such-program";
  std::ostringstream err;
  EXPECT_EQ(app::RunLauncher(options, console_, err), app::kLauncherNoTsfile);
  EXPECT_NE(err.str().find("cannot start " + options.tsfile), std::string::npos) << err.str();
}

TEST(LauncherArgs, TsfileOptionIsTakenOffAndTheRestPassedOnInOrder) {
  std::string error;
  const char* argv[] = {"tessaron", "--drive", "C=/a", "--tsfile", "/opt/ts", "--headless", "A"};
  std::optional<app::LauncherOptions> o = app::ParseLauncherArgs(7, argv, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->tsfile, "/opt/ts");
  EXPECT_EQ(o->args, (std::vector<std::string>{"--drive", "C=/a", "--headless", "A"}));

  // A relative path keeps its meaning although tsfile starts in another directory.
  const char* relative[] = {"tessaron", "--tsfile=bin/ts"};
  o = app::ParseLauncherArgs(2, relative, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->tsfile, (fs::current_path() / "bin/ts").string());
  EXPECT_TRUE(o->args.empty());

  // By default, the tsfile beside the running executable.
  const char* plain[] = {"tessaron"};
  o = app::ParseLauncherArgs(1, plain, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->tsfile, (fs::read_symlink("/proc/self/exe").parent_path() / "tsfile").string());

  // --open=DIR and --version are the launcher's own; an empty --open= (the desktop entry
  // started without a folder) is none.
  const char* own[] = {"tessaron", "--open=rel/dir", "--version", "--open", "A"};
  o = app::ParseLauncherArgs(5, own, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->startDir, (fs::current_path() / "rel/dir").string());
  EXPECT_TRUE(o->showVersion);
  EXPECT_EQ(o->args, (std::vector<std::string>{"--open", "A"}));
  const char* empty[] = {"tessaron", "--open="};
  o = app::ParseLauncherArgs(2, empty, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->startDir, "");
  EXPECT_FALSE(o->showVersion);

  const char* missing[] = {"tessaron", "--tsfile"};
  EXPECT_FALSE(app::ParseLauncherArgs(2, missing, error));
  EXPECT_NE(error.find("--tsfile"), std::string::npos);
}

}  // namespace
