/*
 * Resamples a screen to an output size in two passes, across and then down. Configure works out
 * the taps of both axes once per size; Draw then walks the output rows, skips those whose source
 * rows are unmarked, and takes its widened rows from a two-entry cache. Configure has to come
 * before Draw, since the taps set the output's width and height.
 */
#include "platform/sdl/sharp_scaler.h"

#include <algorithm>

namespace platform {
namespace {

// p * (256 - w) + q * w, per channel of 0x00RRGGBB, rounded.
inline uint32_t Blend(uint32_t p, uint32_t q, int w) {
  if (w == 0) return p;
  const uint32_t keep = static_cast<uint32_t>(256 - w), take = static_cast<uint32_t>(w);
  // Red and blue share one multiplication: the weights add up to 256, so blue peaks at 255 * 256 +
  // 128 = 65408 and cannot carry into red at bit 16.
  const uint32_t rb = ((p & 0xFF00FF) * keep + (q & 0xFF00FF) * take + 0x800080) >> 8;
  const uint32_t g = ((p & 0x00FF00) * keep + (q & 0x00FF00) * take + 0x008000) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

std::vector<Tap> SharpTaps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(target, 0)));
  if (source <= 0 || target <= 0) return taps;
  const int64_t factor = std::max<int64_t>(1, (target + source - 1) / source);
  const int64_t enlarged = factor * source;
  const int64_t den = 2 * static_cast<int64_t>(target);
  for (int x = 0; x < target; ++x) {
    // The middle of output pixel x, in enlarged pixels, less half a pixel: twice the target
    // size times that position is num.
    const int64_t num = (2 * static_cast<int64_t>(x) + 1) * enlarged - target;
    // With 350 rows shown as 480, factor is 2 and den 960: x = 1 gives num 1620, so a = 1 and w =
    // 176, which is source row 0 with 176/256 of row 1.
    int64_t a = num / den;
    int64_t w = ((num - a * den) * 256 + den / 2) / den;
    // Rounding can reach a full 256, which is the next enlarged pixel with no blend.
    if (w == 256) ++a, w = 0;
    const int64_t b = std::min(a + 1, enlarged - 1);
    Tap& t = taps[static_cast<size_t>(x)];
    t.a = static_cast<int>(a / factor);
    t.b = static_cast<int>(b / factor);
    t.weightB = t.a == t.b ? 0 : static_cast<int>(w);
    if (t.weightB == 0) t.b = t.a;
  }
  return taps;
}

void SharpScaler::Configure(int srcW, int srcH, int dstW, int dstH) {
  srcW_ = srcW, srcH_ = srcH;
  columns_ = SharpTaps(srcW, dstW);
  rows_ = SharpTaps(srcH, dstH);
  for (auto& row : scaled_) row.assign(columns_.size(), 0);
  scaledY_[0] = scaledY_[1] = -1;
}

const uint32_t* SharpScaler::ScaledRow(const Rgb* src, int y) {
  for (int i = 0; i < 2; ++i)
    if (scaledY_[i] == y) {
      next_ = i ^ 1;  // the other one goes first
      return scaled_[i].data();
    }
  const int slot = next_;
  next_ ^= 1;
  scaledY_[slot] = y;
  uint32_t* out = scaled_[slot].data();
  const Rgb* row = src + static_cast<size_t>(y) * srcW_;
  for (size_t x = 0; x < columns_.size(); ++x) {
    const Tap& t = columns_[x];
    out[x] = Blend(PackRgb(row[t.a]), PackRgb(row[t.b]), t.weightB);
  }
  return out;
}

std::vector<std::pair<int, int>> SharpScaler::Draw(const Rgb* src,
                                                   const std::vector<uint8_t>& changed,
                                                   uint32_t* out, int pitch) {
  // The source may have changed since the rows were scaled.
  scaledY_[0] = scaledY_[1] = -1;
  std::vector<std::pair<int, int>> bands;
  const auto marked = [&changed](int y) {
    return static_cast<size_t>(y) < changed.size() && changed[static_cast<size_t>(y)];
  };
  const size_t w = columns_.size();
  for (int y = 0; y < Height(); ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    if (!marked(t.a) && !(t.weightB && marked(t.b))) continue;
    uint32_t* dst = out + static_cast<size_t>(y) * pitch;
    const uint32_t* a = ScaledRow(src, t.a);
    if (t.weightB == 0) {
      std::copy(a, a + w, dst);
    } else {
      // A different row goes into the other slot, so the pointer a stays valid across this call.
      const uint32_t* b = ScaledRow(src, t.b);
      for (size_t x = 0; x < w; ++x) dst[x] = Blend(a[x], b[x], t.weightB);
    }
    // Drawn rows 3, 4 and 7 come out as [3, 5) and [7, 8).
    if (!bands.empty() && bands.back().second == y)
      bands.back().second = y + 1;
    else
      bands.emplace_back(y, y + 1);
  }
  return bands;
}

}  // namespace platform
