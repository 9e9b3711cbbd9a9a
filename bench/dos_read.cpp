// Directory reading through the DOS layer against the host's own tools, in one run on the
// same trees:
//   1. read and sort a directory of 20,000 entries (names, sizes, attributes), as the file
//      list does, against `ls -l` of that directory;
//   2. a whole-drive find over 100,000 files in 2,000 folders, walked as Find File walks (files
//      of a folder, then its subfolders, with saved searches), against `find -iname` on the
//      same tree, twice: with a pattern that half the files match (*.TXT), and with one that
//      about 1 in 100 match (F?????01.DAT), the usual shape of a search. The subfolders come
//      from the directories-only search, which gives what the walk's "*.*" search with the
//      directory bit keeps of it. The walk also reads every match's size (the results show
//      the total), which costs one stat a match that `find -iname` never makes, so the run
//      also times `find -iname -printf` of sizes and paths, the same information.
// Prints the median times and the ratios (ours / peer). Usage: bench_dos_read [repetitions]

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Touch(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  if (size) {
    std::string data(size, 'x');
    if (write(fd, data.data(), size) < 0) std::perror("write");
  }
  close(fd);
}

// Half the names are 8.3 names, half long names that get aliases.
std::string EntryName(int i) {
  char buf[64];
  if (i % 2)
    std::snprintf(buf, sizeof buf, "F%07d.DAT", i);
  else
    std::snprintf(buf, sizeof buf, "Report number %05d.txt", i);
  return buf;
}

// Runs a host program with its output thrown away; returns the wall time in ms.
double RunPeer(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

struct Row {
  std::string name;
  uint64_t size;
  uint8_t attr;
};

// What the file list does with a directory: count, then read every match and sort.
size_t ReadAndSort(const std::string& root) {
  dos::Config config;
  config.drives['C'] = root;
  config.lpt1 = "none";
  dos::Dos dos(config);  // a fresh layer each time: nothing remembered from a previous run
  int capacity = dos.CountFiles("*.*", 23);
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(std::max(capacity, 0)));
  for (int e = dos.FindFirst("*.*", 23); e == 0; e = dos.FindNext())
    rows.push_back({dos.FoundName(), dos.FoundSize(), dos.FoundAttr()});
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  return rows.size();
}

// Find File's walk over the whole drive.
size_t FindAll(const std::string& root, const std::string& pattern) {
  dos::Config config;
  config.drives['C'] = root;
  config.lpt1 = "none";
  dos::Dos dos(config);
  std::vector<std::pair<std::string, std::string>> results;
  double total = 0;
  std::function<void(const std::string&)> step = [&](const std::string& dir) {
    for (int e = dos.FindFirst(dir + pattern, 7); e == 0; e = dos.FindNext()) {
      std::string name = dos.FoundName();
      results.emplace_back(name, dir + name);
      total += static_cast<double>(dos.FoundSize());
    }
    for (int e = dos.FindFirstDir(dir + "*.*", 16); e == 0; e = dos.FindNext()) {
      std::string name = dos.FoundName();
      if (name[0] == '.') continue;
      dos::FileSearch saved;
      dos.SaveSearch(saved);
      step(dir + name + "\\");
      dos.RestoreSearch(saved);
    }
  };
  step("\\");
  // Find File sorts the results by name alone (DOS names are upper case already).
  std::sort(results.begin(), results.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return results.size() + (total < 0 ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  char tmpl[] = "/tmp/ts_bench_XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string base = tmpl;

  // 1. One directory of 20,000 entries.
  const std::string flat = base + "/flat";
  mkdir(flat.c_str(), 0755);
  for (int i = 0; i < 20000; ++i) Touch(flat + "/" + EntryName(i), static_cast<size_t>(i % 3));

  // 2. 100,000 files in 2,000 folders (40 folders of 50 subfolders, 50 files each).
  const std::string tree = base + "/tree";
  mkdir(tree.c_str(), 0755);
  for (int a = 0; a < 40; ++a) {
    std::string top = tree + "/Group " + std::to_string(a);
    mkdir(top.c_str(), 0755);
    for (int b = 0; b < 50; ++b) {
      std::string sub = top + "/SUB" + std::to_string(b);
      mkdir(sub.c_str(), 0755);
      for (int f = 0; f < 50; ++f) Touch(sub + "/" + EntryName(a * 2500 + b * 50 + f), 0);
    }
  }

  // One pattern of the walk, in DOS form and as `find -iname` takes it.
  struct WalkCase {
    WalkCase(const char* d, const char* h) : dos(d), host(h) {}
    const char* dos;
    const char* host;
    size_t found = 0;
    std::vector<double> ours, find, findSizes;
  };
  WalkCase walks[] = {{"*.TXT", "*.txt"}, {"F?????01.DAT", "f?????01.dat"}};

  // Warm the caches for everybody, then alternate the runs.
  RunPeer({"ls", "-l", flat});
  size_t listed = ReadAndSort(flat);
  for (WalkCase& w : walks) {
    RunPeer({"find", tree, "-iname", w.host});
    w.found = FindAll(tree, w.dos);
  }
  std::vector<double> ls, ours1;
  for (int r = 0; r < reps; ++r) {
    ls.push_back(RunPeer({"ls", "-l", flat}));
    auto t0 = Clock::now();
    ReadAndSort(flat);
    ours1.push_back(Ms(Clock::now() - t0));
    for (WalkCase& w : walks) {
      w.find.push_back(RunPeer({"find", tree, "-iname", w.host}));
      w.findSizes.push_back(RunPeer({"find", tree, "-iname", w.host, "-printf", "%s %p\n"}));
      t0 = Clock::now();
      FindAll(tree, w.dos);
      w.ours.push_back(Ms(Clock::now() - t0));
    }
  }

  std::printf("read and sort %zu entries: %.1f ms, ls -l %.1f ms, ratio %.2f (goal <= 1.5)\n",
              listed, Median(ours1), Median(ls), Median(ours1) / Median(ls));
  for (const WalkCase& w : walks) {
    double ours = Median(w.ours), find = Median(w.find), findSizes = Median(w.findSizes);
    std::printf(
        "walk finding %s, %zu of 100000 files: %.1f ms, find -iname %.1f ms, ratio %.2f "
        "(goal <= 2.0)\n",
        w.dos, w.found, ours, find, ours / find);
    std::printf("  the same walk against find -iname -printf of sizes: %.1f ms, ratio %.2f\n",
                findSizes, ours / findSizes);
  }

  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return 0;
}
