// The launcher over the real tsfile, headless: a run that ends normally starts tsfile once and
// leaves no batch to run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// Runs the launcher from `cwd` with standard input empty, output and error into files.
int RunLauncher(const std::vector<std::string>& args, const std::string& cwd,
                const std::string& outPath, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// tsfile through a wrapper that counts its starts; with `handOverFirst` its first start ends
// at once, as a hand-over does once it has written T6.BAT and the state record.
std::string Wrapper(e2e::Harness& h, bool handOverFirst) {
  const std::string starts = h.Path("starts.txt");
  std::string body = "#!/bin/sh\n";
  if (handOverFirst)
    body += "[ -e '" + starts + "' ] || { echo start >> '" + starts + "'; exit 0; }\n";
  body += "echo start >> '" + starts + "'\nexec '" TS_BINARY_DIR "/tsfile' \"$@\"\n";
  const std::string path = h.File("tsfile.sh", body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::vector<std::string> LauncherArgs(e2e::Harness& h, const std::string& wrapper,
                                      const std::string& script) {
  return {TS_BINARY_DIR "/tessaron",
          "--tsfile",
          wrapper,
          "--headless",
          "--script",
          script,
          "--config",
          h.Path("tessaron.ini"),
          "--drive=C=" + h.Path("C"),
          "--drive=D=" + h.Path("D")};
}

TEST(LauncherE2e, NormalEndStartsTsfileOnceAndLeavesNoBatch) {
  e2e::Harness h;
  // A batch left from an earlier hand-over: the normal end removes it, so it never runs.
  h.File("C/TESSARON/T6.BAT", "@ECHO OFF\r\nECHO ran >> C:\\LOG.TXT\r\nC:\r\nCD\\TESSARON\r\n");
  h.Dir("D");
  const std::string script = h.File("script.txt", "state s.json\n");
  const int status = RunLauncher(LauncherArgs(h, Wrapper(h, false), script), h.root(),
                                 h.Path("out.txt"), h.Path("err.txt"));

  EXPECT_EQ(status, 0) << h.Read("err.txt");
  EXPECT_EQ(h.Read("starts.txt"), "start\n");
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  EXPECT_FALSE(h.Exists("C/LOG.TXT"));
  EXPECT_EQ(h.State("s.json")["homeDrive"], "C");
}

TEST(LauncherE2e, HandOverRunsTheBatchAndTsfileComesBackInTheFolderLeft) {
  e2e::Harness h;
  h.Dir("D/WORK");
  h.File("C/TESSARON/T6.BAT",
         "@ECHO OFF\r\nD:\r\nCD\\WORK\r\nECHO ran >> LOG.TXT\r\nC:\r\nCD\\TESSARON\r\n");
  h.File("C/TESSARON/TSMP.FHW", "01D:\\WORK" + std::string(73, ' '));
  // The restart is in the home directory: the script names its output by a full path.
  const std::string script = h.File("script.txt", "state " + h.Path("s.json") + "\n");
  const int status = RunLauncher(LauncherArgs(h, Wrapper(h, true), script), h.root(),
                                 h.Path("out.txt"), h.Path("err.txt"));

  EXPECT_EQ(status, 0) << h.Read("err.txt");
  EXPECT_EQ(h.Read("starts.txt"), "start\nstart\n");
  EXPECT_EQ(h.Read("D/WORK/LOG.TXT"), "ran \r\n");
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  const nlohmann::json state = h.State("s.json");
  EXPECT_EQ(state["drive"], "D:");
  EXPECT_EQ(state["path"], "D:\\WORK");
}

// The restart is in the home directory: relative options still name what they named where
// the launcher was started, so the batch runs once and tsfile comes back on the same drives.
TEST(LauncherE2e, RelativeOptionsKeepTheirMeaningAfterTheHandOver) {
  e2e::Harness h;
  h.Dir("D/WORK");
  h.File("C/TESSARON/T6.BAT",
         "@ECHO OFF\r\nD:\r\nCD\\WORK\r\nECHO ran >> LOG.TXT\r\nC:\r\nCD\\TESSARON\r\n");
  h.File("C/TESSARON/TSMP.FHW", "01D:\\WORK" + std::string(73, ' '));
  h.File("conf/tessaron.ini", "[drives]\nC = ../C\n");
  h.File("script.txt", "state " + h.Path("s.json") + "\n");
  const int status =
      RunLauncher({TS_BINARY_DIR "/tessaron", "--tsfile", Wrapper(h, true), "--headless",
                   "--script", "script.txt", "--config", "conf/tessaron.ini", "--drive=D=D"},
                  h.root(), h.Path("out.txt"), h.Path("err.txt"));

  EXPECT_EQ(status, 0) << h.Read("err.txt");
  EXPECT_EQ(h.Read("starts.txt"), "start\nstart\n");
  EXPECT_EQ(h.Read("D/WORK/LOG.TXT"), "ran \r\n");
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  EXPECT_FALSE(h.Exists("C/TESSARON/C"));
  const nlohmann::json state = h.State("s.json");
  EXPECT_EQ(state["path"], "D:\\WORK");
}

// The batch is taken away before it runs: a restart that fails (here it finds no home) stops
// the launcher with tsfile's message, and the batch, GAME.EXE say, has run once.
TEST(LauncherE2e, ARestartThatFailsStopsAfterTheBatchRanOnce) {
  e2e::Harness h;
  h.File("C/TESSARON/T6.BAT", "@ECHO OFF\r\nECHO ran >> C:\\LOG.TXT\r\nC:\r\nCD\\TESSARON\r\n");
  h.Dir("D");
  h.Dir("NOHOME");
  const std::string script = h.File("script.txt", "state s.json\n");
  const std::string starts = h.Path("starts.txt");
  const std::string wrapper =
      h.File("tsfile.sh", "#!/bin/sh\necho start >> '" + starts + "'\n[ $(wc -l < '" + starts +
                              "') -eq 1 ] && exit 0\nexec '" TS_BINARY_DIR
                              "/tsfile' --headless --script '" +
                              script + "' --drive=C=" + h.Path("NOHOME") + "\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  const int status =
      RunLauncher(LauncherArgs(h, wrapper, script), h.root(), h.Path("out.txt"), h.Path("err.txt"));

  EXPECT_EQ(status, 1) << h.Read("err.txt");
  EXPECT_EQ(h.Read("starts.txt"), "start\nstart\n");
  EXPECT_EQ(h.Read("C/LOG.TXT"), "ran \r\n");
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  const std::string err = h.Read("err.txt");
  EXPECT_NE(err.find("tsfile: no home directory"), std::string::npos) << err;
  EXPECT_NE(err.find("tessaron: tsfile did not start again after C:\\TESSARON\\T6.BAT (status 1)"),
            std::string::npos)
      << err;
}

TEST(LauncherE2e, FullMemoryDropToDosRoundTripReturnsToTheFolderLeft) {
  e2e::Harness h;
  h.File("D/WORK/A.TXT", "a");
  h.File("C/TESSARON/TSMP.FHW", "01" + std::string(80, ' '));  // full memory on
  const std::string script = h.File("script.txt", "key Alt+D\nkey Enter\n");
  // The second start gets a script that only notes where it is.
  const std::string starts = h.Path("starts.txt");
  const std::string wrapper =
      h.File("tsfile.sh", "#!/bin/sh\n[ -e '" + starts + "' ] && echo 'state " + h.Path("s.json") +
                              "' > '" + script + "'\necho start >> '" + starts +
                              "'\nexec '" TS_BINARY_DIR "/tsfile' \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  // The interactive command interpreter of the batch: notes where it runs and ends.
  const std::string shell = h.File("shell.sh", "#!/bin/sh\npwd > '" + h.Path("pwd.txt") + "'\n");
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  const char* oldShell = getenv("SHELL");
  const std::string saved = oldShell ? oldShell : "";
  setenv("SHELL", shell.c_str(), 1);
  const int status = RunLauncher(LauncherArgs(h, wrapper, script), h.Path("D/WORK"),
                                 h.Path("out.txt"), h.Path("err.txt"));
  oldShell ? setenv("SHELL", saved.c_str(), 1) : unsetenv("SHELL");

  EXPECT_EQ(status, 0) << h.Read("err.txt");
  EXPECT_EQ(h.Read("starts.txt"), "start\nstart\n");
  EXPECT_EQ(h.Read("pwd.txt"), h.Path("D/WORK") + "\n");
  EXPECT_NE(h.Read("out.txt").find("Type EXIT to return to Tessaron"), std::string::npos);
  EXPECT_FALSE(h.Exists("C/TESSARON/T6.BAT"));
  const nlohmann::json state = h.State("s.json");
  EXPECT_EQ(state["path"], "D:\\WORK");
  EXPECT_EQ(state["fullMemory"], true);
}

}  // namespace
