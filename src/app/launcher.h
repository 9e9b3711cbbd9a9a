#pragma once
// The launcher: starts tsfile, and after a full-memory hand-over (tsfile ended and left T6.BAT
// in its home directory) runs T6.BAT through the command interpreter from the home directory,
// then starts tsfile again there. It stops when tsfile ends without leaving T6.BAT.
//
//   tessaron [--tsfile PATH] [tsfile's options and arguments]

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dos/shell/console.h"

namespace app {

// Exit statuses of the launcher's own failures.
constexpr int kLauncherBatchKept = 1;   // T6.BAT could not be read or removed, so not run
constexpr int kLauncherNoTsfile = 127;  // tsfile could not be started

struct LauncherOptions {
  std::string tsfile;             // the file manager's executable
  std::vector<std::string> args;  // handed to every start of tsfile
  std::vector<std::string> env;   // the environment of tsfile and of the batch's programs
  // The batch runs in the text console of a window of its own (else on `console`).
  bool consoleWindow = false;
  bool showVersion = false;  // --version: the launcher's version, nothing started
  // --open=DIR: the host folder of the first start ("" = where the launcher was started). The
  // desktop's entry passes the folder the user opened with it, or nothing.
  std::string startDir;
};

// Whether tsfile's arguments make it run headless (then so does the batch).
bool RunsHeadless(const LauncherOptions& options);

// Splits the launcher's own --tsfile PATH (or --tsfile=PATH) off its arguments; everything
// else is tsfile's, in order, except --version (the launcher's own version) and --open=DIR;
// the relative paths of tsfile's --drive, --config and --script are made absolute. Without
// --tsfile, tsfile is looked for beside the launcher's own executable. Returns nothing, with
// `error` set, when --tsfile has no value.
std::optional<LauncherOptions> ParseLauncherArgs(int argc, const char* const* argv,
                                                 std::string& error);

// Runs tsfile and the hand-overs until tsfile ends without leaving T6.BAT; returns tsfile's
// last exit status. T6.BAT is read and removed before it runs, so each batch runs at most
// once. Any status but 0 (a failure, a bad command line, a tsfile ended by a signal: 128 + its
// number) ends the launcher at once, T6.BAT or not; after a batch it says that the restart
// failed. The batch runs in
// the text console of a window of its own with consoleWindow (unless no window can be
// opened); otherwise it talks to `console`. The launcher's messages go to `err`.
int RunLauncher(const LauncherOptions& options, shell::Console& console, std::ostream& err);

}  // namespace app
