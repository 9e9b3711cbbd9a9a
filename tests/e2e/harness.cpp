/*
 * Runs a program in a child process inside a throwaway folder and hands back its exit status,
 * output, JSON state and decoded screenshots. Creating files or folders under a drive letter also
 * records that letter, and the argument list is built from those records, so drives must be set up
 * before the run that needs them. Script and window runs both join the wrapper words to the
 * arguments and end in the same fork-and-wait step. That step sends output to two files in the
 * root, which the next run overwrites.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// A file that cannot be opened yields an empty string, not an error, so a missing file and an
// empty one look alike to callers.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv[0] in `cwd` with extra environment, standard output and error into files.
int Spawn(const std::vector<std::string>& args, const std::string& cwd,
          const std::map<std::string, std::string>& env, const std::string& outPath,
          const std::string& errPath, int timeLimitSeconds) {
  // The pointers borrow the strings in `args`, which must stay alive and unchanged until the exec;
  // execvp needs the closing null.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // _exit leaves the child without running the exit handlers or flushing the stream buffers
    // copied from the test process. 126 means the setup failed, 127 below that the program could
    // not be started.
    if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Set in the child only, so the test process keeps its own environment.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // A pending alarm survives exec, so it ends the program itself; SIGALRM is 14, which the
    // caller sees as status 142.
    if (timeLimitSeconds > 0) alarm(static_cast<unsigned>(timeLimitSeconds));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait, so it is tried again.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// "D" or "D/...": a path inside the folder of drive D:.
bool OnDrive(const std::string& rel) {
  return !rel.empty() && rel[0] >= 'A' && rel[0] <= 'Z' && (rel.size() == 1 || rel[1] == '/');
}

}  // namespace

// The point must lie inside the image, as nothing checks it. In a picture 320 wide, (2, 1) is
// pixel 322 and starts at byte 966.
Rgb Image::At(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

Image LoadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    throw std::runtime_error("cannot read the PNG " + path);
  // The format has to be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it.
  png.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    throw std::runtime_error("cannot decode the PNG " + path);
  }
  return image;
}

Rgb Ega(int index) {
  // Each channel is 0x55 times a two-bit value: the low bit of the colour index for the
  // intensity, the high bit for the primary; colour 6 is brown, not dark yellow.
  const int i = index & 15;
  // Index 12 gives FF 55 55: red has AA + 55, the others the intensity alone. Index 6 would give
  // AA AA 00 without the exception below.
  const uint8_t low = (i & 8) ? 0x55 : 0;
  auto channel = [&](int bit) { return static_cast<uint8_t>(((i & bit) ? 0xAA : 0) + low); };
  Rgb c = {channel(4), channel(2), channel(1)};
  if (i == 6) c[1] = 0x55;
  return c;
}

Harness::Harness() {
  char tmpl[] = "/tmp/ts_e2e_XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  root_ = made;
  cwd = root_;
  // Needs root_ already set; going through File also maps C:, so each harness has that drive.
  File("C/TESSARON/TSFILE.EXE", "marker");
}

Harness::~Harness() {
  // With an error code remove_all reports a failure without throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string Harness::Drive(char letter) {
  drives_.insert(letter);
  return Dir(std::string(1, letter));
}

std::string Harness::File(const std::string& rel, const std::string& content) {
  const fs::path path = Path(rel);
  if (OnDrive(rel)) drives_.insert(rel[0]);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

std::string Harness::Dir(const std::string& rel) {
  if (OnDrive(rel)) drives_.insert(rel[0]);
  fs::create_directories(Path(rel));
  return Path(rel);
}

std::string Harness::Read(const std::string& rel) const {
  return Slurp(Path(rel));
}

bool Harness::Exists(const std::string& rel) const {
  return fs::exists(Path(rel));
}

std::vector<std::string> Harness::Arguments() const {
  std::vector<std::string> args = {tsfile};
  if (passDrives) {
    args.push_back("--config");
    args.push_back(Path("tessaron.ini"));
    for (char d : drives_)
      args.push_back("--drive=" + std::string(1, d) + "=" + Path(std::string(1, d)));
  }
  return args;
}

RunResult Harness::Run(const std::string& script, const std::vector<std::string>& extraArgs) {
  const std::string scriptPath = File("script.txt", script);
  std::vector<std::string> args = Arguments();
  // These go right after the binary, while the caller's extra arguments come last, behind the
  // drives.
  args.insert(args.begin() + 1, {"--headless", "--script", scriptPath});
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return Launch(args);
}

RunResult Harness::RunWindow(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args = Arguments();
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return Launch(args);
}

RunResult Harness::Launch(const std::vector<std::string>& binaryArgs) {
  std::vector<std::string> args = wrapper;
  args.insert(args.end(), binaryArgs.begin(), binaryArgs.end());
  return Command(args);
}

RunResult Harness::Command(const std::vector<std::string>& args) {
  RunResult r;
  r.status = Spawn(args, cwd, env, Path("stdout.txt"), Path("stderr.txt"), timeLimitSeconds);
  r.out = Read("stdout.txt");
  r.err = Read("stderr.txt");
  return r;
}

// A missing or empty state file makes the parser throw.
nlohmann::json Harness::State(const std::string& rel) const {
  return nlohmann::json::parse(Read(rel));
}

}  // namespace e2e
