#pragma once
// A software model of the EGA/VGA display adapter. Video memory holds one colour index per
// pixel; mode 10h (640 x 350, 16 colours) has two pages, the picture modes 12h (640 x 480,
// 16 colours) and 13h (320 x 200, 256 colours) one, and the 80 x 25 text mode is a grid of
// character and attribute cells drawn with the 8x14 font.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fonts.h"

namespace platform {

enum VideoMode : int {
  kModeText = 0x03,
  kMode10 = 0x10,  // 640 x 350 x 16, two pages: the file manager's screen
  kMode12 = 0x12,  // 640 x 480 x 16
  kMode13 = 0x13,  // 320 x 200 x 256
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

class Display {
 public:
  static constexpr int kTextColumns = 80;
  static constexpr int kTextRows = 25;

  Display();

  // The BIOS set-mode call: clears video memory, loads the default palette and colour
  // registers, makes page 0 active and visible, and (in graphics modes) the 8x14 font current.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  bool IsGraphics() const { return mode_ != kModeText; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int PageCount() const { return mode_ == kMode10 ? 2 : 1; }

  // Pixels of a page, row by row, one colour index each (Width() x Height()).
  uint8_t* Page(int page) { return pages_[page & 1].data(); }
  const uint8_t* Page(int page) const { return pages_[page & 1].data(); }
  int VisiblePage() const { return visiblePage_; }
  void SetVisiblePage(int page) { visiblePage_ = page & (PageCount() - 1); }

  // The graphics character set installed through the BIOS (font pointer and height).
  Font CurrentFont() const { return font_; }
  void SetCurrentFont(Font font) { font_ = font; }

  // EGA palette (attribute controller) registers: 6-bit values; VGA colour registers: 6-bit
  // red, green and blue.
  std::array<uint8_t, 16>& Palette() { return palette_; }
  const std::array<uint8_t, 16>& Palette() const { return palette_; }
  std::array<std::array<uint8_t, 3>, 256>& ColourRegisters() { return dac_; }
  const std::array<std::array<uint8_t, 3>, 256>& ColourRegisters() const { return dac_; }
  static std::array<uint8_t, 16> DefaultPalette();
  static std::array<std::array<uint8_t, 3>, 256> DefaultColourRegisters();

  // Planar write in the manner of the graphics controller's write mode 0 without set/reset:
  // for each pixel of the 8 at byte `offset` of a row-major plane layout (Width()/8 bytes a
  // row) whose bit is set in bitMask, each plane enabled in mapMask takes that pixel's bit
  // of value. Used by the picture decoders that produce plane rows.
  void WritePlanes(int page, int offset, uint8_t mapMask, uint8_t bitMask, uint8_t value);

  // What the video BIOS's display combination service answers (INT 10h AX = 1A00h): 8 is a
  // VGA with an analogue colour monitor, 4 an EGA with a colour monitor. Set from the adapter
  // setting of the configuration.
  int displayCombination = 8;

  // Text mode.
  TextCell& Cell(int column, int row) { return text_[row * kTextColumns + column]; }
  const TextCell& Cell(int column, int row) const { return text_[row * kTextColumns + column]; }
  int cursorColumn = 0, cursorRow = 0;
  bool cursorVisible = true;
  // Attribute bit 7 as background intensity instead of blink (the BIOS toggle), so that text
  // has 16 background colours as well; cleared by every mode set.
  bool brightBackgrounds = false;

  // The visible picture as RGB, Width() x Height() (640 x 350 in text mode).
  std::vector<Rgb> Render() const;
  // The same into `out` (resized to it), drawing only the rows marked in `rows` (one flag a
  // row of the picture; every row when empty) and leaving the others as they are.
  void RenderRows(std::vector<Rgb>& out, const std::vector<uint8_t>& rows) const;
  int RenderWidth() const { return IsGraphics() ? width_ : 640; }
  int RenderHeight() const { return IsGraphics() ? height_ : 350; }

 private:
  int mode_ = kMode10;
  int width_ = 640, height_ = 350;
  int visiblePage_ = 0;
  Font font_ = Font::k8x14;
  std::array<std::vector<uint8_t>, 2> pages_;
  std::array<uint8_t, 16> palette_;
  std::array<std::array<uint8_t, 3>, 256> dac_;
  std::array<TextCell, kTextColumns * kTextRows> text_{};
};

}  // namespace platform
