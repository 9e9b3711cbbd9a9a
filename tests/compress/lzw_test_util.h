#pragma once
// Helpers of the LZW tests: deterministic corpora, and a reader and a packer of raw code
// streams written from the format's description (independent of the codec's own code).

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lzwtest {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : x_(seed | 1) {}
  uint64_t Next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t x_;
};

inline Bytes RandomBytes(size_t n, uint64_t seed) {
  Rng r(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(r.Next() >> 56);
  return b;
}

// Words, blanks, punctuation and line breaks drawn from a small vocabulary.
inline Bytes TextBytes(size_t n, uint64_t seed) {
  static const char* const kWords[] = {
      "the",   "file",  "of",      "directory", "and",   "to",      "copy",   "a",
      "drive", "is",    "in",      "compress",  "with",  "name",    "list",   "tagged",
      "for",   "on",    "program", "screen",    "by",    "that",    "button", "menu",
      "press", "enter", "disk",    "free",      "bytes", "archive", "view",   "edit"};
  Rng r(seed);
  std::string s;
  size_t col = 0;
  while (s.size() < n) {
    std::string w = kWords[r.Below(32)];
    if (r.Below(9) == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    s += w;
    col += w.size() + 1;
    if (r.Below(11) == 0) s += r.Below(2) ? "," : ".";
    if (col > 70) {
      s += "\r\n";
      col = 0;
    } else {
      s += ' ';
    }
  }
  s.resize(n);
  return ToBytes(s);
}

// Fixed-size records of little-endian numbers, flags and padding, like a data file.
inline Bytes BinaryBytes(size_t n, uint64_t seed) {
  Rng r(seed);
  Bytes b;
  b.reserve(n + 32);
  for (uint32_t i = 0; b.size() < n; ++i) {
    const uint32_t fields[4] = {i, i * 7 + 1000, static_cast<uint32_t>(r.Below(100)),
                                static_cast<uint32_t>(r.Below(4) << 16)};
    for (uint32_t f : fields) {
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(f >> (8 * k)));
    }
    for (int k = 0; k < 8; ++k) b.push_back(0);
  }
  b.resize(n);
  return b;
}

// A prefix of a sequence in which no two adjacent byte pairs repeat (a de Bruijn sequence of
// order 2 over all 256 byte values): compressing it writes every byte as a literal code and
// makes one dictionary entry per byte after the first.
inline Bytes DistinctPairs(size_t n) {
  Bytes b;
  for (int a = 0; a < 256 && b.size() < n; ++a) {
    b.push_back(static_cast<uint8_t>(a));
    for (int c = a + 1; c < 256 && b.size() < n; ++c) {
      b.push_back(static_cast<uint8_t>(a));
      b.push_back(static_cast<uint8_t>(c));
    }
  }
  b.resize(n);
  return b;
}

// `width` bits at bit offset `bit`, most significant bit first.
inline uint32_t BitsAt(const Bytes& s, size_t bit, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i, ++bit) {
    v = (v << 1) | ((s[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return v;
}

// The codes of a stream up to and including the first end code (or as far as whole codes
// go). The reader widens when its next free code reaches the largest code of the width; the
// code after a clear makes no entry.
inline std::vector<uint32_t> ListCodes(const Bytes& s) {
  std::vector<uint32_t> codes;
  size_t bit = 0;
  int width = 9;
  uint32_t next = 258;
  bool first = true;
  while (bit + static_cast<size_t>(width) <= s.size() * 8) {
    const uint32_t c = BitsAt(s, bit, width);
    bit += static_cast<size_t>(width);
    codes.push_back(c);
    if (c == 257) break;
    if (c == 256) {
      width = 9;
      next = 258;
      first = true;
    } else if (first) {
      first = false;
    } else if (next <= (1u << width) - 1) {
      ++next;
      if (next == (1u << width) - 1 && width < 14) ++width;
    }
  }
  return codes;
}

// Packs (code, width) pairs most significant bit first; a final partial byte is padded
// with zero bits.
inline Bytes Pack(const std::vector<std::pair<uint32_t, int>>& codes) {
  Bytes out;
  uint32_t acc = 0;
  int n = 0;
  for (auto [code, width] : codes) {
    for (int i = width - 1; i >= 0; --i) {
      acc = (acc << 1) | ((code >> i) & 1u);
      if (++n == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  if (n) out.push_back(static_cast<uint8_t>(acc << (8 - n)));
  return out;
}

// A fresh mkdtemp folder, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ts_lzw_XXXXXX";
    const char* made = mkdtemp(tmpl);
    root_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  std::string Write(const std::string& rel, const Bytes& data) const {
    std::ofstream(Path(rel), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
    return Path(rel);
  }
  Bytes Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }
  // Names in the folder (to see that no temporary file was left behind).
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string root_;
};

}  // namespace lzwtest
