#pragma once
// The command interpreter: runs DOS command lines and batch files on the drives of a
// dos::Dos, with the internal commands, the companion programs, .BAT files on the DOS search
// path, the [programs] table and host programs. The interpreter shares the drive table and
// the current drive and directories with whoever owns the Dos object, as DOS shares them
// between a program and the interpreter it starts.
//
// Lookup of a command name, in this order:
//   1. a drive change (D:) and the internal commands (CD, MD, RD, COPY, DEL, REN, ECHO,
//      LABEL, TYPE, DIR, PATH, REM, CALL, EXIT) and COMMAND[.COM];
//   2. the companions PKZIP, PKUNZIP, DSHOW and DHIDE (by base name, whatever the path);
//   3. NAME.BAT in the current directory, then in each directory of the search path;
//   4. the [programs] table (DOS name -> host program words, `%*` = the arguments), with
//      defaults for LIST, EDIT, LHA and ARJ; a DOS program file (.EXE, .COM) runs through the
//      entry ".EXE" / ".COM" when the user configured an emulator;
//   5. a host program of that name on the host PATH.
// Host programs get an argument vector (never a shell), the host directory of the current DOS
// directory as working directory, and DOS paths among their arguments as host paths.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/console.h"

namespace shell {

// Exit statuses of the interpreter's own failures.
constexpr int kStatusFailed = 1;      // an internal command failed
constexpr int kStatusNotFound = 127;  // "Bad command or file name"
// How deep CALL nests batch files before it refuses.
constexpr int kMaxBatchDepth = 32;

class Interpreter {
 public:
  // `env` is the environment handed to host programs ("NAME=value"); it also supplies
  // SHELL, VISUAL, EDITOR and PATH.
  Interpreter(dos::Dos& dos, const dos::Config& config, Console& console,
              std::vector<std::string> env);

  dos::Dos& dos;
  Console& console;
  std::vector<std::string> env;
  // [programs]: DOS name (upper case) -> program words; the defaults are filled in at
  // construction, entries of the configuration replace them.
  std::vector<std::pair<std::string, std::string>> programs;
  std::string searchPath;  // the DOS search path for .BAT files ("C:\TESSARON;C:\")

  bool echo = true;            // batch echo
  int lastStatus = 0;          // exit status of the last command or program
  bool exitRequested = false;  // EXIT was run
  // Internal state of batch runs.
  int batchDepth = 0;
  std::string chainTo;   // a batch file started another without CALL: it takes the place
  bool calling = false;  // the command runs under CALL
};

// Runs one command line; returns its exit status (also kept in lastStatus).
int RunCommandLine(Interpreter& in, std::string_view line);

// Runs a batch file given by its DOS path; returns the status of its last command. A
// missing file prints "Batch file missing".
int RunBatch(Interpreter& in, std::string_view dosPath);

// Reads a batch file whole, up to a Ctrl-Z; false when it cannot be opened or read.
bool ReadBatchText(dos::Dos& dos, std::string_view dosPath, std::string& text);

// Runs the lines of a batch file already read (a batch file it starts is read as RunBatch
// reads it); returns the status of its last command.
int RunBatchText(Interpreter& in, std::string text);

// The DOS prompt ("C:\WORK>") read from the console until EXIT or the end of input.
int RunPrompt(Interpreter& in);

// The user's own interactive shell ($SHELL, else /bin/sh) in the current directory; it returns
// when the user leaves it (EXIT).
int RunInteractiveShell(Interpreter& in);

// "C:\WORK>" for the current drive and directory.
std::string Prompt(Interpreter& in);

// One command with its arguments as they are, without parsing a line: the safe way to hand a
// name or typed text to a command. Output goes to the console.
int RunCommand(Interpreter& in, std::string_view name, const std::vector<std::string>& args);

}  // namespace shell
