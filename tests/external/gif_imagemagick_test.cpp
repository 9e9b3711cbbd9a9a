// Pictures made by another program: GIFs written by ImageMagick, decoded by the viewer's
// decoder onto the adapter, and compared pixel for pixel with ImageMagick's own decode in
// the colour register levels the adapter holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/temp_tree.h"
#include "external/gif_decoder.h"
#include "gif_support.h"

namespace external {
namespace {

using test::Bytes;
using test::Decoded;
using test::Rgb6;

class ImageMagickGif : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  // Runs convert with the arguments and the output file name; returns its path.
  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = tree.Path(name);
    test::Shell("convert " + args + " " + (name.starts_with("87") ? "GIF87:" : "") + path);
    return path;
  }
  Decoded Reference(const std::string& gif) {
    return test::DecodeWithImageMagick(gif, tree.Path("reference.rgb"));
  }
  // Decodes the file onto the display in `mode`; returns ShowGif's result and the error.
  std::pair<int, int> Show(const Bytes& file, int mode, int layout, int paletteKind,
                           int lineBytes) {
    display.SetMode(mode);
    GifParams p;
    p.layout = layout;
    p.lineBytes = lineBytes;
    p.maxX = display.Width() - 1, p.maxY = display.Height() - 1;
    p.x1 = 0, p.y1 = 0, p.x2 = p.maxX, p.y2 = p.maxY;
    p.paletteKind = paletteKind;
    GifMemoryInput in(file);
    const int rc = ShowGif(*work, in, GifScreenOf(display), p);
    return {rc, GifError(*work)};
  }
  // Every pixel of ImageMagick's decode against the colour shown at its place.
  void ExpectSame(const Decoded& ref, bool ega, const std::string& what, int rows = -1) {
    int wrong = 0;
    for (int y = 0; y < (rows < 0 ? ref.height : rows); ++y)
      for (int x = 0; x < ref.width; ++x) {
        const auto& c = ref.rgb[static_cast<size_t>(y) * ref.width + x];
        const Rgb6 want = ega ? test::EgaLevels(c) : test::VgaLevels(c);
        const Rgb6 got = test::ShownColour(display, ref.left + x, ref.top + y);
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") shows " << int(got[0]) << ","
                        << int(got[1]) << "," << int(got[2]) << " for " << int(c[0]) << ","
                        << int(c[1]) << "," << int(c[2]);
      }
    EXPECT_EQ(wrong, 0) << what;
  }

  dos::test::TempTree tree;
  platform::Display display;
  std::unique_ptr<GifWork> work = std::make_unique<GifWork>();
};

// 256-colour pictures on the 320 x 200 screen: both versions, 2 to 256 colours, interlaced
// ones, extensions before the image (comment, animation loop and frame delay) and a picture
// placed inside a larger logical screen.
TEST_F(ImageMagickGif, PicturesShowTheirPixelsAndColoursOnThe256ColourScreen) {
  const struct {
    const char* name;
    const char* args;
  } cases[] = {
      {"87a-256.gif", "-size 150x90 -seed 11 plasma:fractal -colors 256"},
      {"89a-256-interlaced.gif", "-size 161x97 -seed 12 plasma:fractal -colors 256 -interlace GIF"},
      {"89a-2.gif", "-size 37x23 -seed 13 plasma:fractal -colors 2"},
      {"89a-4-interlaced.gif", "-size 64x41 -seed 14 plasma:fractal -colors 4 -interlace GIF"},
      {"87a-16.gif", "-size 99x66 -seed 15 plasma:fractal -colors 16"},
      {"89a-extensions.gif",
       "-delay 20 -loop 0 -comment hello \\( -size 70x50 -seed 16 plasma:fractal -colors 50 \\) "
       "\\( -size 70x50 xc:navy \\)"},
      {"89a-placed.gif", "-size 40x30 -seed 17 plasma:fractal -colors 100 -repage 200x150+23+17"},
      {"89a-full-screen.gif", "-size 320x200 -seed 18 plasma:fractal -colors 256"},
  };
  for (const auto& c : cases) {
    const std::string gif = Make(c.name, c.args);
    const Decoded ref = Reference(gif);
    const auto [rc, error] =
        Show(test::ReadBytes(gif), platform::kMode13, kGifBytes256, kGifVgaColours, 320);
    ASSERT_EQ(rc, 0) << c.name << " error " << error;
    ExpectSame(ref, false, c.name);
  }
  const Bytes version = test::ReadBytes(tree.Path("87a-256.gif"));
  EXPECT_EQ(std::string(version.begin(), version.begin() + 6), "GIF87a");
}

// 16-colour pictures on the 640 x 480 screen (colour registers) and the 640 x 350 screen
// (EGA palette registers).
TEST_F(ImageMagickGif, SixteenColourPicturesOnThePlanarScreens) {
  const std::string plain = Make("16.gif", "-size 300x200 -seed 21 plasma:fractal -colors 16");
  const std::string interlaced =
      Make("16i.gif", "-size 211x150 -seed 22 plasma:fractal -colors 16 -interlace GIF");
  const std::string eight = Make("8.gif", "-size 90x60 -seed 23 plasma:fractal -colors 8");
  for (const std::string& gif : {plain, interlaced, eight}) {
    const Decoded ref = Reference(gif);
    const Bytes file = test::ReadBytes(gif);
    auto [rc, error] = Show(file, platform::kMode12, kGifPlanes16, kGifVgaColours, 80);
    ASSERT_EQ(rc, 0) << gif << " error " << error;
    ExpectSame(ref, false, gif + " on 640 x 480");
    std::tie(rc, error) = Show(file, platform::kMode10, kGifPlanes16, kGifEgaPalette, 80);
    ASSERT_EQ(rc, 0) << gif << " error " << error;
    ExpectSame(ref, true, gif + " on 640 x 350");
  }
  // More than 16 colours do not go on a 16-colour screen.
  const std::string many = Make("64.gif", "-size 40x40 -seed 24 plasma:fractal -colors 64");
  EXPECT_EQ(Show(test::ReadBytes(many), platform::kMode12, kGifPlanes16, kGifVgaColours, 80),
            std::make_pair(-1, static_cast<int>(kGifTooManyColours)));
}

// The offset of the first image descriptor in a file (after the header, the global table
// and any extensions).
size_t ImageDescriptorAt(const Bytes& b) {
  size_t at = 13;
  if (b[10] & 0x80) at += static_cast<size_t>(3 * (2 << (b[10] & 7)));
  while (b[at] == 0x21) {
    at += 2;
    while (b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  return at;
}

// A file whose global colour table is taken away, and one whose first image carries it as
// its own table.
TEST_F(ImageMagickGif, FilesWithoutAGlobalTableOrWithALocalOne) {
  const std::string gif = Make("t.gif", "-size 60x40 -seed 31 plasma:fractal -colors 32");
  const Bytes file = test::ReadBytes(gif);
  ASSERT_TRUE(file[10] & 0x80);
  const size_t tableBytes = static_cast<size_t>(3 * (2 << (file[10] & 7)));
  const Bytes table(file.begin() + 13, file.begin() + 13 + static_cast<long>(tableBytes));
  const Decoded ref = Reference(gif);

  // Without a global table: the palette stays as the mode set it, the pixels are the same
  // indices, which ImageMagick's decode tells by their colours.
  Bytes bare(file.begin(), file.begin() + 13);
  bare[10] &= 0x7F;
  bare.insert(bare.end(), file.begin() + 13 + static_cast<long>(tableBytes), file.end());
  const auto defaults = platform::Display().ColourRegisters();
  auto [rc, error] = Show(bare, platform::kMode13, kGifBytes256, kGifVgaColours, 320);
  ASSERT_EQ(rc, 0) << error;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      const uint8_t v = display.Page(0)[y * 320 + x];
      const auto& c = ref.rgb[static_cast<size_t>(y) * ref.width + x];
      ASSERT_EQ((std::array<uint8_t, 3>{table[3 * v], table[3 * v + 1], table[3 * v + 2]}), c)
          << x << "," << y;
    }
  platform::Display fresh;
  fresh.SetMode(platform::kMode13);
  EXPECT_EQ(display.ColourRegisters(), fresh.ColourRegisters());
  (void)defaults;

  // The table moved into the first image: refused.
  Bytes local = bare;
  const size_t at = ImageDescriptorAt(local);
  local[at + 9] |= static_cast<uint8_t>(0x80 | (file[10] & 7));
  local.insert(local.begin() + static_cast<long>(at + 10), table.begin(), table.end());
  std::tie(rc, error) = Show(local, platform::kMode13, kGifBytes256, kGifVgaColours, 320);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(error, kGifBadImage);
}

// Cut anywhere, a file gives "the file ended" and shows what was decoded up to there; a
// corrupted one never crashes, hangs or draws outside the screen.
TEST_F(ImageMagickGif, TruncatedAndCorruptFiles) {
  const std::string gif = Make("c.gif", "-size 200x120 -seed 41 plasma:fractal -colors 256");
  const Bytes file = test::ReadBytes(gif);
  const Decoded ref = Reference(gif);
  for (size_t cut : {size_t{0}, size_t{5}, size_t{12}, size_t{200}, file.size() / 3,
                     file.size() / 2, file.size() - 40}) {
    const Bytes part(file.begin(), file.begin() + static_cast<long>(cut));
    const auto [rc, error] = Show(part, platform::kMode13, kGifBytes256, kGifVgaColours, 320);
    EXPECT_EQ(rc, -1) << cut;
    EXPECT_EQ(error, kGifFileEnded) << cut;
  }
  // Half the file holds well over the first tenth of the rows.
  Show(Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)), platform::kMode13,
       kGifBytes256, kGifVgaColours, 320);
  ExpectSame(ref, false, "first rows of half the file", ref.height / 10);

  uint32_t seed = 1;
  for (int round = 0; round < 200; ++round) {
    Bytes bad = file;
    for (int k = 0; k < 1 + round % 8; ++k) {
      seed = seed * 1103515245 + 12345;
      const size_t at = 13 + 768 + (seed >> 8) % (bad.size() - 13 - 768);
      bad[at] = static_cast<uint8_t>(seed >> 3);
    }
    const auto [rc, error] = Show(bad, platform::kMode13, kGifBytes256, kGifVgaColours, 320);
    if (rc != 0) {
      EXPECT_TRUE(error == kGifFileEnded || error == kGifBadCode || error == kGifBadImage)
          << "round " << round << " error " << error;
    }
  }
}

}  // namespace
}  // namespace external
