// The codec as the Compress and UnCompress commands run it (through the DOS layer, with the
// work area of the program and the progress hook that draws the share done) against
// `compress -b 14` (Debian package ncompress) on the same text file, in one run: each round
// packs the file once each way, with and without the hook, then unpacks it the same way, the
// program and compress taking turns going first from round to round. Every unpacked file is
// compared with the source byte for byte and every packed file must unpack again: a round
// trip that fails or differs stops the benchmark with status 1. Prints the median times, the
// throughput and the ratios (ours / compress; below 1 is faster), and what the hook costs; the
// last line, "ratio[compress] = R", is the packing ratio with the hook, as the command runs.
//
//   bench_compress_command_vs_compress [MEGABYTES] [ROUNDS] [FOLDER]
//
// MEGABYTES defaults to 64, ROUNDS to 5 (at least 5).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compress/lzwbas14.h"
#include "dos/dos.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Text of common words, so that the dictionary fills and clears as it does on real files.
bool MakeText(const std::string& path, uint64_t bytes) {
  static const char* kWords[] = {"the ",  "file ",   "manager ", "copies ", "disk ",   "drive ",
                                 "of ",   "and ",    "a ",       "DOS ",    "name ",   "to ",
                                 "list ", "window ", "is ",      "byte\n",  "record ", "table "};
  std::ofstream out(path, std::ios::binary);
  uint64_t x = 0x9E3779B97F4A7C15ull, done = 0;
  std::string block;
  while (done < bytes) {
    block.clear();
    while (block.size() < (1 << 20)) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      block += kWords[x % (sizeof kWords / sizeof *kWords)];
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes - done, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    done += n;
  }
  return static_cast<bool>(out);
}

// `compress -b 14 -c [-d] FROM > TO`; returns the time in ms, negative on failure.
double RunCompress(const std::string& from, const std::string& to, bool expand) {
  std::vector<std::string> args = {"compress", "-b", "14", "-c"};
  if (expand) args.push_back("-d");
  args.push_back(from);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawnp(&pid, "compress", &actions, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) <= 2;  // 2: the output is larger (random data)
  const double ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  return ok ? ms : -1;
}

// The program's way, as the commands call it; `hook` adds the progress hook they pass.
double RunOurs(dos::Dos& dos, const char* from, const char* to, bool expand, bool hook,
               long& calls) {
  int16_t figure = 0, result = 0;
  auto last = Clock::now();
  const compress::LzwProgress progress = [&](uint64_t, uint64_t) {
    ++calls;
    const auto now = Clock::now();  // what the commands' hook does on every block
    if (now - last >= std::chrono::milliseconds(200)) last = now;
  };
  const auto start = Clock::now();
  if (expand)
    compress::lzwbas14::Expand(dos, from, to, result, hook ? progress : compress::LzwProgress{});
  else
    compress::lzwbas14::Compress(dos, from, to, figure, result,
                                 hook ? progress : compress::LzwProgress{});
  const double ms = Ms(Clock::now() - start);
  return result == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when `path` holds the same bytes as `source` (already read); says which differs.
bool SameAs(const std::string& source, const std::string& path, const char* what) {
  if (Contents(path) == source) return true;
  std::fprintf(stderr, "FAILED: the round trip of %s differs from the source (%s)\n", what,
               path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string folder = argc > 3 ? argv[3] : "";
  namespace fs = std::filesystem;
  if (rounds < 5) {
    std::fprintf(stderr, "ROUNDS must be at least 5\n");
    return 2;
  }
  if (folder.empty()) {
    char tmpl[] = "/tmp/bench_lzw_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    folder = tmpl;
  }
  const std::string src = folder + "/DATA.TXT";
  if (!MakeText(src, mb << 20)) {
    std::fprintf(stderr, "cannot write %s\n", src.c_str());
    return 1;
  }
  const std::string source = Contents(src);
  dos::Config config;
  config.drives['C'] = folder;
  dos::Dos dos(config);

  // Ours without and with the hook, then compress; packing (0-2), then unpacking (3-5).
  std::vector<double> times[6];
  long calls = 0;
  const auto ours = [&](int i) {
    const bool expand = i >= 3, hook = i % 3 == 1;
    return RunOurs(dos, expand ? "DATA.LZW" : "DATA.TXT", expand ? "DATA.TMP" : "DATA.LZW", expand,
                   hook, calls);
  };
  const auto peer = [&](int i) {
    return i < 3 ? RunCompress(src, folder + "/DATA.Z", false)
                 : RunCompress(folder + "/DATA.Z", folder + "/DATA.OUT", true);
  };
  for (int r = 0; r < rounds; ++r) {
    for (int phase = 0; phase < 2; ++phase) {
      // The order within a phase turns round every round: ours, ours, compress or the reverse.
      const int first = 3 * phase;
      const int order[3] = {r % 2 ? first + 2 : first, first + 1, r % 2 ? first : first + 2};
      for (const int i : order) {
        const double t = i % 3 == 2 ? peer(i) : ours(i);
        if (t < 0) {
          std::fprintf(stderr, "FAILED: run %d of round %d (is compress installed?)\n", i, r);
          return 1;
        }
        times[i].push_back(t);
      }
    }
    if (!SameAs(source, folder + "/DATA.TMP", "the program's LZW") ||
        !SameAs(source, folder + "/DATA.OUT", "compress"))
      return 1;
    fs::remove(folder + "/DATA.TMP");
    fs::remove(folder + "/DATA.OUT");
  }
  double med[6];
  for (int i = 0; i < 6; ++i) med[i] = Median(times[i]);
  const double mib = static_cast<double>(mb);
  std::printf("%llu MiB of text, medians of %d rounds; LZW %llu bytes, .Z %llu bytes\n",
              static_cast<unsigned long long>(mb), rounds,
              static_cast<unsigned long long>(fs::file_size(folder + "/DATA.LZW")),
              static_cast<unsigned long long>(fs::file_size(folder + "/DATA.Z")));
  const char* what[2] = {"pack  ", "unpack"};
  for (int k = 0; k < 2; ++k) {
    const double* b = med + 3 * k;
    std::printf(
        "%s  ours %8.1f ms (%6.1f MiB/s)  with hook %8.1f ms  compress %8.1f ms"
        "  ratio %.2f  hook cost %+.1f%%\n",
        what[k], b[0], mib * 1000 / b[0], b[1], b[2], b[1] / b[2], 100 * (b[1] - b[0]) / b[0]);
  }
  std::printf("hook calls per round: %ld\n", calls / (2 * rounds));
  std::printf("ratio[compress] = %.2f\nratio[uncompress] = %.2f\n", med[1] / med[2],
              med[4] / med[5]);
  if (argc <= 3) fs::remove_all(folder);
  return 0;
}
