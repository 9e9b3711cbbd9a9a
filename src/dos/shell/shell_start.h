#pragma once
// How the user's own shell is started for an interactive session (COMMAND with no /C, the
// file manager's Drop to DOS). DOS users leave with EXIT in capitals, which bash, sh and zsh
// do not know: for those shells a start-up file of the program's own, in a private temporary
// folder, first reads the user's usual one and then makes "exit" in any case end the shell.
// The user's own start-up files are never written.

#include <string>
#include <vector>

namespace shell {

class ShellStart {
 public:
  // `shell`: the shell's path; `env`: the environment it would get ("NAME=value" entries).
  ShellStart(const std::string& shell, std::vector<std::string> env);
  ~ShellStart();  // removes the private folder
  ShellStart(const ShellStart&) = delete;
  ShellStart& operator=(const ShellStart&) = delete;

  std::vector<std::string> argv;  // the shell and its options
  std::vector<std::string> env;   // the environment to start it with

 private:
  std::string folder_;  // "" when none was made
  std::vector<std::string> files_;
};

}  // namespace shell
