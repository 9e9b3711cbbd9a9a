// Fuzz target of the picture viewer's decoder: the first 16 bytes choose the call's
// parameters (layout, palette kind, screen, window, offsets), the rest is the file. The
// decoder must stay inside its work area and the video memory it is given (AddressSanitizer,
// UndefinedBehaviorSanitizer), end with success or one of its error codes, write 16-colour
// values only on the planar layout, and leave the palette alone when asked to. The seeds are
// small pictures of every kind the decoder meets (bench/fuzz_gif.sh adds GIFs made by
// ImageMagick).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../external/gif_support.h"
#include "external/gif_decoder.h"
#include "fuzz_support.h"

namespace {

using namespace external;

constexpr size_t kParamBytes = 16;
// Two pages of 320 x 200: small enough to check whole after every run.
constexpr size_t kPageSize = 320 * 200;
constexpr uint8_t kUntouched = 0xEE;

int16_t Signed(const uint8_t* p) {
  return static_cast<int16_t>(p[0] | p[1] << 8);
}

// A picture with the parameter byte in front (1: 256 colours a byte each, 4: 16 colours on
// planes with colour registers, 0: the same with EGA palette registers) and zeros for the
// rest of the parameters: the whole screen as the window.
fuzz::Seed PictureSeed(const char* name, uint8_t parameters, external::test::GifPicture g) {
  std::string bytes(kParamBytes, '\0');
  bytes[0] = static_cast<char>(parameters);
  const external::test::Bytes file = external::test::EncodeGif(g);
  bytes.append(file.begin(), file.end());
  return {name, bytes};
}

std::vector<fuzz::Seed> Seeds() {
  auto picture = [](int w, int h, int colours) {
    external::test::GifPicture g;
    g.width = w, g.height = h;
    for (int i = 0; i < w * h; ++i)
      g.pixels.push_back(static_cast<uint8_t>((i * 7 + i / w) % colours));
    for (int i = 0; i < colours; ++i)
      g.colours.insert(g.colours.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), 9});
    return g;
  };
  external::test::GifPicture interlaced = picture(21, 19, 200);
  interlaced.interlaced = true;
  external::test::GifPicture placed = picture(9, 7, 16);
  placed.left = 5, placed.top = 3;
  placed.commentBefore = true;
  placed.version = "87a";
  external::test::GifPicture bare = picture(12, 5, 4);
  bare.globalTable = false;
  external::test::GifPicture local = picture(4, 4, 4);
  local.localTable = true;
  return {PictureSeed("bytes256", 1, picture(30, 20, 256)),
          PictureSeed("interlaced", 1, interlaced),
          PictureSeed("planes16", 4, picture(40, 9, 16)),
          PictureSeed("ega", 0, placed),
          PictureSeed("no-table", 1, bare),
          PictureSeed("local-table", 1, local)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParamBytes) return 0;
  static std::vector<uint8_t> page0(kPageSize), page1(kPageSize);
  static auto work = std::make_unique<GifWork>();
  std::memset(page0.data(), kUntouched, kPageSize);
  std::memset(page1.data(), kUntouched, kPageSize);
  std::array<uint8_t, 16> palette{};
  std::array<std::array<uint8_t, 3>, 256> dac{};
  palette.fill(0x55);
  GifScreen screen;
  screen.pages = {page0.data(), page1.data()};
  screen.pageSize = kPageSize;
  screen.pageStride = kPageSize;
  screen.palette = &palette;
  screen.colourRegisters = &dac;

  // Mostly sensible screens, sometimes anything at all.
  GifParams p;
  const uint8_t choice = data[0];
  p.layout = choice & 3;  // 3: a bad layout
  p.paletteKind = (choice >> 2) & 1;
  p.keepPalette = (choice >> 3) & 1;
  const bool wild = (choice >> 4) == 0xF;
  if (wild) {
    p.screenOffset = Signed(data + 1);
    p.lineBytes = Signed(data + 3);
    p.maxX = Signed(data + 5), p.maxY = Signed(data + 7);
  } else {
    p.lineBytes = p.layout == kGifBytes256 ? 320 : p.layout == kGifPlanes256 ? 80 : 40;
    p.maxX = 319, p.maxY = 199;
  }
  p.x1 = Signed(data + 9) % 400, p.y1 = data[11] * 2 - 20;
  p.x2 = p.maxX - data[12], p.y2 = p.maxY - data[13];
  p.xOffset = static_cast<int8_t>(data[14]) * 8, p.yOffset = static_cast<int8_t>(data[15]) * 4;
  std::array<uint8_t, 768> table{};
  p.colourTable = table;
  int count = 0;
  p.colourCount = &count;

  GifMemoryInput in({data + kParamBytes, size - kParamBytes});
  const int rc = ShowGif(*work, in, screen, p);
  if (rc != 0 && rc != -1) std::abort();
  if (rc == -1) {
    const int e = GifError(*work);
    if (e < kGifBadPaletteKind || e > kGifFileEnded) std::abort();  // no file errors in memory
  }
  if (p.layout == kGifPlanes16)
    for (size_t i = 0; i < kPageSize; ++i)
      if ((page0[i] != kUntouched && page0[i] > 15) || (page1[i] != kUntouched && page1[i] > 15))
        std::abort();
  if (p.keepPalette)
    for (uint8_t v : palette)
      if (v != 0x55) std::abort();
  return 0;
}
