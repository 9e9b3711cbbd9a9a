#pragma once
// Starting a host program: fork and execve with an argument vector, never through a shell,
// so that no character of an argument is ever read as shell syntax.

#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/shell/console.h"

namespace shell {

struct HostCommand {
  std::vector<std::string> argv;  // argv[0]: the program's path
  std::string workingDir;         // host directory the program starts in
  std::vector<std::string> env;   // "NAME=value" entries
};

// Ignores SIGINT and SIGQUIT for its lifetime: while a program runs in the foreground,
// Ctrl-C is that program's business, not its parent's.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts();
  ~IgnoreInterrupts();
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// The value of NAME in an environment list; "" when unset.
std::string EnvValue(const std::vector<std::string>& env, std::string_view name);

// The executable file `name` on the PATH of `env` (the default path when PATH is unset).
// A name holding "/" is taken as a path of its own. "" when nothing executable is found.
std::string FindOnHostPath(std::string_view name, const std::vector<std::string>& env);

// Runs the command and waits for it. `inFd` / `outFd` are the program's standard input and
// output when >= 0 (redirections); otherwise the console's descriptors, or /dev/null for
// input and a pipe copied into Console::Write for output when the console has none. Standard
// error goes to the console. Returns the exit status (128 + signal number for a program
// ended by a signal), or -1 when the program could not be started, with `error` set.
int RunHostProgram(const HostCommand& command, Console& console, int inFd, int outFd,
                   std::string& error);

}  // namespace shell
