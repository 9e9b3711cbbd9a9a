#include "external/run_program.h"

#include <vector>

#include "dos/shell/console.h"
#include "dos/shell/interpreter.h"

extern char** environ;

namespace external {
namespace {

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

}  // namespace

int RunQuietly(const ProgramHost& host, std::string_view commandLine, std::string* output) {
  host.ui.machine.journal.commands.emplace_back(commandLine);
  shell::StringConsole console;
  shell::Interpreter in(host.dos, host.config, console, Environment());
  const int status = shell::RunCommandLine(in, commandLine);
  if (output) *output = std::move(console.output);
  return status;
}

int RunProgram(const ProgramHost& host, std::string_view commandLine) {
  // Until the text console exists the program's output is not shown.
  return RunQuietly(host, commandLine);
}

}  // namespace external
