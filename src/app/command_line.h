#pragma once
// The command line of tsfile:
//   tsfile [--drive X=DIR ...] [--config FILE] [--headless] [--script FILE] [--no-sound] [A]

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dos/config.h"

namespace app {

struct CommandLine {
  std::vector<std::string> drives;  // "X=DIR" values, in order
  std::string configPath;           // "" = the default configuration file
  bool headless = false;
  std::string scriptPath;
  bool noSound = false;
  std::string commandTail;  // the positional arguments joined by blanks ("A" = FM sound)
};

// Parses the arguments. On --help the usage (on --version the version) goes to `out` and the result
// is empty with exitStatus 0; on a bad command line the message goes to `err` and exitStatus is 2.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, int& exitStatus);

// tsfile's arguments with the relative paths of --drive, --config and --script made absolute
// from the current directory, for a tsfile started in another directory.
std::vector<std::string> WithAbsolutePaths(std::vector<std::string> args);

// The drive table of a command line: the configuration file (the named one, else the
// default), or on a first run the layout of drive C: made by FirstRun when `layOutFirstRun`,
// then the --drive options over it. Without a file and without the first run only the
// --drive options count. Throws dos::ConfigError for a bad file or drive table.
dos::Config ResolveConfig(const CommandLine& line, bool layOutFirstRun = true);

}  // namespace app
