#pragma once
// End-to-end runs of the real tsfile binary: temporary drives, a headless script, the exit
// status and standard error, and the screenshots and state files the script asked for.
//
//   e2e::Harness h;                       // C: with TESSARON\TSFILE.EXE
//   h.File("D/NOTES.TXT", "hello");       // D: is mapped because it is used
//   auto r = h.Run("state s.json\n");     // relative to h.cwd, which is h.root()
//   auto state = h.State("s.json");

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using Rgb = std::array<uint8_t, 3>;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  Rgb At(int x, int y) const;
};
// Loads a PNG as RGB; throws std::runtime_error when it cannot.
Image LoadPng(const std::string& path);
// A colour of the EGA default palette.
Rgb Ega(int index);

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // The temporary folder: drives are its subfolders "C", "D", ...
  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  // The host folder of a drive; the drive is mapped from now on.
  std::string Drive(char letter);
  // A file under the root ("D/WORK/A.TXT" maps D:), folders made on the way.
  std::string File(const std::string& rel, const std::string& content = "");
  std::string Dir(const std::string& rel);
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;

  // Writes the script and runs tsfile --headless --script on it with the mapped drives and a
  // configuration file in the root (which need not exist), from `cwd`.
  RunResult Run(const std::string& script, const std::vector<std::string>& extraArgs = {});
  // The same run with a window instead of --headless --script.
  RunResult RunWindow(const std::vector<std::string>& extraArgs = {});
  // Runs any program (args[0] a path, or a name looked up on PATH) from `cwd` with `env`,
  // without the wrapper.
  RunResult Command(const std::vector<std::string>& args);
  // The arguments of a run: the binary, then the drives and configuration when passDrives.
  std::vector<std::string> Arguments() const;
  nlohmann::json State(const std::string& rel) const;
  Image Screenshot(const std::string& rel) const { return LoadPng(Path(rel)); }

  // The working directory of the run: the root by default, which lies on no drive, so the
  // program starts in its home directory. Relative names in a script are taken from it.
  std::string cwd;
  // Extra environment of the run.
  std::map<std::string, std::string> env;
  // Off for a first run: no --drive options and no --config.
  bool passDrives = true;
  // The file manager that runs: the build's own, unless a test runs an installed one.
  std::string tsfile = TS_BINARY_DIR "/tsfile";
  // Words run before the binary, which they start (for example setpriv to drop privileges).
  std::vector<std::string> wrapper;
  // A run still going after this many seconds is ended by SIGALRM (0: no limit).
  int timeLimitSeconds = 0;

 private:
  RunResult Launch(const std::vector<std::string>& args);

  std::string root_;
  std::set<char> drives_;
};

}  // namespace e2e
