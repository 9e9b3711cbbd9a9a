/*
 * Emulates a display adapter in memory and turns its state into RGB pixels. SetMode sizes and
 * clears the pages and resets the palette, colour registers, text cells and cursor, so it comes
 * before any drawing. WritePlanes changes page pixels, stored one byte each, and RenderRows later
 * reads the visible page or the text cells. Colours are resolved only at rendering, so a palette
 * or register change recolours pixels already drawn.
 */
#include "platform/display.h"

#include <algorithm>

namespace platform {
namespace {

// An EGA 6-bit colour (bits: 0 blue, 1 green, 2 red at 2/3 intensity; 3, 4, 5 the same at
// 1/3) as 6-bit colour register levels.
std::array<uint8_t, 3> EgaLevels(uint8_t v) {
  // Value 20 (binary 010100) has bits 2 and 4 set, which gives red 42, green 21, blue 0: brown.
  auto level = [v](int high, int low) -> uint8_t {
    return static_cast<uint8_t>(((v >> high) & 1) * 42 + ((v >> low) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// The mask keeps the input within 0-63, so the result fits a byte: 21 gives 85, 42 gives 170, 63
// gives 255.
uint8_t To8Bit(uint8_t six) {
  return static_cast<uint8_t>((six & 63) * 255 / 63);
}

}  // namespace

// Setting a mode here gives the pages and colour tables valid contents before the first use.
Display::Display() {
  SetMode(kMode10);
}

// Each entry is the number of a colour register, not a colour; the default registers 0-63 decode
// that same number as an EGA colour.
std::array<uint8_t, 16> Display::DefaultPalette() {
  return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}

std::array<std::array<uint8_t, 3>, 256> Display::DefaultColourRegisters() {
  // Value initialisation leaves registers 64-255 black.
  std::array<std::array<uint8_t, 3>, 256> dac{};
  // Entries 0-63 decode the EGA 6-bit colours, as the BIOS loads them for the 16-colour modes.
  for (int i = 0; i < 64; ++i) dac[i] = EgaLevels(static_cast<uint8_t>(i));
  return dac;
}

namespace {
// The colour registers the BIOS loads for mode 13h: 16 CGA colours, 16 greys, then nine
// 24-step hue wheels at three intensities and three saturations, and 8 blacks.
std::array<std::array<uint8_t, 3>, 256> Mode13ColourRegisters() {
  std::array<std::array<uint8_t, 3>, 256> dac{};
  const uint8_t cga[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) dac[i] = EgaLevels(cga[i]);
  const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {greys[i], greys[i], greys[i]};
  const uint8_t ramps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                               {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                               {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Nine ramps of 24 entries fill 32-247; the last 8 keep their zeros. Each run of four leaves out
  // its end point, which the next run starts with, so no corner colour appears twice within a
  // wheel.
  int n = 32;
  for (const auto& r : ramps) {
    const uint8_t lo = r[0], hi = r[4];
    // Blue to magenta to red to yellow to green to cyan, back to blue.
    for (int k = 0; k < 4; ++k) dac[n++] = {r[k], lo, hi};
    for (int k = 4; k > 0; --k) dac[n++] = {hi, lo, r[k]};
    for (int k = 0; k < 4; ++k) dac[n++] = {hi, r[k], lo};
    for (int k = 4; k > 0; --k) dac[n++] = {r[k], hi, lo};
    for (int k = 0; k < 4; ++k) dac[n++] = {lo, hi, r[k]};
    for (int k = 4; k > 0; --k) dac[n++] = {lo, r[k], hi};
  }
  return dac;
}
}  // namespace

void Display::SetMode(int mode) {
  mode_ = mode;
  switch (mode) {
    case kMode12:
      width_ = 640, height_ = 480;
      break;
    case kMode13:
      width_ = 320, height_ = 200;
      break;
    case kModeText:
    case kMode10:
    default:
      width_ = 640, height_ = 350;
      break;
  }
  // This must follow the switch, because the new dimensions set the page size.
  for (auto& p : pages_) p.assign(static_cast<size_t>(width_) * height_, 0);
  visiblePage_ = 0;
  font_ = Font::k8x14;
  palette_ = DefaultPalette();
  dac_ = mode == kMode13 ? Mode13ColourRegisters() : DefaultColourRegisters();
  text_.fill(TextCell{});
  cursorColumn = cursorRow = 0;
  cursorVisible = true;
  brightBackgrounds = false;
}

// Bit 7 of the byte is the leftmost pixel. At width 640, offset 81 is row 1, pixels 8-15.
void Display::WritePlanes(int page, int offset, uint8_t mapMask, uint8_t bitMask, uint8_t value) {
  const int bytesPerRow = width_ / 8;
  if (offset < 0 || offset / bytesPerRow >= height_) return;  // outside the page
  const int y = offset / bytesPerRow, x0 = (offset % bytesPerRow) * 8;
  uint8_t* row = Page(page) + static_cast<size_t>(y) * width_;
  for (int i = 0; i < 8; ++i) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> i);
    if (!(bitMask & bit)) continue;
    uint8_t& px = row[x0 + i];
    const uint8_t planeBits = (value & bit) ? 0x0F : 0x00;
    // Planes outside mapMask keep their bits: pixel 5 with mapMask 2 and a set value bit becomes
    // 7.
    px = static_cast<uint8_t>((px & ~mapMask & 0x0F) | (planeBits & mapMask & 0x0F));
  }
}

std::vector<Rgb> Display::Render() const {
  std::vector<Rgb> out;
  RenderRows(out, {});
  return out;
}

// Rows not wanted keep what `out` already held, so a partial update needs the buffer of the
// previous call at the same size. An empty `rows` asks for the whole picture.
void Display::RenderRows(std::vector<Rgb>& out, const std::vector<uint8_t>& rows) const {
  const size_t w = static_cast<size_t>(RenderWidth()), h = static_cast<size_t>(RenderHeight());
  out.resize(w * h);
  const auto wanted = [&rows](size_t y) { return rows.empty() || (y < rows.size() && rows[y]); };
  auto rgbOf = [this](int reg) {
    const auto& c = dac_[reg & 255];
    return Rgb{To8Bit(c[0]), To8Bit(c[1]), To8Bit(c[2])};
  };
  if (mode_ == kModeText) {
    // Text attributes: low nibble foreground, high nibble background (bit 7 an intensity bit
    // when bright backgrounds are on; blinking text is not shown).
    const int gh = 14;
    // Attribute 9Fh has background 9 with bright backgrounds, otherwise 1.
    const int bgMask = brightBackgrounds ? 15 : 7;
    for (int row = 0; row < kTextRows; ++row) {
      // One wanted scan line redraws its whole text row of 14.
      bool any = false;
      for (int gy = 0; gy < gh; ++gy) any = any || wanted(static_cast<size_t>(row * gh + gy));
      if (!any) continue;
      for (int col = 0; col < kTextColumns; ++col) {
        const TextCell& cell = Cell(col, row);
        const Rgb fg = rgbOf(palette_[cell.attr & 15]);
        const Rgb bg = rgbOf(palette_[(cell.attr >> 4) & bgMask]);
        const uint8_t* g = Glyph(Font::k8x14, cell.ch);
        const bool cursorHere = cursorVisible && col == cursorColumn && row == cursorRow;
        for (int gy = 0; gy < gh; ++gy) {
          uint8_t bits = g[gy];
          // The cursor is a solid bar in the foreground colour on the cell's last two scan lines.
          if (cursorHere && gy >= 12) bits = 0xFF;
          Rgb* dst = &out[static_cast<size_t>(row * gh + gy) * 640 + col * 8];
          for (int gx = 0; gx < 8; ++gx) dst[gx] = (bits & (0x80 >> gx)) ? fg : bg;
        }
      }
    }
    return;
  }
  const uint8_t* src = Page(visiblePage_);
  std::array<Rgb, 256> lut;
  // Mode 13h pixels index the colour registers directly; other modes go through the 16-entry
  // palette first.
  for (int i = 0; i < 256; ++i) lut[i] = mode_ == kMode13 ? rgbOf(i) : rgbOf(palette_[i & 15]);
  for (size_t y = 0; y < h; ++y) {
    if (!wanted(y)) continue;
    const uint8_t* in = src + y * w;
    Rgb* dst = &out[y * w];
    for (size_t x = 0; x < w; ++x) dst[x] = lut[in[x]];
  }
}

}  // namespace platform
