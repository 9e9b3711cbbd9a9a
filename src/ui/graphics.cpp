/*
 * Draws lines, boxes, text and fills straight into the drawing page, an array with one byte a
 * pixel. A drawing call first takes a Surface, which bundles the page's pixels, the screen size
 * and the colour mask of the current mode, then brings its colours through Colour and writes
 * through the clipping helpers. The page follows from Ui::drawPageBase, which SetDrawPage computes
 * from the video mode, so the mode has to be set before the page is chosen. Saving and restoring
 * work on page 0 instead, whatever the drawing page is.
 */
#include "ui/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fonts.h"

namespace ui {
namespace {

using platform::Display;

// The pixels of the drawing page with the screen's size and the colour depth of the mode.
struct Surface {
  // Rows lie width bytes apart with no padding, so pixel (x, y) is at y * width + x.
  uint8_t* pixels;
  int width, height;
  uint8_t colourMask;

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * width; }
  void Put(int x, int y, uint8_t c) const {
    if (Inside(x, y)) Row(y)[x] = c;
  }
  // A run of one row, clipped: xa <= xb.
  void Span(int y, int xa, int xb, uint8_t c) const {
    // Ends given in the wrong order draw nothing here, and the same holds for Block and Column, so
    // callers sort them first.
    if (y < 0 || y >= height) return;
    xa = std::max(xa, 0);
    xb = std::min(xb, width - 1);
    if (xa <= xb) std::memset(Row(y) + xa, c, static_cast<size_t>(xb - xa + 1));
  }
  // A solid block, clipped: xa <= xb, ya <= yb.
  void Block(int xa, int ya, int xb, int yb, uint8_t c) const {
    // Clipping the rows before the loop keeps a block reaching far off the screen from looping
    // over rows that cannot show.
    ya = std::max(ya, 0);
    yb = std::min(yb, height - 1);
    for (int y = ya; y <= yb; ++y) Span(y, xa, xb, c);
  }
  void Column(int x, int ya, int yb, uint8_t c) const {
    if (x < 0 || x >= width) return;
    ya = std::max(ya, 0);
    yb = std::min(yb, height - 1);
    for (int y = ya; y <= yb; ++y) Row(y)[x] = c;
  }
};

Surface DrawSurface(Ui& ui) {
  Display& d = ui.machine.display;
  return {DrawPagePixels(ui), d.Width(), d.Height(),
          static_cast<uint8_t>(d.Mode() == platform::kMode13 ? 0xFF : 0x0F)};
}

// Masking turns a negative colour into a real one (-1 becomes 15 under 0x0F), so a caller for
// which negative means "leave alone" must test before calling this.
uint8_t Colour(const Surface& s, int colour) {
  return static_cast<uint8_t>(colour) & s.colourMask;
}

// Calls plot(x, y) for each pixel of the line from (x1,y1) to (x2,y2) in that order, with
// integer error terms; an error of exactly 0 steps diagonally.
template <typename Plot>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int x = x1, y = y1;
  // The longer axis steps once a pixel and the error decides when the other follows. From (0,0) to
  // (4,2) the error starts at 0 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  if (dx > dy) {
    int error = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i, x += sx) {
      plot(x, y);
      if (error >= 0) {
        y += sy;
        error += 2 * dy - 2 * dx;
      } else {
        error += 2 * dy;
      }
    }
  } else {
    int error = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i, y += sy) {
      plot(x, y);
      if (error >= 0) {
        x += sx;
        error += 2 * dx - 2 * dy;
      } else {
        error += 2 * dx;
      }
    }
  }
}

// One glyph row painted into the 8 pixels at row + x (all inside the screen).
void PaintGlyphRow(uint8_t* row, uint8_t bits, int fg, int bg) {
  for (int j = 0; j < 8; ++j) {
    const int c = (bits & (0x80 >> j)) ? fg : bg;
    if (c >= 0) row[j] = static_cast<uint8_t>(c);
  }
}

// The slower twin of PaintGlyphRow for cells that cross the screen's edge: each pixel is tested by
// itself.
void PaintGlyphRowClipped(const Surface& s, int x, int y, uint8_t bits, int fg, int bg) {
  for (int j = 0; j < 8; ++j) {
    const int c = (bits & (0x80 >> j)) ? fg : bg;
    if (c >= 0) s.Put(x + j, y, static_cast<uint8_t>(c));
  }
}

constexpr int kPlaneBytes = 32000;

}  // namespace

// Outside that one mode the answer is page 0, even when the base is not zero.
int DrawPageIndex(const Ui& ui) {
  return ui.machine.display.Mode() == platform::kMode10 && ui.drawPageBase >= 32768 ? 1 : 0;
}

uint8_t* DrawPagePixels(Ui& ui) {
  return ui.machine.display.Page(DrawPageIndex(ui));
}

void FillBox(Ui& ui, int x1, int y1, int x2, int y2, int frameColour, int fillColour,
             int frameHeight, int frameWidth) {
  const Surface s = DrawSurface(ui);
  if (fillColour >= 0) s.Block(x1, y1, x2, y2, Colour(s, fillColour));
  const uint8_t frame = Colour(s, frameColour);
  // The bars above and below take the corners, the side bars just the rows between. With
  // (10,10)-(20,20), height 2 and width 1, the top bar covers columns 9 to 21 of rows 8 and 9.
  if (frameHeight > 0) {
    s.Block(x1 - frameWidth, y1 - frameHeight, x2 + frameWidth, y1 - 1, frame);
    s.Block(x1 - frameWidth, y2 + 1, x2 + frameWidth, y2 + frameHeight, frame);
  }
  if (frameWidth > 0) {
    s.Block(x1 - frameWidth, y1, x1 - 1, y2, frame);
    s.Block(x2 + 1, y1, x2 + frameWidth, y2, frame);
  }
}

void DrawLine(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  const Surface s = DrawSurface(ui);
  const uint8_t c = Colour(s, colour);
  // Starting from the left makes both orders of the end points give the same pixels, since the tie
  // rule of WalkLine depends on the direction.
  if (x1 >= x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 == y2) return s.Span(y1, x1, x2, c);
  if (x1 == x2) return s.Column(x1, std::min(y1, y2), std::max(y1, y2), c);
  WalkLine(x1, y1, x2, y2, [&](int x, int y) { s.Put(x, y, c); });
}

void DrawText(Ui& ui, std::string_view text, int x, int y, int foreground, int background) {
  if (text.empty() || (foreground < 0 && background < 0)) return;
  const Surface s = DrawSurface(ui);
  const platform::Font font = ui.machine.display.CurrentFont();
  const int h = platform::FontHeight(font);
  // The -1 has to survive as an int, because PaintGlyphRow skips negative colours.
  const int fg = foreground < 0 ? -1 : Colour(s, foreground);
  const int bg = background < 0 ? -1 : Colour(s, background);
  for (size_t k = 0; k < text.size(); ++k, x += 8) {
    const uint8_t* glyph = platform::Glyph(font, static_cast<uint8_t>(text[k]));
    // Two opposite corners inside mean the whole cell is, which is what the unchecked
    // PaintGlyphRow requires.
    const bool inside = s.Inside(x, y) && s.Inside(x + 7, y + h - 1);
    for (int r = 0; r < h; ++r) {
      if (inside)
        PaintGlyphRow(s.Row(y + r) + x, glyph[r], fg, bg);
      else
        PaintGlyphRowClipped(s, x, y + r, glyph[r], fg, bg);
    }
  }
}

void SelectFont(Ui& ui, int font) {
  platform::Display& d = ui.machine.display;
  if (!d.IsGraphics() || font < 0 || font > 2) return;
  d.SetCurrentFont(static_cast<platform::Font>(font));
}

void SelectFont8x8(Ui& ui) {
  SelectFont(ui, 0);
}
void SelectFont8x14(Ui& ui) {
  SelectFont(ui, 1);
}
void SelectFont8x16(Ui& ui) {
  SelectFont(ui, 2);
}

void SetDrawPage(Ui& ui, int page) {
  // Larger page numbers wrap round: in mode 0x10 page 3 gives base 32768, the same as page 1.
  const int n = page & 7;
  const int mode = ui.machine.display.Mode();
  if (mode < 0x0D) return;
  if (mode == 0x0D)
    ui.drawPageBase = n * 8192;
  else if (mode == 0x0E)
    ui.drawPageBase = (n % 4) * 16384;
  else if (mode <= 0x10)
    ui.drawPageBase = (n % 2) * 32768;
  else
    ui.drawPageBase = 0;
}

void CopyPage(Ui& ui, int from, int to) {
  Display& d = ui.machine.display;
  // Numbers of equal parity count as the same page, and there is nothing to copy.
  if ((from & 1) == (to & 1)) return;
  std::memcpy(d.Page(to), d.Page(from), static_cast<size_t>(d.Width()) * d.Height());
}

// The buffers hold the planes as the adapter keeps them: plane p's byte i has the bits p of
// the 8 pixels at byte i of the rows, leftmost pixel in the top bit.
void SaveScreen(Ui& ui, ScreenBuffer& a, ScreenBuffer& b) {
  Display& d = ui.machine.display;
  // The refill sizes the buffers whatever they held and leaves zeros past the picture: 640 x 350
  // uses 28000 of a plane's 32000 bytes.
  a.bytes.assign(ScreenBuffer::kSize, 0);
  b.bytes.assign(ScreenBuffer::kSize, 0);
  uint8_t* planes[4] = {a.bytes.data(), a.bytes.data() + kPlaneBytes, b.bytes.data(),
                        b.bytes.data() + kPlaneBytes};
  const uint8_t* pixels = d.Page(0);
  const int count = std::min(kPlaneBytes, d.Width() * d.Height() / 8);
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = pixels + static_cast<size_t>(i) * 8;
    // A leftmost pixel of colour 5 (binary 0101) sets the top bit in planes 0 and 2. Colour bits
    // above the fourth are not kept.
    uint8_t bits[4] = {0, 0, 0, 0};
    for (int j = 0; j < 8; ++j)
      for (int plane = 0; plane < 4; ++plane) bits[plane] |= ((p[j] >> plane) & 1) << (7 - j);
    for (int plane = 0; plane < 4; ++plane) planes[plane][i] = bits[plane];
  }
}

void RestoreScreen(Ui& ui, const ScreenBuffer& a, const ScreenBuffer& b) {
  Display& d = ui.machine.display;
  // A buffer that is too short leaves the screen as it is. The byte count comes from the current
  // mode, so the mode should have the size it had at the save.
  if (a.bytes.size() < ScreenBuffer::kSize || b.bytes.size() < ScreenBuffer::kSize) return;
  const uint8_t* planes[4] = {a.bytes.data(), a.bytes.data() + kPlaneBytes, b.bytes.data(),
                              b.bytes.data() + kPlaneBytes};
  uint8_t* pixels = d.Page(0);
  const int count = std::min(kPlaneBytes, d.Width() * d.Height() / 8);
  for (int i = 0; i < count; ++i) {
    uint8_t* p = pixels + static_cast<size_t>(i) * 8;
    for (int j = 0; j < 8; ++j) {
      uint8_t c = 0;
      for (int plane = 0; plane < 4; ++plane) c |= ((planes[plane][i] >> (7 - j)) & 1) << plane;
      p[j] = c;
    }
  }
}

void SetScreenMode(Ui& ui, int activePage, int visiblePage) {
  Display& d = ui.machine.display;
  // The mode comes first because SetDrawPage works out the base from it.
  d.SetMode(platform::kMode10);
  d.SetVisiblePage(visiblePage);
  SetDrawPage(ui, activePage);
}

void ClearPage(Ui& ui) {
  Display& d = ui.machine.display;
  std::memset(DrawPagePixels(ui), 0, static_cast<size_t>(d.Width()) * d.Height());
}

void SetPixel(Ui& ui, int x, int y, int colour) {
  const Surface s = DrawSurface(ui);
  s.Put(x, y, Colour(s, colour));
}

int GetPixel(const Ui& ui, int x, int y) {
  const Display& d = ui.machine.display;
  // A point off the screen reads as 0, which a caller cannot tell from a pixel of colour 0.
  if (x < 0 || y < 0 || x >= d.Width() || y >= d.Height()) return 0;
  return d.Page(DrawPageIndex(ui))[static_cast<size_t>(y) * d.Width() + x];
}

void DrawBox(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  const Surface s = DrawSurface(ui);
  const uint8_t c = Colour(s, colour);
  // Span and Column need their ends in ascending order.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  s.Span(y1, x1, x2, c);
  s.Span(y2, x1, x2, c);
  s.Column(x1, y1, y2, c);
  s.Column(x2, y1, y2, c);
}

void FillRect(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  const Surface s = DrawSurface(ui);
  s.Block(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
          Colour(s, colour));
}

void DrawDashedLine(Ui& ui, int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
  const Surface s = DrawSurface(ui);
  const uint8_t c = Colour(s, colour);
  int k = 0;
  WalkLine(x1, y1, x2, y2, [&](int x, int y) {
    // The counter also advances on pixels left blank or clipped, so the dashes keep their place
    // where a line enters the screen. Pattern 0xF0F0 gives four pixels on, four off.
    if (pattern & (0x8000u >> (k++ & 15))) s.Put(x, y, c);
  });
}

// Midpoint ellipse: region 1 steps x while the slope is shallow, region 2 steps y.
void DrawCircle(Ui& ui, int cx, int cy, int r, int colour) {
  const Surface s = DrawSurface(ui);
  const uint8_t c = Colour(s, colour);
  const int rx = std::abs(r);
  // A radius of 48 becomes 35 rows. A negative radius counts as its absolute value.
  const int ry = static_cast<int>(std::lround(rx * (4.0 / 3.0) * (350.0 / 640.0)));
  auto plot4 = [&](int x, int y) {
    s.Put(cx + x, cy + y, c);
    s.Put(cx - x, cy + y, c);
    s.Put(cx + x, cy - y, c);
    s.Put(cx - x, cy - y, c);
  };
  // The products grow with the cube of the radius, hence 64 bits.
  const int64_t a2 = static_cast<int64_t>(rx) * rx, b2 = static_cast<int64_t>(ry) * ry;
  int64_t x = 0, y = ry;
  // The factor 4 keeps the quarter from the half-pixel midpoint a whole number. For r = 4 (rx 4,
  // ry 3) it starts at 36 - 192 + 16 = -140, and this loop plots (0,3), (1,3), (2,3), (3,2).
  int64_t d = 4 * b2 - 4 * a2 * ry + a2;  // 4 x the decision value at (0, ry)
  while (b2 * x <= a2 * y) {
    plot4(static_cast<int>(x), static_cast<int>(y));
    if (d >= 0) {
      --y;
      // Uses y after its decrement, as the step below uses the new x; swapping the order would
      // bend the curve.
      d -= 8 * a2 * y;
    }
    ++x;
    d += 4 * b2 * (2 * x + 1);
  }
  // The second arc starts at the side and climbs to meet the first; for r = 4 it adds (4,0) and
  // (4,1).
  x = rx, y = 0;
  d = 4 * a2 - 4 * b2 * rx + b2;
  while (a2 * y <= b2 * x) {
    plot4(static_cast<int>(x), static_cast<int>(y));
    if (d >= 0) {
      --x;
      d -= 8 * b2 * x;
    }
    ++y;
    d += 4 * a2 * (2 * y + 1);
  }
}

void FloodFill(Ui& ui, int x, int y, int colour, int borderColour) {
  const Surface s = DrawSurface(ui);
  const uint8_t c = Colour(s, colour), border = Colour(s, borderColour);
  if (!s.Inside(x, y)) return;
  // Pixels already of the fill colour are walked through, not taken as an edge, so the colour
  // cannot show what has been visited; without these marks neighbours would queue each other for
  // ever.
  std::vector<bool> seen(static_cast<size_t>(s.width) * s.height);
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    if (!s.Inside(px, py)) continue;
    const size_t i = static_cast<size_t>(py) * s.width + px;
    // A pixel can be queued by several neighbours, and the repeats are dropped here. A start on
    // the border fills nothing.
    if (seen[i] || s.pixels[i] == border) continue;
    seen[i] = true;
    s.pixels[i] = c;
    todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
}

}  // namespace ui
