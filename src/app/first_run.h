#pragma once
// The first run: without --drive options and without a configuration file, the program writes
// a configuration and lays out drive C: in the user's data directory (the home directory
// TESSARON with its marker TSFILE.EXE and help text, an empty THIDE and sample files); D: is
// the user's home directory.

#include <string>

#include "dos/config.h"

namespace app {

struct FirstRunPaths {
  std::string configPath;  // where the configuration is written
  std::string driveC;      // the folder that becomes C:
  std::string driveD;      // the folder that becomes D: ("" for none)
  std::string dataDir;     // the program's data: C/ (the samples) and THelp.fhw
};

// The folders of a first run from the environment: $XDG_DATA_HOME/tessaron/C (or
// ~/.local/share/tessaron/C) and $HOME.
FirstRunPaths DefaultFirstRunPaths(const std::string& configPath, const std::string& dataDir);

// Lays out C: (what exists already is kept) and writes the configuration. Throws
// std::runtime_error with the reason when it cannot.
dos::Config FirstRun(const FirstRunPaths& paths);

// The program's data folder: share/tessaron beside an installed binary (../share/tessaron
// from its folder), else the source tree's data/ for a binary in its build folder ("" when
// neither exists).
std::string FindDataDir();

}  // namespace app
