#pragma once
// The three ROM fonts of the display adapter: 8 pixels wide, 8, 14 or 16 rows high, 256 glyphs
// in code page 437 order, one byte per glyph row with the leftmost pixel in the top bit.

#include <cstdint>

namespace platform {

enum class Font { k8x8 = 0, k8x14 = 1, k8x16 = 2 };

int FontHeight(Font font);
// The rows of one glyph (FontHeight(font) bytes).
const uint8_t* Glyph(Font font, uint8_t ch);
// The character the glyph of `ch` was drawn for, as the code page of the font it was taken
// from names it; the control codes 00h-1Fh and 7Fh, whose symbols every IBM code page's font
// shares, stand for themselves.
char32_t GlyphCharacter(Font font, uint8_t ch);

}  // namespace platform
