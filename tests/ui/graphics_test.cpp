/*
 * Pins down the pixel results of the drawing calls on a headless machine. A test paints or
 * scribbles page 0 to a known state, makes its calls through `ui`, then reads the display memory
 * back, either pixel by pixel or as the set of points that changed. Page memory holds one byte per
 * pixel, 640 to a row and 350 rows, while the save buffers hold separate bit planes. Because a
 * change is found by comparing colours, the background has to differ from what is drawn, or a
 * write leaves no trace.
 */
#include "ui/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"

namespace ui {
namespace {

using Point = std::pair<int, int>;
using Points = std::set<Point>;

class GraphicsTest : public ::testing::Test {
 protected:
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  // Must stay below `machine`: members are built in the order they are declared, and this one is
  // constructed from the machine.
  Ui ui{machine};

  uint8_t Px(int x, int y, int page = 0) const { return machine.display.Page(page)[y * 640 + x]; }
  std::vector<uint8_t> Snapshot(int page = 0) const {
    const uint8_t* p = machine.display.Page(page);
    // The two pointers are taken as an iterator range, so the result is a copy that later drawing
    // can't alter.
    return {p, p + 640 * 350};
  }
  // The pixels of page 0 that differ from `before`.
  Points Changed(const std::vector<uint8_t>& before) const {
    Points out;
    // The index is split back into a point: 1283 becomes x = 1283 % 640 = 3, y = 1283 / 640 = 2.
    for (int i = 0; i < 640 * 350; ++i)
      if (machine.display.Page(0)[i] != before[i]) out.insert({i % 640, i / 640});
    return out;
  }
  // Every pixel a different colour pattern, so that nothing can hide a stray write.
  void Scribble(int page = 0, int seed = 1) {
    uint8_t* p = machine.display.Page(page);
    uint32_t v = static_cast<uint32_t>(seed);
    for (int i = 0; i < 640 * 350; ++i) {
      // A fixed generator with unsigned wraparound, so a seed gives the same page on each run.
      // Bits 16 to 19 become the colour, which keeps it within 0 to 15.
      v = v * 1103515245u + 12345u;
      p[i] = static_cast<uint8_t>((v >> 16) & 15);
    }
  }
  void Paint(uint8_t colour) { std::fill_n(machine.display.Page(0), 640 * 350, colour); }
};

// Both corners are inclusive, so Rect(10, 10, 10, 10) is one point, and a second corner left of or
// above the first gives the empty set.
Points Rect(int x1, int y1, int x2, int y2) {
  Points out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.insert({x, y});
  return out;
}

Points Minus(Points a, const Points& b) {
  for (const Point& p : b) a.erase(p);
  return a;
}

TEST_F(GraphicsTest, FillBoxTouchesExactlyFillAndFrame) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, frame, fill, fh, fw;
    Points expected;
  };
  // A colour of -1 leaves that part undrawn. The frame lies outside the rectangle, fh rows above
  // and below and fw columns at each side: in "fill and frame" 7 - 2 = 5, 3 - 1 = 2, 20 + 2 = 22
  // and 9 + 1 = 10 give Rect(5, 2, 22, 10).
  const Case cases[] = {
      {"single pixel", 10, 10, 10, 10, 0, 4, 0, 0, {{10, 10}}},
      {"nothing at all", 10, 10, 10, 10, 0, -1, 0, 0, {}},
      {"outline only", 100, 50, 200, 60, 0, -1, 1, 1,
       Minus(Rect(99, 49, 201, 61), Rect(100, 50, 200, 60))},
      // Top and bottom bars reach past both sides; side bars cover only the rectangle's rows.
      {"thick frame", 100, 50, 200, 60, 2, -1, 4, 5,
       Minus(Rect(95, 46, 205, 64), Rect(100, 50, 200, 60))},
      {"side bars only", 100, 50, 200, 60, 2, -1, 0, 3,
       Minus(Rect(97, 50, 203, 60), Rect(100, 50, 200, 60))},
      {"bars only", 100, 50, 200, 60, 2, -1, 2, 0,
       Minus(Rect(100, 48, 200, 62), Rect(100, 50, 200, 60))},
      {"fill and frame", 7, 3, 20, 9, 2, 5, 1, 2, Rect(5, 2, 22, 10)},
  };
  for (const Case& c : cases) {
    // No case draws in colour 9, so each pixel that is written shows up as changed.
    Paint(9);
    const auto before = Snapshot();
    FillBox(ui, c.x1, c.y1, c.x2, c.y2, c.frame, c.fill, c.fh, c.fw);
    EXPECT_EQ(Changed(before), c.expected) << c.name;
  }
  // The point sets can't tell fill from frame, so the last case is drawn again and its colours are
  // read: 5 at the rectangle's own corners, 2 in the bars around them.
  Paint(9);
  FillBox(ui, 7, 3, 20, 9, 2, 5, 1, 2);
  EXPECT_EQ(Px(7, 3), 5);
  EXPECT_EQ(Px(20, 9), 5);
  EXPECT_EQ(Px(5, 2), 2);
  EXPECT_EQ(Px(22, 10), 2);
  EXPECT_EQ(Px(6, 9), 2);
}

TEST_F(GraphicsTest, ColoursUseTheirLowFourBits) {
  // 20 is 0x14, whose low four bits are 4; 0x1F below gives 15.
  FillBox(ui, 0, 0, 0, 0, 0, 20, 0, 0);
  DrawLine(ui, 1, 0, 1, 0, 0x1F);
  EXPECT_EQ(Px(0, 0), 4);
  EXPECT_EQ(Px(1, 0), 15);
}

TEST_F(GraphicsTest, DrawLineSetsTheBresenhamPixelsWhicheverEndComesFirst) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  // From (0,0) to (4,2) the exact y at x = 1 is 0.5, a tie, so the line steps to (1,1). Walking
  // back from (4,2) with the same tie rule would pick (3,1) instead of (3,2), so the swapped pairs
  // hold only if the pixels don't depend on which end is given first.
  const Case cases[] = {
      // Ties (error exactly 0) step diagonally.
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
      {4, 2, 0, 4, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {5, 9, 5, 1, Rect(5, 1, 5, 9)},
      {7, 7, 7, 7, {{7, 7}}},
      {0, 0, 639, 0, Rect(0, 0, 639, 0)},
      {639, 349, 630, 349, Rect(630, 349, 639, 349)},
  };
  for (const Case& c : cases) {
    Paint(0);
    DrawLine(ui, c.x1, c.y1, c.x2, c.y2, 12);
    EXPECT_EQ(Changed(std::vector<uint8_t>(640 * 350, 0)), c.expected)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, DrawTextPaintsOnlyItsCellsAtAnyAlignment) {
  SelectFont8x8(ui);
  const uint8_t* glyph = platform::Glyph(platform::Font::k8x8, 'W');
  struct Case {
    int fg, bg;
  };
  for (const Case c : {Case{15, 1}, Case{15, -1}, Case{-1, 1}, Case{-1, -1}}) {
    Paint(6);
    // x = 3 is no multiple of 8, so each glyph straddles two bytes of a planar row. The two cells
    // cover x 3 to 18 and y 20 to 27; the loops also scan a margin around them, which must keep
    // colour 6.
    DrawText(ui, "WW", 3, 20, c.fg, c.bg);
    for (int y = 18; y < 30; ++y) {
      for (int x = 0; x < 24; ++x) {
        int want = 6;
        if (x >= 3 && x <= 18 && y >= 20 && y < 28) {
          const bool bit = glyph[y - 20] & (0x80 >> ((x - 3) % 8));
          const int c2 = bit ? c.fg : c.bg;
          // A negative colour is transparent: the pixel keeps the painted 6.
          if (c2 >= 0) want = c2;
        }
        ASSERT_EQ(Px(x, y), want) << "fg " << c.fg << " bg " << c.bg << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsTest, GlyphHeightFollowsTheSelectedFont) {
  struct Case {
    int font, rows;
  };
  for (const Case c : {Case{0, 8}, Case{1, 14}, Case{2, 16}}) {
    Paint(0);
    SelectFont(ui, c.font);
    const auto before = Snapshot();
    // Both colours differ from the painted 0, so the whole cell counts as changed whatever the
    // glyph looks like; with 14 rows it spans y 40 to 53.
    DrawText(ui, std::string(1, '\xDB'), 16, 40, 15, 3);
    EXPECT_EQ(Changed(before), Rect(16, 40, 23, 40 + c.rows - 1)) << "font " << c.font;
  }
  // Outside the graphics modes the font stays as it was.
  SelectFont8x8(ui);
  machine.display.SetMode(platform::kModeText);
  SelectFont8x16(ui);
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x14);  // set by the mode change
  machine.display.SetMode(platform::kMode10);
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x14);
}

TEST_F(GraphicsTest, DrawTextDrawsEveryByteAsItsGlyph) {
  SelectFont8x8(ui);
  Paint(0);
  // The explicit length 3 keeps the zero byte in the string; without it the literal would end
  // there.
  DrawText(ui, std::string("\r\n\0", 3), 0, 0, 15, 2);
  const uint8_t* cr = platform::Glyph(platform::Font::k8x8, '\r');
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(Px(j, r), (cr[r] & (0x80 >> j)) ? 15 : 2);
  EXPECT_EQ(Px(23, 7), 2);  // the glyph of the zero byte is empty: all background
  EXPECT_EQ(Px(24, 0), 0);
}

TEST_F(GraphicsTest, SetDrawPageFollowsTheVideoMode) {
  struct Case {
    int mode, page, base;
  };
  // In mode 10 the base is the page times 32768, kept to 16 bits: page 2 gives 65536, which wraps
  // to 0, and page 9 counts as 1.
  const Case cases[] = {
      {platform::kMode10, 1, 32768}, {platform::kMode10, 2, 0},
      {platform::kMode10, 9, 32768},  // only the low three bits count
      {platform::kMode10, 0, 0},     {platform::kMode12, 1, 0},
      {platform::kMode13, 3, 0},
  };
  for (const Case& c : cases) {
    machine.display.SetMode(c.mode);
    // A value no case expects, so that an expected 0 must really have been written.
    ui.drawPageBase = 12345;
    SetDrawPage(ui, c.page);
    EXPECT_EQ(ui.drawPageBase, c.base) << "mode " << c.mode << " page " << c.page;
  }
  // In text mode the call leaves the base alone; page 0 would otherwise have set it to 0.
  machine.display.SetMode(platform::kModeText);
  ui.drawPageBase = 32768;
  SetDrawPage(ui, 0);
  EXPECT_EQ(ui.drawPageBase, 32768);
}

TEST_F(GraphicsTest, DrawingGoesToTheDrawingPage) {
  SetDrawPage(ui, 1);
  FillBox(ui, 5, 5, 6, 6, 0, 13, 0, 0);
  SetPixel(ui, 8, 8, 3);
  EXPECT_EQ(Px(5, 5, 1), 13);
  EXPECT_EQ(Px(8, 8, 1), 3);
  // Reading follows the drawing page too: the 3 was written to page 1.
  EXPECT_EQ(GetPixel(ui, 8, 8), 3);
  EXPECT_EQ(Px(5, 5, 0), 0);
  ClearPage(ui);
  EXPECT_EQ(Px(5, 5, 1), 0);
}

TEST_F(GraphicsTest, CopyPageBringsBackThePageExactly) {
  Scribble(0, 1);
  const auto original = Snapshot(0);
  // The source page comes first, then the destination.
  CopyPage(ui, 0, 1);
  FillBox(ui, 0, 0, 639, 349, 0, 3, 0, 0);
  DrawText(ui, "over it", 100, 100, 14, 1);
  CopyPage(ui, 1, 0);
  EXPECT_EQ(Snapshot(0), original);
}

TEST_F(GraphicsTest, SaveScreenRoundTripsPageZero) {
  Scribble(0, 7);
  // Page 1 gets its own pattern, so a save or restore that used it as scratch space would be
  // noticed.
  Scribble(1, 8);
  const auto page0 = Snapshot(0), page1 = Snapshot(1);
  ScreenBuffer a, b;
  SaveScreen(ui, a, b);
  ClearPage(ui);
  DrawText(ui, "changed", 0, 0, 15, 4);
  RestoreScreen(ui, a, b);
  EXPECT_EQ(Snapshot(0), page0);
  EXPECT_EQ(Snapshot(1), page1);
}

TEST_F(GraphicsTest, SaveBuffersHoldThePlanesInOrder) {
  // Colour 5 = planes 0 and 2; colour 10 = planes 1 and 3.
  SetPixel(ui, 0, 0, 5);
  SetPixel(ui, 9, 0, 10);
  SetPixel(ui, 7, 349, 15);
  ScreenBuffer a, b;
  SaveScreen(ui, a, b);
  // Each buffer holds two planes, the second starting at byte 32000: 0 and 1 in `a`, 2 and 3 in
  // `b`. A row takes 640 / 8 = 80 bytes with the leftmost pixel in the high bit, so x = 9 is byte
  // 1, mask 0x80 >> 1 = 0x40.
  EXPECT_EQ(a.bytes[0], 0x80);
  EXPECT_EQ(b.bytes[0], 0x80);
  EXPECT_EQ(a.bytes[32000 + 1], 0x40);
  EXPECT_EQ(b.bytes[32000 + 1], 0x40);
  EXPECT_EQ(a.bytes[1], 0);
  EXPECT_EQ(a.bytes[32000], 0);
  // Colour 15 sets all four planes. Pixel (7, 349) is the lowest bit of byte 349 * 80 = 27920 in
  // each.
  for (int plane : {0, 1, 2, 3}) {
    const auto& buf = plane < 2 ? a : b;
    EXPECT_EQ(buf.bytes[(plane % 2) * 32000 + 349 * 80], 0x01) << plane;
  }
}

TEST_F(GraphicsTest, PlainStatementsTakeCornersInAnyOrder) {
  Paint(0);
  auto before = Snapshot();
  DrawBox(ui, 20, 15, 10, 10, 4);
  EXPECT_EQ(Changed(before), Minus(Rect(10, 10, 20, 15), Rect(11, 11, 19, 14)));
  Paint(0);
  FillRect(ui, 20, 15, 10, 10, 4);
  EXPECT_EQ(Changed(before), Rect(10, 10, 20, 15));
}

TEST_F(GraphicsTest, DashedLineRepeatsItsPatternEverySixteenPixels) {
  Paint(0);
  DrawDashedLine(ui, 10, 5, 41, 5, 7, 0xC001);
  Points expected;
  // 0xC001 is read from its high bit, so offsets 0, 1 and 15 are lit: x = 10, 11 and 25, then 26,
  // 27 and 41 in the second run of sixteen.
  for (int x : {10, 11, 25, 26, 27, 41}) expected.insert({x, 5});
  EXPECT_EQ(Changed(std::vector<uint8_t>(640 * 350, 0)), expected);
}

TEST_F(GraphicsTest, PixelsPastTheScreenEdgesAreDropped) {
  Paint(0);
  // The fill ends at (3, 2) and the frame adds 3 each way, so the corner still on screen is (6,
  // 5), checked below.
  FillBox(ui, -5, -5, 3, 2, 9, 1, 3, 3);
  DrawLine(ui, -10, 345, 700, 360, 2);
  DrawText(ui, "edge", 620, 345, 15, 4);
  DrawDashedLine(ui, 630, 0, 650, 0, 5, 0xFFFF);
  SetPixel(ui, 640, 0, 5);
  SetPixel(ui, -1, 0, 5);
  EXPECT_EQ(Px(0, 0), 1);
  EXPECT_EQ(Px(6, 5), 9);
  EXPECT_EQ(Px(639, 0), 5);
  EXPECT_EQ(Px(620, 349), 4);  // the first row of the cell that still fits
  EXPECT_EQ(GetPixel(ui, 700, 5), 0);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST_F(GraphicsTest, CircleLooksRoundAndFloodFillStopsAtItsBorder) {
  Paint(7);
  // The clock icon of the main screen: radius 9 across, 7 rows up and down.
  DrawCircle(ui, 496, 151, 9, 0);
  for (const Point& p : {Point{487, 151}, Point{505, 151}, Point{496, 144}, Point{496, 158}})
    EXPECT_EQ(Px(p.first, p.second), 0) << p.first << "," << p.second;
  EXPECT_EQ(Px(486, 151), 7);
  EXPECT_EQ(Px(496, 143), 7);
  EXPECT_EQ(Px(496, 159), 7);
  // Symmetric about both axes.
  for (int y = 140; y <= 162; ++y)
    for (int x = 480; x <= 512; ++x) {
      // Mirroring about the centre (496, 151) maps x to 2 * 496 - x = 992 - x, and y to 302 - y.
      ASSERT_EQ(Px(x, y), Px(992 - x, y)) << x << "," << y;
      ASSERT_EQ(Px(x, y), Px(x, 302 - y)) << x << "," << y;
    }
  // The last two arguments are the fill colour and the border colour at which the flood stops.
  FloodFill(ui, 496, 151, 4, 0);
  EXPECT_EQ(Px(496, 151), 4);
  EXPECT_EQ(Px(490, 151), 4);
  EXPECT_EQ(Px(486, 151), 7);  // outside stays
  EXPECT_EQ(Px(300, 10), 7);
  // Flooding with the border colour itself, as the icon does, fills the inside and ends.
  FloodFill(ui, 496, 151, 0, 0);
  // The inside was 4 from the first flood, so other colours don't stop it, only the border colour
  // does.
  EXPECT_EQ(Px(490, 151), 0);
  EXPECT_EQ(Px(496, 146), 0);
  EXPECT_EQ(Px(486, 151), 7);
  EXPECT_EQ(Px(496, 160), 7);
}

}  // namespace
}  // namespace ui
