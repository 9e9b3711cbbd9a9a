/*
 * Turns tsfile's arguments into a CommandLine, and rewrites raw arguments for a later start from
 * another directory. ParseCommandLine leaves the syntax to CLI11, whose exceptions become an exit
 * status and an empty result; after a good parse it fixes the config and script paths and joins
 * the leftover words. WithAbsolutePaths works without the parser, matching the three path options
 * itself, so a new path option has to be added in both places.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include "platform/program_version.h"

namespace app {

std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, int& exitStatus) {
  CommandLine line;
  std::vector<std::string> tail;
  CLI::App cli{"The Tessaron file manager.", "tsfile"};
  cli.add_option("--drive", line.drives, "Map drive letter X to the host folder DIR (repeatable)")
      ->type_name("X=DIR")
      ->allow_extra_args(false);
  cli.add_option("--config", line.configPath, "The configuration file")->type_name("FILE");
  CLI::Option* headless =
      cli.add_flag("--headless", line.headless, "Run without a window, on a virtual screen");
  cli.add_option("--script", line.scriptPath, "The input events of a headless run")
      ->type_name("FILE")
      ->needs(headless);
  cli.add_flag("--no-sound", line.noSound, "No audio output");
  cli.set_version_flag("--version", platform::VersionLine("tsfile"), "Print the version and end");
  // The words after the options are the program's command tail, as DOS gave it; "A" is the
  // one it knows.
  cli.add_option(
         "A", tail,
         "The command tail: A plays the sounds on the FM synthesizer instead of the PC speaker")
      ->type_name("");
  // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
  // must come before the general one or they would end with status 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    exitStatus = 0;
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    exitStatus = 0;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    err << "tsfile: " << e.what() << "\n";
    exitStatus = 2;
    return std::nullopt;
  }
  // The program and the programs it starts work in other directories than this one.
  line.configPath = dos::AbsoluteHostPath(line.configPath);
  line.scriptPath = dos::AbsoluteHostPath(line.scriptPath);
  for (const std::string& word : tail) {
    if (!line.commandTail.empty()) line.commandTail += ' ';
    line.commandTail += word;
  }
  exitStatus = 0;
  return line;
}

namespace {

// The value of a path option made absolute; a --drive value is "X=DIR".
std::string AbsoluteValue(std::string_view option, const std::string& value) {
  if (option != "--drive") return dos::AbsoluteHostPath(value);
  // The first '=' splits letter from folder, so a folder name may hold more of them: C=a=b keeps
  // "a=b" as the folder.
  const size_t eq = value.find('=');
  if (eq == std::string::npos) return value;
  return value.substr(0, eq + 1) + dos::AbsoluteHostPath(value.substr(eq + 1));
}

}  // namespace

std::vector<std::string> WithAbsolutePaths(std::vector<std::string> args) {
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i)
    for (std::string_view option : {"--drive", "--config", "--script"}) {
      const std::string& arg = args[i];
      if (arg == option && i + 1 < args.size()) {
        args[i + 1] = AbsoluteValue(option, args[i + 1]);
        // Steps over the value as well, so that a value spelled like an option is not taken for
        // one.
        ++i;
        break;
      }
      // The character after the name must be '=', so --configure=x does not match --config.
      if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
        args[i] = std::string(option) + "=" + AbsoluteValue(option, arg.substr(option.size() + 1));
        break;
      }
    }
  return args;
}

}  // namespace app
