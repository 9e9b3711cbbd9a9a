#pragma once
// The configuration file: an INI file (default $XDG_CONFIG_HOME/tessaron/tessaron.ini).
//
//   [drives]     C = /host/dir        letters A..Z; A: and B: are the floppies; the hard drives
//                                     C:, D:, ... must be contiguous
//   [floppies]   count = 2            the BIOS floppy count (0..4)
//   [labels]     C = MYDISK           volume labels (at most 11 characters); the LABEL command
//                                     writes them back
//   [programs]   LIST = less %*       DOS program name -> host program words; `%*` stands for
//                                     the DOS command's arguments (kept as text here); the
//                                     keys .EXE and .COM name the DOS emulator that runs
//                                     program files of that type
//   [shell]      path = C:\TESSARON;C:\ (the DOS search path for .BAT files)
//   [printer]    lpt1 = cups          cups | file:PATH | none
//   [screen]     saver_minutes = 2    idle minutes before the screen saver starts (0..60, 0 = no
//   saver)
//                vga = yes            the display adapter is a VGA (no: an EGA, without the
//                                     picture viewer's 320 x 200 and 640 x 480 screens)
//   [links]      C = outside          symbolic links of drive C: may lead outside its folder
//                                     (the default, "inside", treats such a link as absent)
//
// Keys are case-insensitive; values are taken as written (UTF-8 on the host side, converted to
// code page 437 where they become DOS text: labels). Lines starting with ";" or "#" are
// comments. An unknown section or key, a malformed line or a bad value is an error reported as
// "FILE:LINE: what is wrong"; the program does not start on a broken configuration.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

struct Config {
  std::string path;                    // the file it was read from ("" when built in memory)
  std::map<char, std::string> drives;  // upper-case letter -> host directory
  std::map<char, std::string> labels;  // upper-case letter -> label (CP437)
  int floppyCount = 2;
  // Program name (upper case; ".EXE" and ".COM" for program files) -> program words, in file
  // order.
  std::vector<std::pair<std::string, std::string>> programs;
  std::string shellPath = "C:\\TESSARON;C:\\";
  std::string lpt1 = "cups";
  int saverMinutes = 2;
  bool vga = true;
  std::map<char, bool> linksOutside;  // upper-case letter -> links may leave the drive's folder
};

// Thrown by LoadConfig/ParseConfig and ApplyDriveOption. what() holds every problem found,
// one "FILE:LINE: what is wrong" a line.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// $XDG_CONFIG_HOME/tessaron/tessaron.ini, or ~/.config/tessaron/tessaron.ini.
std::string DefaultConfigPath();

// Reads the file. A file that cannot be read is an error too; callers that allow a missing
// file (the first run) test for it before.
Config LoadConfig(const std::string& path);
// Parses INI text; `fileName` is used in the messages.
Config ParseConfig(std::string_view text, const std::string& fileName);

// A host path taken from the command line made absolute from the current directory, so that
// it keeps its meaning wherever the program or a program it starts works later ("", "~..."
// and absolute paths are returned as they are).
std::string AbsoluteHostPath(std::string_view path);

// Applies one `--drive` value "X=DIR" (the letter in any case), DIR made absolute. Throws
// ConfigError with a message without file and line for a malformed value, and for a hard
// drive (C..Z) whose folder does not exist.
void ApplyDriveOption(Config& config, std::string_view value);

// Checks the drive table after the overrides: letters A..Z, hard drives contiguous from C:.
// Returns "" when good, otherwise the message.
std::string CheckDrives(const Config& config);

// Writes the whole configuration (first run). Safe: a temporary file beside it, then rename.
// Returns "" on success, else the reason.
std::string WriteConfig(const std::string& path, const Config& config);

// Writes one drive's label into the [labels] section of the file at `path`, keeping every
// other line as it is (an empty label removes the key). Temporary file + rename. Returns ""
// on success, else the reason.
std::string SaveLabel(const std::string& path, char drive, std::string_view label);

}  // namespace dos
