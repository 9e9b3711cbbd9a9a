#pragma once
// The pixel primitives every screen is built from, the page machinery of the dialogs and the
// whole-screen save and restore. All coordinates are inclusive pixel coordinates on the
// drawing page (Ui::drawPageBase); colours are palette indices. Pixels that fall outside the
// screen are not drawn.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace ui {

// The display page the drawing page base stands for (0 or 1).
int DrawPageIndex(const Ui& ui);
// Pixels of the drawing page, row by row, one colour index each.
uint8_t* DrawPagePixels(Ui& ui);

// Fills (x1,y1)-(x2,y2) with fillColour unless it is negative, then draws a frame of
// frameColour outside it: frameHeight rows above and below (reaching frameWidth columns past
// both sides) and frameWidth columns left and right of the rectangle's rows.
void FillBox(Ui& ui, int x1, int y1, int x2, int y2, int frameColour, int fillColour,
             int frameHeight, int frameWidth);
// A solid line, both end points included, drawn from its left end.
void DrawLine(Ui& ui, int x1, int y1, int x2, int y2, int colour);
// Glyphs of the current font from (x, y), 8 pixels apart; a colour of -1 leaves those pixels
// (foreground: the glyph's 1-bits, background: its 0-bits) unchanged.
void DrawText(Ui& ui, std::string_view text, int x, int y, int foreground, int background);

// 0: 8x8, 1: 8x14, 2: 8x16. Does nothing outside the graphics modes.
void SelectFont(Ui& ui, int font);
void SelectFont8x8(Ui& ui);
void SelectFont8x14(Ui& ui);
void SelectFont8x16(Ui& ui);

// Sets the drawing page base from a page number, by the rules of the current video mode.
void SetDrawPage(Ui& ui, int page);
// Copies one whole page onto the other (0 -> 1 or 1 -> 0).
void CopyPage(Ui& ui, int from, int to);

// One of the two 64000-byte screen save buffers: A holds planes 0 and 1 of page 0, B planes
// 2 and 3 (32000 bytes a plane).
struct ScreenBuffer {
  static constexpr size_t kSize = 64000;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kSize);
};
void SaveScreen(Ui& ui, ScreenBuffer& a, ScreenBuffer& b);
void RestoreScreen(Ui& ui, const ScreenBuffer& a, const ScreenBuffer& b);

// The plain drawing statements the screens use besides the primitives; they act on the
// drawing page.
//
// Sets the 640 x 350 mode with the given active (drawing) and visible pages.
void SetScreenMode(Ui& ui, int activePage, int visiblePage);
// Clears the drawing page to black.
void ClearPage(Ui& ui);
void SetPixel(Ui& ui, int x, int y, int colour);
int GetPixel(const Ui& ui, int x, int y);
// One-pixel outline of the rectangle through two opposite corners.
void DrawBox(Ui& ui, int x1, int y1, int x2, int y2, int colour);
// Filled rectangle through two opposite corners.
void FillRect(Ui& ui, int x1, int y1, int x2, int y2, int colour);
// A line from (x1,y1) to (x2,y2) whose k-th pixel is set when bit 15 - (k mod 16) of pattern
// is 1 and left alone otherwise.
void DrawDashedLine(Ui& ui, int x1, int y1, int x2, int y2, int colour, uint16_t pattern);
// A circle of radius r pixels across, drawn as the ellipse that looks round on a 4:3 screen
// of 640 x 350 (vertical radius r x 0.73, rounded).
void DrawCircle(Ui& ui, int cx, int cy, int r, int colour);
// Fills the area around (x, y) bounded by pixels of borderColour (4-connected) with colour.
void FloodFill(Ui& ui, int x, int y, int colour, int borderColour);

}  // namespace ui
