#pragma once
// What the fuzz targets share: seed corpora written on request, inputs split into several
// texts, and a scratch tree of drives rebuilt for every input.
//
// Seeds: a target lists its seeds in LLVMFuzzerInitialize through WriteSeedsIfAsked. When the
// environment names a folder in TS_FUZZ_SEEDS, the seeds are written there and the process
// ends; bench/fuzz_all.sh starts each corpus that way, so that no seed is kept as a binary.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;

struct Seed {
  std::string name, bytes;
};

inline void WriteSeedsIfAsked(const std::function<std::vector<Seed>()>& seeds) {
  const char* dir = std::getenv("TS_FUZZ_SEEDS");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  for (const Seed& s : seeds()) std::ofstream(fs::path(dir) / s.name, std::ios::binary) << s.bytes;
  std::exit(0);
}

// The input that Texts() splits back into `parts`: each part but the last is read by
// FuzzedDataProvider::ConsumeRandomLengthString (a backslash doubled, a backslash and any
// other byte ending the part).
inline std::string Pack(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    for (char c : parts[i]) {
      out += c;
      if (c == '\\' && i + 1 < parts.size()) out += '\\';
    }
    if (i + 1 < parts.size()) out += "\\ ";
  }
  return out;
}

// `count` texts of at most `maxLength` bytes each; the last takes the rest of the input.
inline std::vector<std::string> Texts(const uint8_t* data, size_t size, size_t count,
                                      size_t maxLength) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < count; ++i) out.push_back(in.ConsumeRandomLengthString(maxLength));
  out.push_back(in.ConsumeRemainingBytesAsString());
  return out;
}

// A folder under /tmp for the whole run, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = "/tmp/ts_fuzz_XXXXXX";
    root_ = ::mkdtemp(pattern.data()) ? pattern : "";
    if (root_.empty()) std::abort();
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& root() const { return root_; }
  // Empties the folder and lays out `dirs` and `files` (relative paths, content) again.
  void Reset(const std::vector<std::string>& dirs,
             const std::vector<std::pair<std::string, std::string>>& files) const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(e.path(), ec);
    }
    for (const std::string& d : dirs) fs::create_directories(root_ / d);
    for (const auto& [rel, content] : files) {
      fs::create_directories((root_ / rel).parent_path());
      std::ofstream(root_ / rel, std::ios::binary) << content;
    }
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path root_;
};

}  // namespace fuzz
