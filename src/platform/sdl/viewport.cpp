#include "platform/sdl/viewport.h"

#include <algorithm>
#include <cstdint>

namespace platform {

Viewport FitViewport(int outW, int outH) {
  Viewport v;
  if (static_cast<int64_t>(outW) * 3 <= static_cast<int64_t>(outH) * 4) {
    v.w = outW, v.h = outW * 3 / 4;  // narrower than 4:3: bars above and below
  } else {
    v.w = outH * 4 / 3, v.h = outH;
  }
  v.w = std::max(v.w, 1), v.h = std::max(v.h, 1);
  v.x = (outW - v.w) / 2, v.y = (outH - v.h) / 2;
  return v;
}

Point OutputToScreen(const Viewport& v, int screenW, int screenH, Point output) {
  // Through pixel middles, so that each output pixel goes to the screen pixel it mostly shows.
  auto map = [](int o, int origin, int size, int screen) {
    const int64_t s = (2 * (static_cast<int64_t>(o) - origin) + 1) * screen / (2 * size);
    return static_cast<int>(std::clamp<int64_t>(s, 0, screen - 1));
  };
  // Points on the bars left of or above the picture would round towards zero: clamp first.
  return {map(std::max(output.x, v.x), v.x, v.w, screenW),
          map(std::max(output.y, v.y), v.y, v.h, screenH)};
}

Point ScreenToOutput(const Viewport& v, int screenW, int screenH, Point screen) {
  auto map = [](int s, int origin, int size, int screenSize) {
    return origin + static_cast<int>((2 * static_cast<int64_t>(s) + 1) * size / (2 * screenSize));
  };
  return {map(screen.x, v.x, v.w, screenW), map(screen.y, v.y, v.h, screenH)};
}

bool HoldsHostPointer(const MouseWindowRect& window, int screenW, int screenH) {
  constexpr int kBorder = 32;  // screen pixels
  return window.minX > kBorder || window.minY > kBorder || window.maxX < screenW - 1 - kBorder ||
         window.maxY < screenH - 1 - kBorder;
}

Viewport HeldArea(const Viewport& v, const MouseWindowRect& window, int screenW, int screenH) {
  const auto clampX = [screenW](int x) { return std::clamp(x, 0, screenW - 1); };
  const auto clampY = [screenH](int y) { return std::clamp(y, 0, screenH - 1); };
  const Point a = ScreenToOutput(v, screenW, screenH, {clampX(window.minX), clampY(window.minY)});
  const Point b = ScreenToOutput(v, screenW, screenH, {clampX(window.maxX), clampY(window.maxY)});
  return {a.x, a.y, b.x - a.x + 1, b.y - a.y + 1};
}

}  // namespace platform
