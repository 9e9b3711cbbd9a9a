#pragma once
// Outside programs: one command line through the command interpreter while the file manager
// waits. The interpreter shares the drive table and the current directories with the program,
// as DOS shares them with the COMMAND.COM it starts.

#include <string>
#include <string_view>

#include "dos/config.h"
#include "dos/dos.h"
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
// interpreter's exit status. The line is recorded in the machine's journal.
int RunProgram(const ProgramHost& host, std::string_view commandLine);

// Runs one command line through the interpreter without handing over the screen: for the
// companions whose output nobody reads (or that write it into a file of their own). The
// output goes into *output when given, else nowhere. The line is recorded in the journal.
int RunQuietly(const ProgramHost& host, std::string_view commandLine,
               std::string* output = nullptr);

}  // namespace external
