#include "platform/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/fonts.h"

namespace platform {
namespace {

Rgb Hex(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Rgb PixelAt(const Display& d, const std::vector<Rgb>& rgb, int x, int y) {
  return rgb[static_cast<size_t>(y) * d.RenderWidth() + x];
}

::testing::AssertionResult SameColour(Rgb actual, Rgb expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X, expected %02X%02X%02X", actual.r, actual.g,
                actual.b, expected.r, expected.g, expected.b);
  return ::testing::AssertionFailure() << buf;
}

TEST(Display, SixteenColourModesShowTheDefaultEgaColours) {
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int mode : {kMode10, kMode12}) {
    Display d;
    d.SetMode(mode);
    for (int c = 0; c < 16; ++c) d.Page(0)[c] = static_cast<uint8_t>(c);
    const auto rgb = d.Render();
    ASSERT_EQ(rgb.size(), static_cast<size_t>(640 * d.Height()));
    for (int c = 0; c < 16; ++c)
      EXPECT_TRUE(SameColour(rgb[c], Hex(expected[c]))) << "colour " << c;
  }
}

TEST(Display, PaletteRegistersAndVisiblePageChooseWhatIsShown) {
  Display d;
  d.Page(0)[0] = 1;
  d.Page(1)[0] = 2;
  d.Palette()[1] = 4;  // colour 1 shown as EGA red
  EXPECT_TRUE(SameColour(d.Render()[0], Hex(0xAA0000)));
  d.SetVisiblePage(1);
  EXPECT_TRUE(SameColour(d.Render()[0], Hex(0x00AA00)));

  // Setting the mode again clears the pages and loads the default palette.
  d.SetMode(kMode10);
  EXPECT_EQ(d.VisiblePage(), 0);
  EXPECT_EQ(d.Page(1)[0], 0);
  EXPECT_EQ(d.Palette()[1], 1);

  // Mode 12h has one page only.
  d.SetMode(kMode12);
  d.SetVisiblePage(1);
  EXPECT_EQ(d.VisiblePage(), 0);
}

TEST(Display, Mode13LoadsTheStandardColourRegisters) {
  Display d;
  d.SetMode(kMode13);
  EXPECT_EQ(d.Width(), 320);
  EXPECT_EQ(d.Height(), 200);
  const struct {
    int index;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},    {6, {42, 21, 0}},  {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {15, {63, 63, 63}}, {16, {0, 0, 0}},   {17, {5, 5, 5}},
      {23, {24, 24, 24}},  {31, {63, 63, 63}}, {32, {0, 0, 63}},  {33, {16, 0, 63}},
      {36, {63, 0, 63}},   {39, {63, 0, 16}},  {40, {63, 0, 0}},  {44, {63, 63, 0}},
      {48, {0, 63, 0}},    {52, {0, 63, 63}},  {55, {0, 16, 63}}, {56, {31, 31, 63}},
      {80, {45, 45, 63}},  {104, {0, 0, 28}},  {105, {7, 0, 28}}, {128, {14, 14, 28}},
      {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}}, {224, {11, 11, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(d.ColourRegisters()[c.index], c.rgb) << c.index;

  // Pixels index the colour registers directly.
  d.Page(0)[5] = 40;
  d.Page(0)[6] = 200;
  const auto rgb = d.Render();
  EXPECT_TRUE(SameColour(rgb[5], Hex(0xFF0000)));
  EXPECT_TRUE(SameColour(rgb[6], {32, 32, 64}));

  // Back in a 16-colour mode the registers decode the EGA colours again.
  d.SetMode(kMode10);
  EXPECT_EQ(d.ColourRegisters()[20], (std::array<uint8_t, 3>{42, 21, 0}));
}

TEST(Display, WritePlanesHonoursMapAndBitMasks) {
  const struct {
    uint8_t before, mapMask, bitMask, value;
    uint8_t after[8];
  } cases[] = {
      {0x00, 0x0F, 0xFF, 0xA5, {15, 0, 15, 0, 0, 15, 0, 15}},
      {0x05, 0x02, 0xF0, 0xFF, {7, 7, 7, 7, 5, 5, 5, 5}},  // one plane, left half only
      {0x0F, 0x01, 0xFF, 0x00, {14, 14, 14, 14, 14, 14, 14, 14}},
      {0x0F, 0x0C, 0x81, 0x00, {3, 15, 15, 15, 15, 15, 15, 3}},
      {0x09, 0x00, 0xFF, 0xFF, {9, 9, 9, 9, 9, 9, 9, 9}},  // no plane enabled
  };
  for (const auto& c : cases) {
    Display d;
    const int x0 = 24, y = 2;
    for (int i = 0; i < 8; ++i) d.Page(1)[y * 640 + x0 + i] = c.before;
    d.WritePlanes(1, y * 80 + x0 / 8, c.mapMask, c.bitMask, c.value);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(d.Page(1)[y * 640 + x0 + i], c.after[i])
          << "map " << int(c.mapMask) << " bits " << int(c.bitMask) << " pixel " << i;
    EXPECT_EQ(d.Page(1)[y * 640 + x0 - 1], 0);  // neighbours untouched
    EXPECT_EQ(d.Page(1)[y * 640 + x0 + 8], 0);
    EXPECT_EQ(d.Page(0)[y * 640 + x0], 0);  // and the other page
  }

  // Offsets outside the page change nothing on either page; the last byte of the page is in.
  Display d;
  d.WritePlanes(0, 80 * 350, 0x0F, 0xFF, 0xFF);
  d.WritePlanes(1, 80 * 350 + 79, 0x0F, 0xFF, 0xFF);
  d.WritePlanes(0, -1, 0x0F, 0xFF, 0xFF);
  for (int page = 0; page < 2; ++page) {
    const uint8_t* p = d.Page(page);
    EXPECT_EQ(std::count(p, p + 640 * 350, 0), 640 * 350) << "page " << page;
  }
  d.WritePlanes(0, 80 * 349 + 79, 0x0F, 0x01, 0xFF);
  EXPECT_EQ(d.Page(0)[640 * 350 - 1], 15);
  EXPECT_EQ(std::count(d.Page(0), d.Page(0) + 640 * 350, 0), 640 * 350 - 1);
  d.SetMode(kMode12);
  d.WritePlanes(0, 80 * 479 + 79, 0x0F, 0x01, 0xFF);  // the last pixel of mode 12h
  EXPECT_EQ(d.Page(0)[640 * 480 - 1], 15);
}

TEST(Display, TextModeDrawsCellsWithTheRomFontAndTheCursor) {
  Display d;
  d.SetMode(kModeText);
  EXPECT_FALSE(d.IsGraphics());
  d.Cell(1, 2) = {'A', 0x9E};  // yellow on blue; the top bit (blink) does not brighten it
  d.cursorColumn = 1, d.cursorRow = 2;
  const auto rgb = d.Render();
  ASSERT_EQ(rgb.size(), 640u * 350u);
  const uint8_t* glyph = Glyph(Font::k8x14, 'A');
  for (int gy = 0; gy < 14; ++gy)
    for (int gx = 0; gx < 8; ++gx) {
      const bool on = gy >= 12 || (glyph[gy] & (0x80 >> gx));  // the cursor fills rows 12-13
      EXPECT_TRUE(SameColour(PixelAt(d, rgb, 8 + gx, 28 + gy), Hex(on ? 0xFFFF55 : 0x0000AA)))
          << gx << "," << gy;
    }
  // A blank cell with the default attribute: black; the neighbour of our cell is one.
  EXPECT_TRUE(SameColour(PixelAt(d, rgb, 16, 40), Hex(0x000000)));

  d.cursorVisible = false;
  const auto hidden = d.Render();
  for (int gx = 0; gx < 8; ++gx)
    EXPECT_TRUE(SameColour(PixelAt(d, hidden, 8 + gx, 28 + 13),
                           Hex((glyph[13] & (0x80 >> gx)) ? 0xFFFF55 : 0x0000AA)));
}

TEST(Fonts, RomFontsAreInCodePage437Order) {
  for (Font f : {Font::k8x8, Font::k8x14, Font::k8x16}) {
    const int h = FontHeight(f);
    int blockRows = 0, spaceRows = 0;
    for (int y = 0; y < h; ++y) {
      blockRows += Glyph(f, 0xDB)[y] == 0xFF;  // full block
      spaceRows += Glyph(f, ' ')[y] == 0x00;
    }
    EXPECT_EQ(blockRows, h) << h;
    EXPECT_EQ(spaceRows, h) << h;
    // The lower half block is empty on top and full at the bottom.
    EXPECT_EQ(Glyph(f, 0xDC)[0], 0x00) << h;
    EXPECT_EQ(Glyph(f, 0xDC)[h - 1], 0xFF) << h;
  }
  EXPECT_EQ(FontHeight(Font::k8x14), 14);
}

// As in a display adapter's ROM, the 8x14 and 8x16 glyphs keep the cell's last row blank, so
// that the next row of the file list, drawn over that row, cuts no underscore or descender;
// only the glyphs that join their neighbours (box drawing, blocks, the integral's halves)
// reach it.
TEST(Fonts, OnlyGlyphsThatJoinTheirNeighboursUseTheCellsLastRow) {
  const auto joins = [](int c) {
    return c == 0x08 || c == 0x0A || (c >= 0xB0 && c <= 0xDF) || c == 0xF4 || c == 0xF5;
  };
  for (Font f : {Font::k8x14, Font::k8x16}) {
    const int h = FontHeight(f);
    std::string onLastRow;
    for (int c = 0; c < 256; ++c)
      if (!joins(c) && Glyph(f, static_cast<uint8_t>(c))[h - 1] != 0) onLastRow += char(c);
    EXPECT_EQ(onLastRow, "") << h;
    // The underscore and the descenders are still there, right above that row.
    for (int c : {0x5F, 0x67, 0x6A, 0x70, 0x71, 0x79, 0x80, 0x87})  // _ g j p q y Ç ç
      EXPECT_NE(
          Glyph(f, uint8_t(c))[h - 2] | Glyph(f, uint8_t(c))[h - 3] | Glyph(f, uint8_t(c))[h - 4],
          0)
          << h << " " << c;
    // Vertical box lines run through the whole cell.
    EXPECT_NE(Glyph(f, 0xB3)[0], 0) << h;
    EXPECT_NE(Glyph(f, 0xB3)[h - 1], 0) << h;
  }
}

// Every size draws, for every code, the character code page 437 gives it, so that a name reads
// the same in the list (8x14), the panels (8x8) and the messages (8x16).
TEST(Fonts, EverySizeDrawsCodePage437sCharacterForEveryCode) {
  for (Font f : {Font::k8x8, Font::k8x14, Font::k8x16}) {
    std::string wrong;
    for (int c = 0; c < 256; ++c) {
      const uint8_t ch = static_cast<uint8_t>(c);
      const bool control = c < 0x20 || c == 0x7F;
      const char32_t want = control ? char32_t(c) : Cp437ToUnicode(ch);
      if (GlyphCharacter(f, ch) != want) wrong += " " + std::to_string(c);
    }
    EXPECT_EQ(wrong, "") << FontHeight(f);
  }
}

// The rows a glyph sets, without the blank rows above and below it.
std::vector<uint8_t> InkRows(Font f, uint8_t ch) {
  const uint8_t* g = Glyph(f, ch);
  int top = 0, bottom = FontHeight(f);
  while (top < bottom && g[top] == 0) ++top;
  while (bottom > top && g[bottom - 1] == 0) --bottom;
  return std::vector<uint8_t>(g + top, g + bottom);
}

// The message panels' 8x16 glyphs are the list's 8x14 shapes: the accented capitals (which
// fill the cell from its top) are the same pixels in both.
TEST(Fonts, AccentedCapitalsLookTheSameInTheListAndInMessages) {
  for (int c : {0x8E, 0x8F, 0x90, 0x99, 0x9A, 0xA5})  // Ä Å É Ö Ü Ñ
    EXPECT_EQ(InkRows(Font::k8x16, uint8_t(c)), InkRows(Font::k8x14, uint8_t(c))) << c;
}

}  // namespace
}  // namespace platform
