#include "app/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/startup.h"
#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/host_program.h"
#include "dos/shell/interpreter.h"
#include "external/run_program.h"
#include "platform/machine.h"
#include "platform/text_console.h"
#include "platform/window.h"

namespace app {
namespace {

constexpr int kTsfileUsageError = 2;  // tsfile's status for a bad command line or configuration
constexpr int kSignalBase = 128;      // a program ended by signal N gives 128 + N

// tsfile's own terminal: its standard input and output are the launcher's, and so is its
// standard error (RunHostProgram gives a program the console's descriptor as standard error).
class TsfileTerminal : public shell::Console {
 public:
  void Write(std::string_view text) override { (void)!::write(2, text.data(), text.size()); }
  bool ReadLine(std::string&) override { return false; }
  int InputFd() const override { return 0; }
  int OutputFd() const override { return 2; }
};

std::string CurrentHostDir() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? "/" : cwd.string();
}

// Runs tsfile once from `workingDir`; its exit status, or -1 when it could not be started.
int StartTsfile(const LauncherOptions& options, const std::string& workingDir, std::ostream& err) {
  shell::HostCommand command;
  command.argv.push_back(options.tsfile);
  command.argv.insert(command.argv.end(), options.args.begin(), options.args.end());
  command.workingDir = workingDir;
  command.env = options.env;
  TsfileTerminal terminal;
  std::string error;
  const int status = shell::RunHostProgram(command, terminal, 0, 1, error);
  if (status < 0) err << "tessaron: cannot start " << options.tsfile << ": " << error << "\n";
  return status;
}

// The drive table tsfile ran on, from the same options. Never a first run: that is tsfile's
// to make, and a tsfile that made none (it only showed its help, say) left no hand-over.
std::optional<dos::Config> DrivesOf(const LauncherOptions& options, std::ostream& err) {
  std::vector<const char*> argv = {"tsfile"};
  for (const std::string& arg : options.args) argv.push_back(arg.c_str());
  std::ostringstream ignored;
  int status = 0;
  const std::optional<CommandLine> line =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), ignored, ignored, status);
  if (!line) return std::nullopt;
  const std::string file = line->configPath.empty() ? dos::DefaultConfigPath() : line->configPath;
  std::error_code ec;
  if (line->drives.empty() && !std::filesystem::exists(file, ec)) return std::nullopt;
  try {
    return ResolveConfig(*line, false);
  } catch (const dos::ConfigError& e) {
    err << "tessaron: " << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return std::nullopt;
  }
}

// The batch in a text console of a window of its own, as the file manager runs its outside
// programs; false when no window can be opened.
bool RunHandOverInWindow(dos::Dos& dos, const dos::Config& config, const std::string& batch,
                         const std::string& text, const std::vector<std::string>& env) {
  // Without a desktop to show it on, a window would wait for keys that never come.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  std::unique_ptr<platform::Backend> window;
  try {
    platform::WindowOptions options;
    options.noSound = true;
    options.title = "Tessaron - " + batch;
    window = platform::OpenWindow(options);
  } catch (const platform::WindowError&) {
    return false;
  }
  platform::Machine machine(std::move(window));
  machine.display.SetMode(platform::kModeText);
  platform::TextConsole console(machine);
  const platform::ConsoleRun run = console.Run([&]() {
    shell::StdioConsole terminal;
    shell::Interpreter interpreter(dos, config, terminal, platform::ConsoleEnvironment(env));
    return shell::RunBatchText(interpreter, text);
  });
  // What the batch showed stays up until a key, unless the user was at work in it.
  if (!run.hungUp && !run.keysTyped) {
    console.Show(std::string(console.AtLineStart() ? "" : "\r\n") +
                 std::string(external::kPressAnyKey));
    console.WaitKey();
  }
  return true;
}

void RunHandOver(dos::Dos& dos, const dos::Config& config, const std::string& homeDir,
                 const std::string& batch, const std::string& text, shell::Console& console,
                 const std::vector<std::string>& env, bool window) {
  dos.SetLocation(homeDir);
  if (window && RunHandOverInWindow(dos, config, batch, text, env)) return;
  shell::Interpreter interpreter(dos, config, console, env);
  // Ctrl-C belongs to what the batch runs: a launcher killed half-way would never
  // start the file manager again.
  shell::IgnoreInterrupts quiet;
  shell::RunBatchText(interpreter, text);
}

// Reads T6.BAT and removes it before a line of it runs: whatever happens next (a restart
// that fails before it reaches its own end, a launcher killed during the batch), the same
// batch never runs twice. False, said on `err`, when it cannot be read or removed.
bool TakeBatch(dos::Dos& dos, const std::string& batch, std::string& text, std::ostream& err) {
  if (!shell::ReadBatchText(dos, batch, text)) {
    err << "tessaron: cannot read " << batch << "; it was not run\n";
    return false;
  }
  if (const int error = dos.DeleteFile(batch); error != 0) {
    err << "tessaron: cannot remove " << batch << " (DOS error " << error
        << "); it was not run, so that it cannot run twice\n";
    return false;
  }
  return true;
}

}  // namespace

bool RunsHeadless(const LauncherOptions& options) {
  for (const std::string& arg : options.args)
    if (arg == "--headless") return true;
  return false;
}

std::optional<LauncherOptions> ParseLauncherArgs(int argc, const char* const* argv,
                                                 std::string& error) {
  LauncherOptions options;
  const std::string_view flag = "--tsfile";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == flag) {
      if (i + 1 >= argc) {
        error = "--tsfile needs the path of the file manager";
        return std::nullopt;
      }
      options.tsfile = argv[++i];
    } else if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
      options.tsfile = arg.substr(flag.size() + 1);
    } else if (arg == "--version") {
      options.showVersion = true;
    } else if (arg.starts_with("--open=")) {
      options.startDir = arg.substr(std::string_view("--open=").size());
    } else {
      options.args.emplace_back(arg);
    }
  }
  std::error_code ec;
  if (options.tsfile.empty()) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    options.tsfile = (ec ? std::filesystem::path("tsfile") : self.parent_path() / "tsfile");
  }
  // tsfile starts again in its home directory: a relative path must not change meaning.
  const std::filesystem::path absolute = std::filesystem::absolute(options.tsfile, ec);
  if (!ec) options.tsfile = absolute.string();
  if (!options.startDir.empty()) {
    const std::filesystem::path dir = std::filesystem::absolute(options.startDir, ec);
    if (!ec) options.startDir = dir.string();
  }
  options.args = WithAbsolutePaths(std::move(options.args));
  return options;
}

int RunLauncher(const LauncherOptions& options, shell::Console& console, std::ostream& err) {
  // The first start is where we were started, or in the folder we were asked to open (a
  // folder that is not there is reported, and the start is where it would have been).
  std::string workingDir = CurrentHostDir();
  std::error_code ec;
  if (!options.startDir.empty() && std::filesystem::is_directory(options.startDir, ec))
    workingDir = options.startDir;
  else if (!options.startDir.empty())
    err << "tessaron: " << options.startDir << ": no such folder\n";
  std::string ranBatch;  // the batch the coming start follows, "" for the first start
  for (;;) {
    const int status = StartTsfile(options, workingDir, err);
    if (status < 0) return kLauncherNoTsfile;
    // Only a hand-over, which ends with status 0, leaves a batch to run.
    if (status != 0) {
      if (!ranBatch.empty())
        err << "tessaron: tsfile did not start again after " << ranBatch << " (status " << status
            << "); stopped\n";
      return status;
    }

    std::optional<dos::Config> config = DrivesOf(options, err);
    if (!config) return status;
    dos::Dos dos(*config);
    const std::optional<char> home = FindHomeDrive(dos);
    if (!home) return status;
    const std::string homeDir = std::string(1, *home) + ":\\TESSARON";
    const std::string batch = homeDir + "\\T6.BAT";
    if (!dos.FileExists(batch)) return status;

    std::string text;
    if (!TakeBatch(dos, batch, text, err)) return kLauncherBatchKept;
    RunHandOver(dos, *config, homeDir, batch, text, console, options.env, options.consoleWindow);
    ranBatch = batch;
    workingDir = dos.Resolve(homeDir).hostPath;
  }
}

}  // namespace app
