// What putting a moved file on disk costs a move to another drive: N files (default 1,000 of
// 16 KiB) moved from drive D: to drive E: through the DOS layer in three ways, taking turns
// round by round on fresh files:
//   none      copy, delete the source                       (no flush: a power cut may lose it)
//   per file  copy, FlushFile, delete the source            (a single Move)
//   batch     copy all, one FlushDrive, delete the sources  (a tagged Move)
// Every round checks each moved file against its source's bytes and that no source is left; a
// difference fails the benchmark (status 1). Prints the median time of each way and its ratio to
// the move without a flush.
//
//   bench_move_flush_cost [FILES] [KIB] [ROUNDS] [FOLDER]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Content(int i, size_t bytes) {
  std::string s(bytes, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(i) * 7919u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::string Name(int i) {
  char name[24];  // room for any int, so the name is never cut
  std::snprintf(name, sizeof name, "F%05d.BIN", i);
  return name;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class Way { kNone, kPerFile, kBatch };
const char* const kWayNames[] = {"none", "per file", "batch"};

// One move of every file; false when a copy, flush or delete failed.
bool Move(dos::Dos& d, int files, Way way) {
  std::vector<std::string> sources;
  for (int i = 0; i < files; ++i) {
    const std::string name = Name(i);
    if (d.CopyFile("D:\\" + name, "E:\\" + name) != 0) return false;
    if (way == Way::kPerFile && d.FlushFile("E:\\" + name) != 0) return false;
    if (way == Way::kBatch) {
      sources.push_back("D:\\" + name);
    } else if (d.DeleteFile("D:\\" + name) != 0) {
      return false;
    }
  }
  if (way != Way::kBatch) return true;
  if (d.FlushDrive("E") != 0) return false;
  for (const std::string& s : sources)
    if (d.DeleteFile(s) != 0) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const size_t kib = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 16;
  const int rounds = std::max(argc > 3 ? std::atoi(argv[3]) : 5, 1);
  fs::path folder = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path();
  std::string made = (folder / "ts_move_XXXXXX").string();
  if (!mkdtemp(made.data())) return 1;
  const fs::path from = fs::path(made) / "d", to = fs::path(made) / "e";
  std::vector<std::string> contents;
  for (int i = 0; i < files; ++i) contents.push_back(Content(i, kib * 1024));

  std::vector<double> ms[3];
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    for (int k = 0; k < 3 && ok; ++k) {
      const auto way = static_cast<Way>((round + k) % 3);
      fs::remove_all(from);
      fs::remove_all(to);
      fs::create_directories(from);
      fs::create_directories(to);
      for (int i = 0; i < files; ++i)
        std::ofstream(from / Name(i), std::ios::binary) << contents[i];
      sync();
      dos::Config config;
      config.drives['D'] = from.string();
      config.drives['E'] = to.string();
      config.lpt1 = "none";
      dos::Dos d(config);
      const auto start = Clock::now();
      const bool moved = Move(d, files, way);
      ms[static_cast<int>(way)].push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      ok = moved && fs::is_empty(from);
      for (int i = 0; i < files && ok; ++i) ok = Read(to / Name(i)) == contents[i];
      if (!ok)
        std::fprintf(stderr, "the move \"%s\" lost or changed a file\n",
                     kWayNames[static_cast<int>(way)]);
    }
  }
  fs::remove_all(made);
  if (!ok) return 1;
  double median[3];
  for (int w = 0; w < 3; ++w) {
    std::sort(ms[w].begin(), ms[w].end());
    median[w] = ms[w][ms[w].size() / 2];
  }
  std::printf("moving %d files of %zu KiB between drives, median of %d rounds:\n", files, kib,
              rounds);
  for (int w = 0; w < 3; ++w)
    std::printf("  %-9s %9.1f ms  (%.2f x no flush)\n", kWayNames[w], median[w],
                median[w] / median[0]);
  return 0;
}
