#include "external/gif_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/config.h"
#include "dos/dos.h"
#include "dos/temp_tree.h"
#include "external/gif_file.h"
#include "gif_support.h"

namespace external {
namespace {

using test::Bytes;
using test::EncodeGif;
using test::GifPicture;

// Video memory of 1 to 2 pages as a plain buffer, with the palette registers.
struct Memory {
  explicit Memory(size_t size, size_t pages = 1, size_t stride = 0)
      : page0(size, 0xEE), page1(pages > 1 ? size : 0, 0xEE) {
    screen.pages = {page0.data(), pages > 1 ? page1.data() : nullptr};
    screen.pageSize = size;
    screen.pageStride = stride;
    palette.fill(0x3F);
    screen.palette = &palette;
    for (auto& c : dac) c = {1, 2, 3};
    screen.colourRegisters = &dac;
  }
  std::vector<uint8_t> page0, page1;
  std::array<uint8_t, 16> palette;
  std::array<std::array<uint8_t, 3>, 256> dac;
  GifScreen screen;
};

// A picture of w x h pixels whose value at (x, y) is (x + 3y) mod `colours`, with a grey ramp
// as its colour table.
GifPicture Pattern(int w, int h, int colours) {
  GifPicture g;
  g.width = w, g.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.pixels.push_back(static_cast<uint8_t>((x + 3 * y) % colours));
  for (int i = 0; i < colours; ++i)
    g.colours.insert(g.colours.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i * 13)});
  return g;
}

struct Result {
  int rc, error;
};

Result Show(const Bytes& file, Memory& m, const GifParams& p) {
  auto work = std::make_unique<GifWork>();
  GifMemoryInput in(file);
  const int rc = ShowGif(*work, in, m.screen, p);
  return {rc, GifError(*work)};
}

GifParams Params(int layout, int lineBytes, int maxX, int maxY) {
  GifParams p;
  p.layout = layout;
  p.lineBytes = lineBytes;
  p.maxX = maxX, p.maxY = maxY;
  p.x1 = 0, p.y1 = 0, p.x2 = maxX, p.y2 = maxY;
  p.paletteKind = layout == kGifPlanes16 ? kGifEgaPalette : kGifVgaColours;
  return p;
}

TEST(GifDecoder, WorkAreaIsNineteenHundredSeventyTwoParagraphs) {
  EXPECT_EQ(GifWorkSize(), 1972);
}

// Where each layout puts a pixel, with the window put into order and clamped, offsets added,
// and everything outside the window (and outside video memory) left alone.
TEST(GifDecoder, PixelsGoWhereTheLayoutWindowAndOffsetsSay) {
  const struct {
    const char* what;
    int layout, offset, lineBytes, maxX, maxY, x1, y1, x2, y2, xOff, yOff;
  } cases[] = {
      {"bytes, whole screen", kGifBytes256, 0, 40, 39, 29, 0, 0, 39, 29, 0, 0},
      {"bytes, window given backwards", kGifBytes256, 0, 40, 39, 29, 30, 20, 5, 3, 0, 0},
      {"bytes, window past the screen", kGifBytes256, 0, 40, 39, 29, -9, -9, 99, 99, 0, 0},
      {"bytes, offsets", kGifBytes256, 0, 40, 39, 29, 0, 0, 39, 29, 7, -4},
      {"bytes, negative offsets", kGifBytes256, 0, 40, 39, 29, 0, 0, 39, 29, -13, 5},
      {"bytes, screen offset and wider lines", kGifBytes256, 100, 48, 39, 20, 0, 0, 39, 20, 0, 0},
      {"planes, whole screen", kGifPlanes16, 0, 5, 39, 29, 0, 0, 39, 29, 3, 2},
      {"planes, screen offset", kGifPlanes16, 7, 5, 39, 29, 2, 2, 30, 25, 0, 0},
      {"four planes", kGifPlanes256, 0, 10, 39, 29, 0, 0, 39, 29, 1, 1},
  };
  const GifPicture pic = Pattern(23, 17, 32);
  const Bytes file = EncodeGif([&] {
    GifPicture g = pic;
    g.left = 2, g.top = 1;
    return g;
  }());
  for (const auto& c : cases) {
    Memory m(40 * 30);
    GifParams p = Params(c.layout, c.lineBytes, c.maxX, c.maxY);
    p.paletteKind = kGifVgaColours;
    p.screenOffset = c.offset;
    p.x1 = c.x1, p.y1 = c.y1, p.x2 = c.x2, p.y2 = c.y2;
    p.xOffset = c.xOff, p.yOffset = c.yOff;
    if (c.layout == kGifPlanes16) {
      // 16 colours at most: the same pattern in 16 colours.
      GifPicture g = Pattern(23, 17, 16);
      g.left = 2, g.top = 1;
      ASSERT_EQ(Show(EncodeGif(g), m, p).rc, 0) << c.what;
    } else {
      ASSERT_EQ(Show(file, m, p).rc, 0) << c.what;
    }
    const int perAddress = c.layout == kGifPlanes16 ? 8 : c.layout == kGifPlanes256 ? 4 : 1;
    const int colours = c.layout == kGifPlanes16 ? 16 : 32;
    std::vector<uint8_t> expected(40 * 30, 0xEE);
    const int wx1 = std::max(0, std::min(c.x1, c.x2)), wx2 = std::min(c.maxX, std::max(c.x1, c.x2));
    const int wy1 = std::max(0, std::min(c.y1, c.y2)), wy2 = std::min(c.maxY, std::max(c.y1, c.y2));
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) {
        const int sx = 2 + c.xOff + x, sy = 1 + c.yOff + y;
        if (sx < wx1 || sx > wx2 || sy < wy1 || sy > wy2) continue;
        const int place = perAddress * (c.offset + sy * c.lineBytes) + sx;
        if (place >= 0 && place < 40 * 30)
          expected[place] = static_cast<uint8_t>((x + 3 * y) % colours);
      }
    EXPECT_EQ(m.page0, expected) << c.what;
  }
}

// The 640 x 350 screen's second page lies 32768 bytes into each plane.
TEST(GifDecoder, ScreenOffsetReachesTheSecondPage) {
  Memory m(640 * 350, 2, 32768 * 8);
  GifParams p = Params(kGifPlanes16, 80, 639, 349);
  p.screenOffset = 32768;
  GifPicture g = Pattern(16, 4, 16);
  ASSERT_EQ(Show(EncodeGif(g), m, p).rc, 0);
  EXPECT_EQ(m.page0, std::vector<uint8_t>(640 * 350, 0xEE));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(m.page1[y * 640 + x], (x + 3 * y) % 16);

  // The adapter's own memory in that mode is laid out the same way.
  platform::Display d;
  d.SetMode(platform::kMode10);
  GifWork work;
  const Bytes file = EncodeGif(g);
  GifMemoryInput in(file);
  p.yOffset = 2;
  ASSERT_EQ(ShowGif(work, in, GifScreenOf(d), p), 0);
  EXPECT_EQ(d.Page(1)[2 * 640 + 5], 5);
  EXPECT_EQ(d.Page(0)[2 * 640 + 5], 0);
}

TEST(GifDecoder, InterlacedRowsLandInTheirPlaces) {
  for (int height : {1, 2, 3, 5, 8, 9, 13, 17}) {
    GifPicture g = Pattern(5, height, 64);
    g.interlaced = true;
    Memory m(5 * 20);
    ASSERT_EQ(Show(EncodeGif(g), m, Params(kGifBytes256, 5, 4, 19)).rc, 0) << height;
    for (int i = 0; i < 5 * height; ++i) EXPECT_EQ(m.page0[i], g.pixels[i]) << height << " " << i;
    EXPECT_EQ(m.page0[5 * height], 0xEE);
  }
}

// A picture that runs below the window stops there: what lies further in the file is never
// read, so a damaged end goes unnoticed; an interlaced one is read to its end.
TEST(GifDecoder, DecodingStopsBelowTheWindow) {
  GifPicture g = Pattern(40, 60, 200);
  Bytes file = EncodeGif(g);
  file.resize(file.size() / 2);  // the file ends at about row 30
  Memory m(40 * 60);
  GifParams p = Params(kGifBytes256, 40, 39, 59);
  p.y2 = 19;
  EXPECT_EQ(Show(file, m, p).rc, 0);
  EXPECT_EQ(m.page0[19 * 40 + 39], g.pixels[19 * 40 + 39]);
  EXPECT_EQ(m.page0[20 * 40], 0xEE);

  p.yOffset = 25;  // the first row is already below: no image data is read
  Memory below(40 * 60);
  const size_t data = 13 + 768 + 10 + 1;  // header, table, image descriptor, code size
  EXPECT_EQ(Show(Bytes(file.begin(), file.begin() + data), below, p).rc, 0);

  p.yOffset = 0;
  p.y2 = 59;
  const Result whole = Show(file, m, p);
  EXPECT_EQ(whole.rc, -1);
  EXPECT_EQ(whole.error, kGifFileEnded);

  g.interlaced = true;
  Bytes interlaced = EncodeGif(g);
  interlaced.resize(interlaced.size() / 2);
  p.y2 = 19;
  EXPECT_EQ(Show(interlaced, m, p).error, kGifFileEnded);
}

TEST(GifDecoder, WindowOffTheScreenSucceedsWithoutOpeningTheFile) {
  class NoFile : public GifInput {
   public:
    bool Open(int& error) override {
      error = 102;
      return false;
    }
    bool Read(uint8_t*, size_t, size_t&, int&) override { return false; }
    bool Close(int&) override { return true; }
  };
  const struct {
    int x1, y1, x2, y2;
  } windows[] = {{-10, 0, -1, 10}, {40, 0, 50, 10}, {0, -5, 10, -1}, {0, 30, 10, 40}};
  for (const auto& w : windows) {
    GifParams p = Params(kGifBytes256, 40, 39, 29);
    p.x1 = w.x1, p.y1 = w.y1, p.x2 = w.x2, p.y2 = w.y2;
    GifWork work;
    NoFile in;
    Memory m(40 * 30);
    EXPECT_EQ(ShowGif(work, in, m.screen, p), 0) << w.x1 << "," << w.y1;
  }
  GifWork work;
  NoFile in;
  Memory m(40 * 30);
  EXPECT_EQ(ShowGif(work, in, m.screen, Params(kGifBytes256, 40, 39, 29)), -1);
  EXPECT_EQ(GifError(work), 102);
}

TEST(GifDecoder, PaletteRegistersAndTheCallersTable) {
  GifPicture g = Pattern(4, 2, 4);
  g.colours = {0, 0, 0, 255, 128, 64, 127, 191, 63, 200, 100, 50};
  const Bytes file = EncodeGif(g);

  // EGA palette registers: rgbRGB from the top two bits of each component.
  Memory ega(64);
  std::array<uint8_t, 12> table{};
  int count = 0;
  GifParams p = Params(kGifPlanes16, 1, 7, 7);
  p.colourTable = table;
  p.colourCount = &count;
  ASSERT_EQ(Show(file, ega, p).rc, 0);
  EXPECT_EQ(ega.palette[0], 0);
  EXPECT_EQ(ega.palette[1], 4 | 32 | 2 | 8);  // 255 = 11111111b, 128 = 10000000b, 64 = 01000000b
  EXPECT_EQ(ega.palette[2], 32 | 2);          // 127 = 01111111b, 191 = 10111111b, 63 = 00111111b
  EXPECT_EQ(ega.palette[3], 4 | 32 | 16);     // 200 = 11001000b, 100 = 01100100b, 50 = 00110010b
  EXPECT_EQ(ega.palette[4], 0x3F);            // beyond the table: untouched
  EXPECT_EQ(ega.dac[0], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Bytes(table.begin(), table.end()), g.colours);

  // VGA colour registers: each component divided by 4; on a planar screen the palette
  // registers then point at colour registers 0 to 15.
  Memory vga(64);
  p.paletteKind = kGifVgaColours;
  ASSERT_EQ(Show(file, vga, p).rc, 0);
  EXPECT_EQ(vga.dac[1], (std::array<uint8_t, 3>{63, 32, 16}));
  EXPECT_EQ(vga.dac[3], (std::array<uint8_t, 3>{50, 25, 12}));
  EXPECT_EQ(vga.dac[4], (std::array<uint8_t, 3>{1, 2, 3}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.palette[i], i);

  Memory bytes(64);
  ASSERT_EQ(Show(file, bytes, Params(kGifBytes256, 8, 7, 7)).rc, 0);
  EXPECT_EQ(bytes.dac[2], (std::array<uint8_t, 3>{31, 47, 15}));
  EXPECT_EQ(bytes.palette[0], 0x3F);

  // Keep palette: the pixels are drawn, the registers are left alone.
  Memory kept(64);
  GifParams keep = Params(kGifBytes256, 8, 7, 7);
  keep.keepPalette = true;
  ASSERT_EQ(Show(file, kept, keep).rc, 0);
  EXPECT_EQ(kept.dac[1], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(kept.page0[1], 1);

  // No global table: nothing loaded, the count negated.
  g.globalTable = false;
  Memory none(64);
  GifParams q = Params(kGifBytes256, 8, 7, 7);
  q.colourCount = &count;
  ASSERT_EQ(Show(EncodeGif(g), none, q).rc, 0);
  EXPECT_EQ(count, -4);
  EXPECT_EQ(none.dac[1], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(none.page0[2], 2);
}

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
  return b;
}

// Each failure and its code; what was drawn before it stays.
TEST(GifDecoder, FailuresAndTheirCodes) {
  const GifPicture small = Pattern(6, 4, 4);
  const Bytes good = EncodeGif(small);
  GifPicture many = Pattern(6, 4, 32);
  GifPicture local = small;
  local.localTable = true;
  GifPicture wide = Pattern(1536, 1, 4);
  GifPicture tooWide = wide;
  tooWide.left = 1;
  // The first code after the clear code may not name a string yet (next free code is 6).
  const size_t data = 13 + 12 + 10 + 2;  // header, table, image descriptor, size and length
  const Bytes badCode = Patched(good, data, {0x3C});  // codes 4 (clear) then 7
  const Bytes noImage = Patched(good, 13 + 12, {';'});
  Bytes endsEarly = good;
  endsEarly.resize(good.size() - 8);
  Bytes emptyData = good;  // the data's first sub-block is its end
  emptyData.resize(data - 1);
  emptyData.insert(emptyData.end(), {0, 0x3B});

  const struct {
    const char* what;
    Bytes file;
    GifParams params;
    int code;
  } cases[] = {
      {"layout above 2", good,
       [] {
         GifParams p = Params(kGifBytes256, 8, 7, 7);
         p.layout = 3;
         return p;
       }(),
       kGifBadLayout},
      {"palette kind above 1", good,
       [] {
         GifParams p = Params(kGifBytes256, 8, 7, 7);
         p.paletteKind = 2;
         return p;
       }(),
       kGifBadPaletteKind},
      {"EGA registers with 256 colours", good,
       [] {
         GifParams p = Params(kGifBytes256, 8, 7, 7);
         p.paletteKind = kGifEgaPalette;
         return p;
       }(),
       kGifBadPaletteKind},
      {"32 colours on 16-colour planes", EncodeGif(many), Params(kGifPlanes16, 1, 7, 7),
       kGifTooManyColours},
      {"not a GIF", Patched(good, 0, {'J', 'P', 'G'}), Params(kGifBytes256, 8, 7, 7), kGifNotGif},
      {"an empty file", Bytes{}, Params(kGifBytes256, 8, 7, 7), kGifFileEnded},
      {"a local colour table", EncodeGif(local), Params(kGifBytes256, 8, 7, 7), kGifBadImage},
      {"wider than 1536 pixels", EncodeGif(tooWide), Params(kGifBytes256, 8, 7, 7), kGifBadImage},
      {"a trailer instead of an image", noImage, Params(kGifBytes256, 8, 7, 7), kGifBadImage},
      {"a code past the next free one", badCode, Params(kGifBytes256, 8, 7, 7), kGifBadCode},
      {"the file ends in the data", endsEarly, Params(kGifBytes256, 8, 7, 7), kGifFileEnded},
      {"the data ends before the picture", emptyData, Params(kGifBytes256, 8, 7, 7), kGifFileEnded},
  };
  for (const auto& c : cases) {
    Memory m(64);
    const Result r = Show(c.file, m, c.params);
    EXPECT_EQ(r.rc, -1) << c.what;
    EXPECT_EQ(r.error, c.code) << c.what;
  }
  Memory m(1536);
  EXPECT_EQ(Show(EncodeGif(wide), m, Params(kGifBytes256, 1536, 1535, 0)).rc, 0);
  EXPECT_EQ(m.page0[1535], 1535 % 4);

  // The rows before the end of the file are drawn.
  GifPicture tall = Pattern(30, 40, 100);
  Bytes cut = EncodeGif(tall);
  cut.resize(cut.size() / 2);
  Memory part(30 * 40);
  ASSERT_EQ(Show(cut, part, Params(kGifBytes256, 30, 29, 39)).error, kGifFileEnded);
  for (int i = 0; i < 30 * 10; ++i) ASSERT_EQ(part.page0[i], tall.pixels[i]) << i;
}

TEST(GifDecoder, ExtensionsAreSkippedAndBothVersionsRead) {
  for (const char* version : {"87a", "89a"}) {
    GifPicture g = Pattern(9, 5, 8);
    g.version = version;
    g.commentBefore = true;
    Memory m(9 * 5);
    ASSERT_EQ(Show(EncodeGif(g), m, Params(kGifBytes256, 9, 8, 4)).rc, 0) << version;
    EXPECT_EQ(m.page0, g.pixels) << version;
  }
}

// Failures to open or read the file give the critical-error code of a drive failure, or 100
// plus the DOS error number.
TEST(GifDecoder, FileErrorsThroughTheDosLayer) {
  dos::test::TempTree t;
  t.File("C/PIC.GIF", std::string(20, 'x'));
  dos::Config config;
  config.drives = {{'C', t.Path("C")}, {'A', t.Path("no-floppy")}};
  dos::Dos d(config);
  GifWork work;
  Memory m(64);
  const GifParams p = Params(kGifBytes256, 8, 7, 7);
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"C:\\MISSING.GIF", 100 + dos::kFileNotFound},
      {"C:\\NODIR\\X.GIF", 100 + dos::kPathNotFound},
      {"A:\\X.GIF", dos::kCritNotReady},
      {"C:\\PIC.GIF", kGifNotGif},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowGifFile(work, d, c.name, m.screen, p), -1) << c.name;
    EXPECT_EQ(GifError(work), c.code) << c.name;
  }
  EXPECT_EQ(GifErrorOfDos(dos::kGeneralFailure), dos::kCritGeneral);
  EXPECT_EQ(GifErrorOfDos(dos::kAccessDenied), 105);
}

}  // namespace
}  // namespace external
