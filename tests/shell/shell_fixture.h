/*
 * Lets a test place host files, run command lines on them and compare the console text or the
 * files left behind. SetUp prepares the folders, config_ and env_; the first call that needs the
 * interpreter builds it and the DOS layer from them. A test that changes the configuration later
 * resets in_, and the next call builds both anew.
 */
#pragma once
// Temporary drives C: and D: under a fresh mkdtemp folder, a DOS layer on them and an
// interpreter whose console output is captured.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/console.h"
#include "dos/shell/interpreter.h"

namespace shell::testing {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/shell_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    fs::create_directories(base_ / "C" / "TESSARON");
    fs::create_directories(base_ / "C" / "WORK");
    fs::create_directories(base_ / "D" / "WORK");
    config_.drives['C'] = (base_ / "C").string();
    config_.drives['D'] = (base_ / "D").string();
    // Neither floppy gets a folder, so A: is a known drive without a disk.
    config_.floppyCount = 2;
    config_.path = (base_ / "tessaron.ini").string();
    ASSERT_EQ(dos::WriteConfig(config_.path, config_), "");
    // PATH stays first because tests replace it as env_[0]. With pwd as SHELL, starting the user's
    // shell just prints its directory.
    env_ = {"PATH=/usr/bin:/bin", "SHELL=/bin/pwd", "HOME=" + base_.string(), "LC_ALL=C"};
  }

  void TearDown() override {
    // The interpreter was built on *dos_, so it goes first.
    in_.reset();
    dos_.reset();
    std::error_code ec;
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }

  // The interpreter, built on first use so that a test can change the configuration first.
  Interpreter& In() {
    if (!in_) {
      dos_ = std::make_unique<dos::Dos>(config_);
      in_ = std::make_unique<Interpreter>(*dos_, config_, console_, env_);
    }
    return *in_;
  }
  dos::Dos& Dos() { return In().dos; }

  int Run(const std::string& line) { return RunCommandLine(In(), line); }
  // Runs a line and returns what it printed.
  std::string Output(const std::string& line) {
    // Run alone lets text pile up; clearing here limits the result to this line.
    console_.output.clear();
    Run(line);
    return console_.output;
  }
  std::string Location() { return Prompt(In()); }

  fs::path Host(const std::string& rel) const { return base_ / rel; }
  void WriteHost(const std::string& rel, const std::string& content) {
    fs::create_directories(Host(rel).parent_path());
    std::ofstream(Host(rel), std::ios::binary) << content;
  }
  std::string ReadHost(const std::string& rel) const { return ReadFile(Host(rel)); }
  static std::string ReadFile(const fs::path& p) {
    // A missing file reads as an empty string, so use Exists to tell it from an empty one.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& rel) const { return fs::exists(Host(rel)); }

  // Runs a host tool (argument vector, no shell) and returns its exit status and output.
 public:
  // Stdout and stderr share one pipe. The result is -1 if the pipe fails or a signal ends the
  // tool, 126 if cwd cannot be entered and 127 if the tool cannot be started.
  static int Tool(const std::vector<std::string>& argv, std::string* out = nullptr,
                  const fs::path& cwd = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      // execvp finds the end of the arguments by this null pointer.
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // The pipe is read to its end before waitpid; a tool that filled it would otherwise block
    // while the parent waited for its exit.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 protected:
  fs::path base_;
  dos::Config config_;
  std::vector<std::string> env_;
  StringConsole console_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<Interpreter> in_;
};

}  // namespace shell::testing
