// tessaron: the launcher of the file manager (built as the binary "tessaron").
//
//   tessaron [--tsfile PATH] [tsfile's options and arguments]
//
// Starts tsfile with all the other arguments; after a full-memory hand-over runs the batch
// file it left and starts it again. The exit status is tsfile's.

#include <iostream>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "dos/shell/console.h"
#include "platform/process_environment.h"
#include "platform/program_version.h"

int main(int argc, char** argv) {
  std::string error;
  std::optional<app::LauncherOptions> options = app::ParseLauncherArgs(argc, argv, error);
  if (!options) {
    std::cerr << "tessaron: " << error << "\n";
    return 2;
  }
  if (options->showVersion) {
    std::cout << platform::VersionLine("tessaron") << "\n";
    return 0;
  }
  options->env = platform::ProcessEnvironment();
  options->consoleWindow = !app::RunsHeadless(*options);
  shell::StdioConsole console;
  return app::RunLauncher(*options, console, std::cerr);
}
