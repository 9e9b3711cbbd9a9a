/*
 * Lays out drive C: for a first start and finds the data it is filled from. FirstRun takes a
 * FirstRunPaths, such as DefaultFirstRunPaths builds, makes the folders, marker and samples, and
 * writes the configuration last. A failure on the way throws before that file is written, so the
 * layout can be tried again, and files already copied are kept.
 */
#include "app/first_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr const char* kMarker =
    "This file marks the home directory of the Tessaron file manager.\r\n";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Check(const std::error_code& ec, const std::string& what) {
  if (ec) throw std::runtime_error("cannot " + what + ": " + ec.message());
}

void MakeDirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  Check(ec, "make " + dir.string());
}

void WriteMarker(const fs::path& file) {
  std::error_code ec;
  if (fs::exists(file, ec)) return;
  std::ofstream out(file, std::ios::binary);
  out << kMarker;
  // Closing flushes the text, so the test after it also catches a write that fails only at the
  // flush, such as on a full disk.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void CopyIfPresent(const fs::path& from, const fs::path& to, fs::copy_options options) {
  std::error_code ec;
  // A missing source is no error: the layout simply goes without it.
  if (!fs::exists(from, ec)) return;
  fs::copy(from, to, options | fs::copy_options::skip_existing, ec);
  Check(ec, "copy " + from.string());
}

}  // namespace

FirstRunPaths DefaultFirstRunPaths(const std::string& configPath, const std::string& dataDir) {
  FirstRunPaths paths;
  paths.configPath = configPath;
  paths.dataDir = dataDir;
  const std::string home = Env("HOME");
  std::string dataHome = Env("XDG_DATA_HOME");
  // With HOME=/home/u and no XDG_DATA_HOME, C: becomes /home/u/.local/share/tessaron/C; with
  // neither set it lies under the current directory.
  if (dataHome.empty()) dataHome = home.empty() ? "." : home + "/.local/share";
  paths.driveC = dataHome + "/tessaron/C";
  paths.driveD = home;
  return paths;
}

dos::Config FirstRun(const FirstRunPaths& paths) {
  const fs::path c = paths.driveC;
  MakeDirs(c / "TESSARON");
  MakeDirs(c / "THIDE");
  WriteMarker(c / "TESSARON" / "TSFILE.EXE");
  if (!paths.dataDir.empty()) {
    const fs::path data = paths.dataDir;
    CopyIfPresent(data / "THelp.fhw", c / "TESSARON" / "THelp.fhw", fs::copy_options::none);
    CopyIfPresent(data / "C", c, fs::copy_options::recursive);
  }

  dos::Config config;
  config.path = paths.configPath;
  config.drives['C'] = paths.driveC;
  if (!paths.driveD.empty()) config.drives['D'] = paths.driveD;
  // A bare file name has no parent path, and there is then no folder to make.
  const fs::path configDir = fs::path(paths.configPath).parent_path();
  if (!configDir.empty()) MakeDirs(configDir);
  const std::string problem = dos::WriteConfig(paths.configPath, config);
  if (!problem.empty()) throw std::runtime_error(problem);
  return config;
}

std::string FindDataDir() {
  std::error_code ec;
  // An installed binary takes the data installed with it, wherever the tree it was built
  // from is (or whether it is there at all); a binary in its build folder has none beside it
  // and takes the source tree's.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two steps up from the binary: /usr/bin/tsfile looks in /usr/share/tessaron. The help file is
    // tested, not just the folder.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "tessaron";
    if (fs::is_regular_file(installed / "THelp.fhw", ec)) return installed.string();
  }
#ifdef TS_DATA_DIR
  if (fs::is_directory(TS_DATA_DIR, ec)) return TS_DATA_DIR;
#endif
  return "";
}

}  // namespace app
