#pragma once
// Scaling of the screen to the window's picture, sharp at any size: each screen pixel is first
// enlarged by the smallest whole factor that covers the picture (nearest pixel), and that is
// brought down to the picture's size with linear smoothing. Pixels keep their edges and all
// have the same size; only the one output pixel where two of them meet is a blend, without
// the uneven rows and columns that nearest-pixel scaling by 480/350 gives.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace platform {

// What one output pixel (a column or a row) is made of: screen pixels a and b, with b's
// share in 256ths (0 when the output pixel lies inside pixel a).
struct Tap {
  int a = 0, b = 0;
  int weightB = 0;
  bool operator==(const Tap&) const = default;
};

// The taps of an output of `target` pixels showing `source` pixels.
std::vector<Tap> SharpTaps(int source, int target);

// 0x00RRGGBB.
inline uint32_t PackRgb(Rgb c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

class SharpScaler {
 public:
  // A screen of srcW x srcH shown as dstW x dstH.
  void Configure(int srcW, int srcH, int dstW, int dstH);
  int SourceWidth() const { return srcW_; }
  int SourceHeight() const { return srcH_; }
  int Width() const { return static_cast<int>(columns_.size()); }
  int Height() const { return static_cast<int>(rows_.size()); }

  // Draws into `out` (Width() x Height() pixels 0x00RRGGBB, `pitch` pixels a row) the output
  // rows that show a source row marked in `changed` (one flag per source row), from the
  // screen `src`. Returns the bands of output rows drawn, [first, end) each, top to bottom.
  std::vector<std::pair<int, int>> Draw(const Rgb* src, const std::vector<uint8_t>& changed,
                                        uint32_t* out, int pitch);

 private:
  // The source row `y` scaled to the output's width.
  const uint32_t* ScaledRow(const Rgb* src, int y);

  int srcW_ = 0, srcH_ = 0;
  std::vector<Tap> columns_, rows_;
  // The two source rows scaled last (a blended output row needs both).
  std::vector<uint32_t> scaled_[2];
  int scaledY_[2] = {-1, -1};
  int next_ = 0;
};

}  // namespace platform
