// The DOS layer's file copy against `cp` on a new file of 1 GiB (or the size given), in one
// run on the same files: each round copies the source once with CopyFile and once with `cp`,
// the one going first taking turns, into a target removed just before, so that neither pays
// for replacing an old file and a change in the machine's load falls on both. The source and
// targets live in FOLDER (default: a new folder under /tmp); a second folder TARGET_FOLDER puts the
// targets on another file system (the copy across file systems). Each round compares both targets
// with the source byte for byte (not timed): a copy that fails or differs stops the benchmark with
// status 1. Prints the median and best times and the ratios (ours / cp; below 1.2 is the goal); the
// last line is "ratio[copy file] = R".
//
//   bench_copy_vs_cp [MEGABYTES] [ROUNDS] [FOLDER] [TARGET_FOLDER]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A source of `bytes` bytes that no file system can store sparse or deduplicate cheaply.
bool MakeSource(const std::string& path, uint64_t bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<uint64_t> block(1 << 17);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint64_t done = 0; done < bytes;) {
    for (uint64_t& w : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes - done, block.size() * 8));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
      close(fd);
      return false;
    }
    done += n;
  }
  return close(fd) == 0;
}

double RunCp(const std::string& from, const std::string& to) {
  std::vector<std::string> args = {"cp", from, to};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Reads up to n bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFull(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t k = read(fd, buf + got, n - got);
    if (k < 0) return -1;
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  return static_cast<ssize_t>(got);
}

// True when the two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  const int fa = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (same) {
    const ssize_t na = ReadFull(fa, ba.data(), ba.size());
    const ssize_t nb = ReadFull(fb, bb.data(), bb.size());
    same = na >= 0 && na == nb && std::equal(ba.begin(), ba.begin() + na, bb.begin());
    if (na <= 0) break;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string folder = argc > 3 ? argv[3] : "";
  if (rounds < 5) {
    std::fprintf(stderr, "ROUNDS must be at least 5\n");
    return 2;
  }
  bool made = false;
  if (folder.empty()) {
    char tmpl[] = "/tmp/bench_copy_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    folder = tmpl;
    made = true;
  }
  const std::string targets = argc > 4 ? argv[4] : folder;
  const std::string source = folder + "/SOURCE.BIN";
  if (!MakeSource(source, megabytes << 20)) {
    std::fprintf(stderr, "cannot write %s\n", source.c_str());
    return 1;
  }

  dos::Config config;
  config.drives['C'] = folder;
  config.drives['D'] = targets;
  config.lpt1 = "none";
  dos::Dos dos(config);

  std::vector<double> ours, peer;
  const std::string ourTarget = targets + "/OURS.BIN", cpTarget = targets + "/cp.bin";
  const auto runOurs = [&]() {
    std::filesystem::remove(ourTarget);
    dos.InvalidateCache();
    const auto t0 = Clock::now();
    const int err = dos.CopyFile("C:\\SOURCE.BIN", "D:\\OURS.BIN");
    if (err != 0) std::fprintf(stderr, "CopyFile failed: %d\n", err);
    return err == 0 ? Ms(Clock::now() - t0) : -1;
  };
  const auto runCp = [&]() {
    std::filesystem::remove(cpTarget);
    const double ms = RunCp(source, cpTarget);
    if (ms < 0) std::fprintf(stderr, "cp failed\n");
    return ms;
  };
  for (int r = 0; r < rounds; ++r) {
    // The one that goes first takes turns, so that neither always finds the cache warmer.
    for (int side : {r % 2, 1 - r % 2}) {
      const double ms = side == 0 ? runOurs() : runCp();
      if (ms < 0) return 1;
      (side == 0 ? ours : peer).push_back(ms);
    }
    for (const std::string& target : {ourTarget, cpTarget}) {
      if (!SameBytes(source, target)) {
        std::fprintf(stderr, "FAILED: %s differs from the source\n", target.c_str());
        return 1;
      }
    }
  }
  std::printf("new-file copy of %llu MiB, %d rounds, %s%s\n",
              static_cast<unsigned long long>(megabytes), rounds, folder.c_str(),
              targets == folder ? "" : (" -> " + targets).c_str());
  std::printf("  CopyFile  median %8.1f ms  best %8.1f ms\n", Median(ours),
              *std::min_element(ours.begin(), ours.end()));
  std::printf("  cp        median %8.1f ms  best %8.1f ms\n", Median(peer),
              *std::min_element(peer.begin(), peer.end()));
  std::printf(
      "  ratio (CopyFile / cp): median %.2f  best %.2f\n", Median(ours) / Median(peer),
      *std::min_element(ours.begin(), ours.end()) / *std::min_element(peer.begin(), peer.end()));
  std::printf("ratio[copy file] = %.2f\n", Median(ours) / Median(peer));
  std::filesystem::remove(ourTarget);
  std::filesystem::remove(cpTarget);
  std::filesystem::remove(source);
  if (made) std::filesystem::remove_all(folder);
  return 0;
}
