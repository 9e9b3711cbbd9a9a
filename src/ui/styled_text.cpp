#include "ui/styled_text.h"

#include "platform/fonts.h"
#include "ui/graphics.h"

namespace ui {
namespace {

// The 8x8 font has 8 rows a glyph; rows asked for beyond them are empty.
uint8_t GlyphRow(uint8_t ch, int r) {
  return r < 8 ? platform::Glyph(platform::Font::k8x8, ch)[r] : 0;
}

void DrawGlyph(Ui& ui, uint8_t ch, const TextStyle& style) {
  for (int r = 0; r < style.height; ++r) {
    const uint8_t bits = GlyphRow(ch, r);
    if (bits == 0) continue;
    const int s = r / style.slant;
    const int left = style.x - s, right = style.x + (s == 0 ? 7 : 6);
    // Bit 15 stays clear, so glyph column j lands one pixel right of the line's start + j.
    const auto pattern = static_cast<uint16_t>(bits << 7);
    const int y = style.y + r;
    if (style.shadow != 0) DrawDashedLine(ui, left - 1, y + 1, right - 1, y + 1, 0, pattern);
    DrawDashedLine(ui, left, y, right, y, style.colour, pattern);
  }
}

}  // namespace

void DrawStyledText(Ui& ui, std::string_view text, TextStyle& style) {
  if (style.slant == 0) style.slant = 7;
  for (const char c : text) {
    DrawGlyph(ui, static_cast<uint8_t>(c), style);
    style.x += style.dx;
    style.y += style.dy;
  }
}

}  // namespace ui
