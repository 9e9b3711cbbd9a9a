#pragma once
// Which rows of the visible picture changed since it was last shown, so that a window shows
// a change of a few pixels (a pulsing marker, a clock) by sending those rows alone, and
// nothing at all while the picture stands still.

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/display.h"

namespace platform {

class PictureChanges {
 public:
  // Compares the display's visible picture with that of the previous call: one flag per row
  // of the rendered picture (RenderHeight() rows), set where the row changed. Every row counts
  // as changed on the first call, after Invalidate and after a change of mode, palette,
  // colour registers or text background intensity.
  const std::vector<uint8_t>& Update(const Display& d);
  bool Any() const { return any_; }
  // The next Update reports every row.
  void Invalidate() { valid_ = false; }

 private:
  void MarkAll(int rows);
  void CompareGraphics(const Display& d);
  void CompareText(const Display& d);

  bool valid_ = false, any_ = false;
  int mode_ = -1;
  bool brightBackgrounds_ = false;
  std::array<uint8_t, 16> palette_{};
  std::array<std::array<uint8_t, 3>, 256> dac_{};
  std::vector<uint8_t> pixels_;  // the visible page as last seen
  std::vector<TextCell> cells_;
  std::tuple<int, int, bool> cursor_{};
  std::vector<uint8_t> changed_;
};

}  // namespace platform
