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

// What tells a T6.BAT that tsfile wrote anew from one it never touched: a hand-over deletes
// and writes the file, so even the same lines come with a new modification time. After a run
// the launcher stamps the file with a time no write can give it (see MarkAsRun), so that a
// rewrite shows even within the clock's granularity.
struct BatchPrint {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  std::string content;
  bool operator==(const BatchPrint&) const = default;
};

int64_t Nanoseconds(const timespec& t) {
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

std::optional<BatchPrint> PrintOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  BatchPrint print{
      st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim), ""};
  std::ifstream in(hostPath, std::ios::binary);
  print.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return print;
}

// 1980-01-01 00:00:00 UTC, the first DOS date: the modification time of a T6.BAT that has run.
constexpr time_t kRunStamp = 315532800;

void MarkAsRun(const std::string& hostPath) {
  const timespec times[2] = {{kRunStamp, 0}, {kRunStamp, 0}};
  ::utimensat(AT_FDCWD, hostPath.c_str(), times, 0);  // without it, the times as they are
}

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
                         const std::vector<std::string>& env) {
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
    return shell::RunBatch(interpreter, batch);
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
                 const std::string& batch, shell::Console& console,
                 const std::vector<std::string>& env, bool window) {
  dos.SetLocation(homeDir);
  if (window && RunHandOverInWindow(dos, config, batch, env)) return;
  shell::Interpreter interpreter(dos, config, console, env);
  // Ctrl-C belongs to what the batch runs: a launcher killed half-way would never
  // start the file manager again.
  shell::IgnoreInterrupts quiet;
  shell::RunBatch(interpreter, batch);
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
  std::optional<BatchPrint> afterBatch;  // T6.BAT as its last run left it
  int untouched = 0;
  for (;;) {
    const int status = StartTsfile(options, workingDir, err);
    if (status < 0) return kLauncherNoTsfile;
    if (status == kTsfileUsageError || status > kSignalBase) return status;

    std::optional<dos::Config> config = DrivesOf(options, err);
    if (!config) return status;
    dos::Dos dos(*config);
    const std::optional<char> home = FindHomeDrive(dos);
    if (!home) return status;
    const std::string homeDir = std::string(1, *home) + ":\\TESSARON";
    const std::string batch = homeDir + "\\T6.BAT";
    if (!dos.FileExists(batch)) return status;

    const std::string hostBatch = dos.Resolve(batch).hostPath;
    untouched = afterBatch && PrintOf(hostBatch) == afterBatch ? untouched + 1 : 0;
    if (untouched >= options.repeatLimit) {
      err << "tessaron: tsfile left " << batch << " untouched " << untouched
          << " times in a row; stopped rather than run it again\n";
      return kLauncherLooping;
    }
    RunHandOver(dos, *config, homeDir, batch, console, options.env, options.consoleWindow);
    MarkAsRun(hostBatch);
    afterBatch = PrintOf(hostBatch);
    workingDir = dos.Resolve(homeDir).hostPath;
  }
}

}  // namespace app
