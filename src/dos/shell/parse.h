#pragma once
// Splitting one command line into a command name, its arguments and its redirections, the
// way the DOS command interpreter reads a line. Nothing here runs anything: a line is only
// ever data, so no character of an argument can start a second command.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Redirection {
  enum class Kind { kOutput, kAppend, kInput };
  Kind kind = Kind::kOutput;
  std::string path;  // the DOS path as written
};

struct ParsedLine {
  bool quiet = false;             // the line started with "@": not echoed in a batch file
  std::string name;               // command or program name, quotes removed; empty: blank line
  std::vector<std::string> args;  // the arguments, quotes removed
  std::string tail;               // the text after the name, redirections cut out, quotes
                                  // kept (ECHO prints it, LABEL reads it as DOS does)
  std::vector<Redirection> redirections;
  std::string error;  // a syntax error; the line must not run
};

// Parses one line. Blanks separate words; "..." keeps blanks, > < and | as text (a doubled
// "" inside quotes is one quote character); > FILE, >> FILE and < FILE redirect. A pipe is
// refused. An internal command name directly followed by \ or / or dots alone is split off,
// so that "cd\WORK", "cd.." and "echo." work as on DOS.
ParsedLine ParseCommandLine(std::string_view line);

// The word that ParseCommandLine reads back as exactly `text`, as one argument.
std::string QuoteArgument(std::string_view text);

// True for the names the interpreter runs itself (CD, COPY, ...), in any case.
bool IsInternalCommandName(std::string_view name);

// Case-insensitive comparison of ASCII names.
bool SameName(std::string_view a, std::string_view b);
std::string Upper(std::string_view text);

}  // namespace shell
