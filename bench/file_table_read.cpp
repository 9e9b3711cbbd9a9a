// The file list's read of a directory of 20,000 entries (count, search, names, sizes and
// attributes, the sort, the first page) against `ls -l` of the same folder in the same run.
// Prints the median times and the ratio (ours / ls). Usage: bench_file_table_read [repetitions]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "filelist/file_table.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/graphics.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 20000;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Half 8.3 names, half long names that get aliases; a byte each.
void MakeTree(const std::string& root) {
  for (int i = 0; i < kEntries; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, i % 2 ? "F%07d.DAT" : "Report number %05d.txt", i);
    const int fd = open((root + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "x", 1) != 1) {
      std::perror(name);
      std::exit(1);
    }
    close(fd);
  }
}

double ReadOnce(const std::string& root, int& listed) {
  platform::Machine machine(std::make_unique<platform::HeadlessBackend>());
  ui::Ui ui(machine);
  ui::SetScreenMode(ui, 0, 0);
  const auto start = Clock::now();
  dos::Config config;
  config.drives['C'] = root;
  config.lpt1 = "none";
  dos::Dos dos(config);  // a fresh layer each time: nothing remembered from the last read
  filelist::FileList list;
  list.table.reRead = 1;
  filelist::ReadDirectory({ui, dos, list, 'C'});
  const double ms = Ms(Clock::now() - start);
  listed = list.table.n;
  return ms;
}

double LsOnce(const std::string& root) {
  std::vector<std::string> args = {"ls", "-l", root};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ls", &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("ls");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  char tmpl[] = "/tmp/ts_bench_read_XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl;
  MakeTree(root);
  std::vector<double> ours, peer;
  int listed = 0;
  for (int i = 0; i < reps; ++i) {
    ours.push_back(ReadOnce(root, listed));
    peer.push_back(LsOnce(root));
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  const double a = Median(ours), b = Median(peer);
  std::printf("read and sort of %d entries: %.1f ms; ls -l: %.1f ms; ratio %.2f (goal <= 1.5)\n",
              listed, a, b, a / b);
  return listed == kEntries ? 0 : 1;
}
