#include "ui/styled_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"

namespace ui {
namespace {

using Point = std::pair<int, int>;

class StyledTextTest : public ::testing::Test {
 protected:
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  Ui ui{machine};

  void Paint(uint8_t colour) { std::fill_n(machine.display.Page(0), 640 * 350, colour); }
  // Every pixel of page 0 that is not `background`, with its colour.
  std::map<Point, int> Drawn(uint8_t background) const {
    std::map<Point, int> out;
    for (int i = 0; i < 640 * 350; ++i)
      if (machine.display.Page(0)[i] != background)
        out[{i % 640, i / 640}] = machine.display.Page(0)[i];
    return out;
  }
};

// Where the label style puts the glyph pixels of ch with the pen at (x, y): rows 0 to 6 one
// pixel right of the cell, row 7 slanted back by one, the last glyph column never drawn;
// each pixel's shadow one left and one down unless a glyph pixel covers it.
std::map<Point, int> ExpectedLabel(uint8_t ch, int x, int y, int colour, bool shadow) {
  const uint8_t* glyph = platform::Glyph(platform::Font::k8x8, ch);
  std::map<Point, int> glyphPixels, out;
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 7; ++j)
      if (glyph[r] & (0x80 >> j)) glyphPixels[{(r < 7 ? x + 1 : x) + j, y + r}] = colour;
  if (shadow)
    for (const auto& [p, c] : glyphPixels) out[{p.first - 1, p.second + 1}] = 0;
  for (const auto& [p, c] : glyphPixels) out[p] = c;
  return out;
}

TEST_F(StyledTextTest, LabelGlyphsAreShiftedSlantedAndShadowed) {
  for (int ch = 33; ch < 127; ++ch) {
    Paint(3);
    TextStyle style = LabelStyle();
    style.x = 100, style.y = 50;
    DrawStyledText(ui, std::string(1, static_cast<char>(ch)), style);
    ASSERT_EQ(Drawn(3), ExpectedLabel(static_cast<uint8_t>(ch), 100, 50, 15, true))
        << "character " << static_cast<char>(ch);
  }
}

TEST_F(StyledTextTest, BlackTextWithoutShadowDrawsOnlyBlack) {
  Paint(7);
  TextStyle style{.x = 300, .y = 200, .dx = 9, .dy = 0, .colour = 0, .shadow = 0};
  DrawStyledText(ui, "M", style);
  EXPECT_EQ(Drawn(7), ExpectedLabel('M', 300, 200, 0, false));
}

TEST_F(StyledTextTest, PenAdvancesPerCharacterAndSpacesDrawNothing) {
  Paint(3);
  TextStyle style = LabelStyle();
  style.x = 203, style.y = 100;
  DrawStyledText(ui, "Continue", style);
  EXPECT_EQ(style.x, 267);
  EXPECT_EQ(style.y, 100);
  EXPECT_EQ(style.slant, 7);  // 0 stands for 7 and is set on first use

  Paint(3);
  TextStyle spaced{.x = 10, .y = 10, .dx = 9, .dy = 2};
  DrawStyledText(ui, "   ", spaced);
  EXPECT_TRUE(Drawn(3).empty());
  EXPECT_EQ(spaced.x, 37);
  EXPECT_EQ(spaced.y, 16);

  // The second character starts where the pen was left.
  Paint(3);
  TextStyle pen = LabelStyle();
  pen.x = 50, pen.y = 60;
  DrawStyledText(ui, "I", pen);
  DrawStyledText(ui, "I", pen);
  auto expected = ExpectedLabel('I', 50, 60, 15, true);
  for (const auto& [p, c] : ExpectedLabel('I', 58, 60, 15, true))
    expected[p] = c;  // drawn later, so over the first
  EXPECT_EQ(Drawn(3), expected);
}

TEST_F(StyledTextTest, SmallerSlantDivisorShiftsMoreRows) {
  Paint(3);
  TextStyle style{.x = 100, .y = 50, .shadow = 0, .slant = 3};
  DrawStyledText(ui, "\xDB", style);  // a full block: every row is 8 bits
  for (int r = 0; r < 8; ++r) {
    const int s = r / 3;
    const int right = 100 + (s == 0 ? 7 : 6);
    for (int x = 90; x < 115; ++x) {
      const bool on = x >= 100 - s + 1 && x <= right;
      EXPECT_EQ(machine.display.Page(0)[(50 + r) * 640 + x], on ? 15 : 3) << x << "," << 50 + r;
    }
  }
}

TEST_F(StyledTextTest, TextAtTheScreenEdgeIsClipped) {
  Paint(3);
  TextStyle style = LabelStyle();
  style.x = 636, style.y = 345;
  DrawStyledText(ui, "WW", style);
  for (const auto& [p, c] : ExpectedLabel('W', 636, 345, 15, true))
    if (p.first < 640 && p.second < 350) {
      EXPECT_EQ(machine.display.Page(0)[p.second * 640 + p.first], c);
    }
  EXPECT_EQ(style.x, 652);
}

}  // namespace
}  // namespace ui
