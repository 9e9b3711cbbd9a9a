#include "app/tsfile_main.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "app/command_line.h"
#include "app/first_run.h"
#include "app/startup.h"
#include "app/window_icon.h"
#include "dos/config.h"
#include "dos/dos.h"
#include "external/gif_viewer.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"
#include "platform/kept_until_exit.h"
#include "platform/machine.h"
#include "platform/window.h"
#include "ui/ui.h"

namespace app {
namespace {

// Exit status of a command line, script or configuration that is wrong.
constexpr int kUsageError = 2;

std::string WorkingDirectory() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? "" : cwd.string();
}

std::unique_ptr<platform::Backend> MakeWindow(const CommandLine& line) {
  platform::WindowOptions options;
  options.noSound = line.noSound;
  options.diagnostics = &std::cerr;
  options.icon = WindowIcon();
  options.fm = ui::SoundDeviceForTail(line.commandTail) == ui::SoundDevice::kFm;
  return platform::OpenWindow(options);
}

std::unique_ptr<platform::Backend> MakeHeadless(const CommandLine& line) {
  return std::make_unique<platform::HeadlessBackend>(line.scriptPath.empty()
                                                         ? std::vector<platform::ScriptCommand>{}
                                                         : platform::LoadScript(line.scriptPath));
}

int RunProgram(const CommandLine& line, std::unique_ptr<platform::Backend> backend,
               const dos::Config& config) {
  platform::Machine machine(std::move(backend));
  machine.soundEnabled = !line.noSound;
  dos::Dos dos(config);
  App app(machine, dos);
  app.config = config;
  app.ui.saverIdleMs = static_cast<int64_t>(config.saverMinutes) * 60000;  // 0: no saver
  machine.display.displayCombination =
      config.vga ? external::kVgaColourDisplay : external::kEgaColourDisplay;
  machine.stateProvider = [&app] { return app.State(); };
  StartupOptions options;
  options.commandTail = line.commandTail;
  options.hostCwd = WorkingDirectory();
  const int status = Run(app, options);
  // After a search over a whole drive the list holds an entry per file found and the DOS
  // layer what it learnt of every folder: all of it is left to the end of the process.
  platform::KeepUntilExit(std::move(app.list.table.names));
  dos.EndOfRun();
  return status;
}

}  // namespace

dos::Config ResolveConfig(const CommandLine& line, bool layOutFirstRun) {
  const std::string path = line.configPath.empty() ? dos::DefaultConfigPath() : line.configPath;
  std::error_code ec;
  dos::Config config;
  if (std::filesystem::exists(path, ec))
    config = dos::LoadConfig(path);
  else if (line.drives.empty() && layOutFirstRun)
    config = FirstRun(DefaultFirstRunPaths(path, FindDataDir()));
  for (const std::string& value : line.drives) dos::ApplyDriveOption(config, value);
  const std::string problem = dos::CheckDrives(config);
  if (!problem.empty()) throw dos::ConfigError(problem);
  return config;
}

int TsfileMain(int argc, char** argv) {
  int status = 0;
  const std::optional<CommandLine> line =
      ParseCommandLine(argc, argv, std::cout, std::cerr, status);
  if (!line) return status;
  try {
    // The script is read first: a line that does not parse stops the run before anything
    // happens, the first run's layout included.
    std::unique_ptr<platform::Backend> backend = line->headless ? MakeHeadless(*line) : nullptr;
    // Without a display the run ends at once, before the first run lays out its drive.
    if (!backend) platform::CheckWindowDisplay();
    const dos::Config config = ResolveConfig(*line);
    if (const std::string missing = MissingHomeMessage(config); !missing.empty()) {
      std::cerr << missing;
      return 1;
    }
    if (!backend) backend = MakeWindow(*line);
    return RunProgram(*line, std::move(backend), config);
  } catch (const platform::ScriptError& e) {
    std::cerr << e.what() << "\n";
    return kUsageError;
  } catch (const dos::ConfigError& e) {
    std::cerr << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return kUsageError;
  } catch (const platform::OutputError& e) {
    std::cerr << "tsfile: " << e.what() << "\n";
    return kUsageError;
  } catch (const std::exception& e) {
    std::cerr << "tsfile: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace app
