/*
 * Runs outside commands through the shell interpreter, either on the text console or with the
 * output collected in a string. RunProgram takes the first way: it holds a ScreenHandOver while
 * RunInConsole works, so the graphics screen returns only after the program and the key wait are
 * over. The quiet runs leave the display alone. RunProgram and the quiet runs enter their command
 * in the journal before starting it; RunInConsole does not, so a direct caller has to see to that
 * itself.
 */
#include "external/run_program.h"

#include <cstring>

#include "dos/shell/console.h"
#include "platform/process_environment.h"
#include "ui/mouse.h"

namespace external {

// The order matters: the pointer is hidden before the screen is saved, and both the draw page and
// page 1 are recorded before the mode changes.
ScreenHandOver::ScreenHandOver(ui::Ui& ui) : ui_(ui) {
  platform::Display& d = ui.machine.display;
  ui::MouseHide(ui);
  ui::SaveScreen(ui, a_, b_);
  drawPage_ = ui::DrawPageIndex(ui);
  const size_t n = static_cast<size_t>(d.Width()) * d.Height();
  backPage_.assign(d.Page(1), d.Page(1) + n);
  d.SetMode(platform::kModeText);
}

ScreenHandOver::~ScreenHandOver() {
  platform::Display& d = ui_.machine.display;
  ui::SetScreenMode(ui_, drawPage_, 0);
  ui::SelectFont8x8(ui_);
  // The copy back happens only if the page has the size it had when saved, so memcpy cannot run
  // past either buffer.
  if (backPage_.size() == static_cast<size_t>(d.Width()) * d.Height())
    std::memcpy(d.Page(1), backPage_.data(), backPage_.size());
  ui::RestoreScreen(ui_, a_, b_);
  ui_.machine.Present();
}

int RunInConsole(const ProgramHost& host, std::string_view what,
                 const std::function<int(shell::Interpreter&)>& work,
                 const ConsoleOptions& options) {
  platform::Machine& machine = host.ui.machine;
  platform::TextConsole console(machine, options.attribute);
  if (!options.intro.empty()) console.Show(options.intro);
  machine.consoleProgram = std::string(what);
  const platform::ConsoleRun run = console.Run([&]() {
    shell::StdioConsole terminal;
    shell::Interpreter in(host.dos, host.config, terminal,
                          platform::ConsoleEnvironment(platform::ProcessEnvironment()));
    return work(in);
  });
  if (run.startFailed)
    console.Show(std::string("Cannot start ") + std::string(what) + ": " + std::strerror(errno) +
                 "\r\n");
  // A failed start waits for a key even when pauseUnlessTyped is off, so its message can be read;
  // after a hang-up there is no wait at all.
  if (!run.hungUp && (run.startFailed || (options.pauseUnlessTyped && !run.keysTyped))) {
    console.Show((console.AtLineStart() ? "\x1b[0m" : "\r\n\x1b[0m") + std::string(kPressAnyKey));
    console.WaitKey();
  }
  machine.consoleProgram.clear();
  // The program may have changed anything on the drives.
  host.dos.InvalidateCache();
  return run.status;
}

int RunQuietly(const ProgramHost& host, std::string_view commandLine, std::string* output) {
  host.ui.machine.journal.commands.emplace_back(commandLine);
  shell::StringConsole console;
  shell::Interpreter in(host.dos, host.config, console, platform::ProcessEnvironment());
  const int status = shell::RunCommandLine(in, commandLine);
  if (output) *output = std::move(console.output);
  return status;
}

// An argument as the interpreter would read it back as one word.
static std::string Quoted(const std::string& arg) {
  // Words without blanks, quotes or redirection signs pass unchanged. An empty argument becomes ""
  // so that it stays visible, and inner quotes are doubled: a"b becomes "a""b".
  if (!arg.empty() && arg.find_first_of(" \t\"<>|") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

int RunArgumentsQuietly(const ProgramHost& host, std::string_view name,
                        const std::vector<std::string>& args, std::string* output) {
  std::string line(name);
  // This line serves the journal only; RunCommand below gets the name and the unquoted arguments.
  for (const std::string& a : args) line += " " + Quoted(a);
  host.ui.machine.journal.commands.push_back(line);
  shell::StringConsole console;
  shell::Interpreter in(host.dos, host.config, console, platform::ProcessEnvironment());
  const int status = shell::RunCommand(in, name, args);
  if (output) *output = std::move(console.output);
  return status;
}

int RunProgram(const ProgramHost& host, std::string_view commandLine) {
  host.ui.machine.journal.commands.emplace_back(commandLine);
  // Declared before the run so that its destructor restores the screen on every way out,
  // exceptions that are caught further up included.
  ScreenHandOver handOver(host.ui);
  const std::string line(commandLine);
  return RunInConsole(host, line,
                      [&line](shell::Interpreter& in) { return shell::RunCommandLine(in, line); });
}

}  // namespace external
