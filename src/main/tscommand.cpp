// tscommand: the command interpreter on the file manager's drives.
//
//   tscommand [--drive X=DIR ...] [--config FILE] [--cwd X:\DIR] (/C LINE | BATCHFILE)
//
// With /C it runs one command line, with BATCHFILE (a DOS path) a batch file, with neither a
// prompt until EXIT. The exit status is that of the last command.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/shell/console.h"
#include "dos/shell/interpreter.h"
#include "platform/process_environment.h"
#include "platform/program_version.h"

namespace {

constexpr int kBadUsage = 2;

// The configuration: the named file, else the default one when it exists, else none; then
// the --drive overrides.
bool LoadSettings(const std::string& configPath, const std::vector<std::string>& drives,
                  dos::Config& config) {
  try {
    std::string path = configPath.empty() ? dos::DefaultConfigPath() : configPath;
    std::error_code ec;
    const bool present = std::filesystem::exists(path, ec);
    // A default file that cannot even be looked at (a folder on its way without the right to
    // search it) is told, not taken for a missing one.
    if (ec && ec != std::errc::no_such_file_or_directory)
      throw dos::ConfigError("cannot read " + path + ": " + ec.message());
    if (!configPath.empty() || present) config = dos::LoadConfig(path);
    for (const std::string& d : drives) dos::ApplyDriveOption(config, d);
    std::string problem = dos::CheckDrives(config);
    if (!problem.empty()) throw dos::ConfigError(problem);
  } catch (const dos::ConfigError& e) {
    std::fprintf(stderr, "tscommand: %s\n", e.what());
    return false;
  }
  return true;
}

std::string Join(const std::vector<std::string>& words, size_t from) {
  std::string out;
  for (size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The command interpreter on the file manager's drives", "tscommand"};
  std::vector<std::string> drives;
  std::string configPath, cwd;
  app.add_option("--drive", drives, "maps drive letter X to the host folder DIR")
      ->type_name("X=DIR")
      ->allow_extra_args(false);  // one folder per --drive: what follows is the command
  app.add_option("--config", configPath, "the configuration file")->type_name("FILE");
  app.add_option("--cwd", cwd, "the current drive and directory")->type_name("X:\\DIR");
  app.set_version_flag("--version", platform::VersionLine("tscommand"),
                       "Print the version and end");
  app.prefix_command();  // everything from "/C" or the batch file on is ours
  app.footer(
      "  /C LINE     runs one command line\n  BATCHFILE   runs a batch file (a DOS path)\n"
      "  (neither)   a prompt until EXIT");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kBadUsage;
  }
  std::vector<std::string> rest = app.remaining();

  dos::Config config;
  if (!LoadSettings(configPath, drives, config)) return kBadUsage;
  dos::Dos dos(config);
  if (!cwd.empty() && dos.SetLocation(cwd) != 0) {
    std::fprintf(stderr, "tscommand: %s: Invalid directory\n", cwd.c_str());
    return kBadUsage;
  }
  shell::StdioConsole console;
  shell::Interpreter in(dos, config, console, platform::ProcessEnvironment());
  if (rest.empty()) return shell::RunPrompt(in);
  if (rest[0] == "/C" || rest[0] == "/c") return shell::RunCommandLine(in, Join(rest, 1));
  if (rest.size() > 1) {
    std::fprintf(stderr, "tscommand: batch files take no parameters here: %s\n", rest[1].c_str());
    return kBadUsage;
  }
  return shell::RunBatch(in, rest[0]);
}
