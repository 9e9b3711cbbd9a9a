#pragma once
// Outside programs: one command line through the command interpreter while the file manager
// waits. The interpreter works on the program's drives, as DOS shares them with the
// COMMAND.COM it starts. A program that needs the screen gets the text console: the graphics
// screen is saved, the text mode set, and afterwards the graphics screen is put back exactly.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/interpreter.h"
#include "platform/text_console.h"
#include "ui/graphics.h"
#include "ui/ui.h"

namespace external {

// What a run needs: the screen it hands over and takes back, the drives, and the
// configuration (the [programs] table, the DOS search path).
struct ProgramHost {
  ui::Ui& ui;
  dos::Dos& dos;
  const dos::Config& config;
};

// Runs one command line with the screen handed over and taken back; returns the
// interpreter's exit status. The line is recorded in the machine's journal. A program that
// ends without having been given a key (a listing, a failure to start) leaves its screen up
// until a key is pressed.
int RunProgram(const ProgramHost& host, std::string_view commandLine);

// Runs one command line through the interpreter without handing over the screen: for the
// companions whose output nobody reads (or that write it into a file of their own). The
// output goes into *output when given, else nowhere. The line is recorded in the journal.
int RunQuietly(const ProgramHost& host, std::string_view commandLine,
               std::string* output = nullptr);

// The graphics screen handed over to the text mode for the lifetime of the object: the
// pointer hidden, page 0 saved (`SaveScreen`), the text mode set; at the end the graphics
// mode set again with the 8x8 font and the screen restored (`RestoreScreen`).
class ScreenHandOver {
 public:
  explicit ScreenHandOver(ui::Ui& ui);
  ~ScreenHandOver();
  ScreenHandOver(const ScreenHandOver&) = delete;
  ScreenHandOver& operator=(const ScreenHandOver&) = delete;

 private:
  ui::Ui& ui_;
  ui::ScreenBuffer a_, b_;
  std::vector<uint8_t> backPage_;  // page 1, which the mode switch would clear
  int drawPage_ = 0;
};

// How a console run looks and ends.
struct ConsoleOptions {
  uint8_t attribute = 0x07;      // colours of text that asks for none
  std::string intro;             // shown before the interpreter starts (terminal text)
  bool pauseUnlessTyped = true;  // "Press any key" after a run that was given no key
};

// Runs `work` with an interpreter on the text console (the display must be in the text mode:
// see ScreenHandOver). `what` says what runs, for the state JSON. Returns work's status.
int RunInConsole(const ProgramHost& host, std::string_view what,
                 const std::function<int(shell::Interpreter&)>& work,
                 const ConsoleOptions& options = {});

// The line shown when a program leaves its screen up.
inline constexpr std::string_view kPressAnyKey = "Press any key to return to Tessaron";

// Runs one command with its arguments as they stand, without the interpreter reading a
// line: no argument can redirect, pipe or start another command. Quiet as RunQuietly; the
// journal records the command as a line with each argument quoted where it needs it.
int RunArgumentsQuietly(const ProgramHost& host, std::string_view name,
                        const std::vector<std::string>& args, std::string* output = nullptr);

}  // namespace external
