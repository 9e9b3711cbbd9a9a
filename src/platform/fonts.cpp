/*
 * Finds a glyph's bitmap, height and character in tables defined elsewhere. The three lookups
 * choose by the same font value, so the row count from one fits the pointer from another.
 */
#include "platform/fonts.h"

namespace platform {
namespace rom {
extern const unsigned char kFont8x8[256 * 8];
extern const unsigned char kFont8x14[256 * 14];
extern const unsigned char kFont8x16[256 * 16];
extern const char32_t kFontChars8x8[256];
extern const char32_t kFontChars8x14[256];
extern const char32_t kFontChars8x16[256];
}  // namespace rom

int FontHeight(Font font) {
  switch (font) {
    case Font::k8x8:
      return 8;
    case Font::k8x14:
      return 14;
    case Font::k8x16:
      return 16;
  }
  return 14;
}

const uint8_t* Glyph(Font font, uint8_t ch) {
  switch (font) {
    case Font::k8x8:
      // Glyphs lie back to back, one byte a row: code 65 in the 8x14 font starts at byte 910.
      return rom::kFont8x8 + ch * 8;
    case Font::k8x16:
      return rom::kFont8x16 + ch * 16;
    case Font::k8x14:
      break;
  }
  return rom::kFont8x14 + ch * 14;
}

char32_t GlyphCharacter(Font font, uint8_t ch) {
  switch (font) {
    case Font::k8x8:
      return rom::kFontChars8x8[ch];
    case Font::k8x16:
      return rom::kFontChars8x16[ch];
    case Font::k8x14:
      break;
  }
  return rom::kFontChars8x14[ch];
}

}  // namespace platform
