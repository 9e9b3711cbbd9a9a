#pragma once
// Helpers of the picture tests: GIFs made by ImageMagick and its own decode of them, a small
// GIF writer for pictures with exactly known pixels, and the 6-bit colour the adapter shows
// at a pixel.

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display.h"

namespace external::test {

using Bytes = std::vector<uint8_t>;
using Rgb6 = std::array<uint8_t, 3>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Standard output of a command line (the tests' own temporary paths, without blanks); throws
// when it fails.
inline std::string Shell(const std::string& command) {
  std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) throw std::runtime_error("failed: " + command);
  return out;
}

// Whether ImageMagick's convert and identify are there.
inline bool HaveImageMagick() {
  try {
    return Shell("convert -version").find("ImageMagick") != std::string::npos &&
           Shell("identify -version").find("ImageMagick") != std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

// ImageMagick's decode of the first image of a GIF: its size, its place on the logical
// screen and its pixels as 8-bit RGB.
struct Decoded {
  int width = 0, height = 0, left = 0, top = 0;
  std::vector<std::array<uint8_t, 3>> rgb;
};

inline Decoded DecodeWithImageMagick(const std::string& gif, const std::string& scratch) {
  Decoded d;
  std::istringstream geometry(Shell("identify -format '%w %h %X %Y\\n' '" + gif + "[0]'"));
  geometry >> d.width >> d.height >> d.left >> d.top;
  Shell("convert '" + gif + "[0]' +repage -depth 8 rgb:" + scratch);
  const Bytes raw = ReadBytes(scratch);
  if (raw.size() != static_cast<size_t>(3 * d.width * d.height))
    throw std::runtime_error("unexpected decode size of " + gif);
  for (size_t i = 0; i < raw.size(); i += 3) d.rgb.push_back({raw[i], raw[i + 1], raw[i + 2]});
  return d;
}

// The colour the adapter shows at a pixel of page 0, as 6-bit colour register levels.
inline Rgb6 ShownColour(const platform::Display& d, int x, int y) {
  const uint8_t v = d.Page(0)[static_cast<size_t>(y) * d.Width() + x];
  const int reg = d.Mode() == platform::kMode13 ? v : d.Palette()[v & 15];
  return d.ColourRegisters()[reg];
}

// The colour a VGA colour register holds for an 8-bit colour, and the one an EGA palette
// register shows for it (the top two bits of each component at 2/3 and 1/3 intensity).
inline Rgb6 VgaLevels(const std::array<uint8_t, 3>& c) {
  return {static_cast<uint8_t>(c[0] >> 2), static_cast<uint8_t>(c[1] >> 2),
          static_cast<uint8_t>(c[2] >> 2)};
}
inline Rgb6 EgaLevels(const std::array<uint8_t, 3>& c) {
  auto level = [](uint8_t v) {
    return static_cast<uint8_t>((v & 128 ? 42 : 0) + (v & 64 ? 21 : 0));
  };
  return {level(c[0]), level(c[1]), level(c[2])};
}

// A GIF written without compression (literal codes only, a clear code before the code width
// would grow), for pictures whose every pixel a test chooses.
struct GifPicture {
  int width = 0, height = 0;
  Bytes pixels;             // width x height colour indices
  Bytes colours;            // 3 bytes a colour: a global table of 2^k colours
  bool globalTable = true;  // false: the flags still give the table's size
  int left = 0, top = 0;
  bool interlaced = false;
  bool localTable = false;  // the same colours again as the image's own table
  std::string version = "89a";
  bool commentBefore = false;  // a comment extension before the image
  int tableBits() const {
    int bits = 1;
    while ((2 << (bits - 1)) * 3 < static_cast<int>(colours.size())) ++bits;
    return bits;
  }
};

inline Bytes EncodeGif(const GifPicture& g) {
  Bytes out = {'G', 'I', 'F'};
  out.insert(out.end(), g.version.begin(), g.version.end());
  auto word = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 255));
    out.push_back(static_cast<uint8_t>(v >> 8 & 255));
  };
  const int bits = g.tableBits();
  word(g.left + g.width);
  word(g.top + g.height);
  out.push_back(static_cast<uint8_t>((g.globalTable ? 0x80 : 0) | 0x70 | (bits - 1)));
  out.push_back(0);
  out.push_back(0);
  Bytes table = g.colours;
  table.resize(static_cast<size_t>(3 << bits), 0);
  if (g.globalTable) out.insert(out.end(), table.begin(), table.end());
  if (g.commentBefore) {
    const std::string text = "made by the tests";
    out.insert(out.end(), {0x21, 0xFE, static_cast<uint8_t>(text.size())});
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  }
  out.push_back(0x2C);
  word(g.left);
  word(g.top);
  word(g.width);
  word(g.height);
  out.push_back(
      static_cast<uint8_t>((g.localTable ? 0x80 | (bits - 1) : 0) | (g.interlaced ? 0x40 : 0)));
  if (g.localTable) out.insert(out.end(), table.begin(), table.end());

  // Rows in file order.
  std::vector<int> order;
  if (g.interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int r = start[pass]; r < g.height; r += step[pass]) order.push_back(r);
  } else {
    for (int r = 0; r < g.height; ++r) order.push_back(r);
  }
  int maxValue = 1;
  for (uint8_t p : g.pixels) maxValue = std::max<int>(maxValue, p);
  int minSize = 2;
  while ((1 << minSize) <= maxValue) ++minSize;
  const int clear = 1 << minSize, width = minSize + 1;
  Bytes data;
  uint32_t acc = 0;
  int nbits = 0;
  auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      data.push_back(static_cast<uint8_t>(acc & 255));
      acc >>= 8;
      nbits -= 8;
    }
  };
  int sinceClear = clear;  // forces a clear first
  for (int r : order)
    for (int x = 0; x < g.width; ++x) {
      if (sinceClear >= clear - 2) {
        put(clear);
        sinceClear = 0;
      }
      put(g.pixels[static_cast<size_t>(r) * g.width + x]);
      ++sinceClear;
    }
  put(clear + 1);
  if (nbits > 0) data.push_back(static_cast<uint8_t>(acc & 255));
  out.push_back(static_cast<uint8_t>(minSize));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(i),
               data.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

}  // namespace external::test
