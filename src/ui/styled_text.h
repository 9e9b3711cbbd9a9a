#pragma once
// Label text: glyphs of the 8x8 font drawn row by row as dashed lines, with a transparent
// background, an optional black drop shadow and a slight slant of the lowest rows.

#include <string_view>

#include "ui/ui.h"

namespace ui {

struct TextStyle {
  int x = 0;   // pen: left edge of the next character cell
  int y = 0;   // pen: top row of the next character cell
  int dx = 8;  // advance per character
  int dy = 0;
  int colour = 15;
  int shadow = 1;  // nonzero: a black shadow one pixel down and to the left
  int height = 8;  // glyph rows per character
  int slant = 0;   // glyph row r is shifted left by r / slant pixels; 0 means 7
};

// The label style of the main screen, its buttons and the confirmation dialog.
inline TextStyle LabelStyle() {
  return TextStyle{};
}

// Draws text with the style and advances the pen by (dx, dy) per character.
void DrawStyledText(Ui& ui, std::string_view text, TextStyle& style);

}  // namespace ui
