#pragma once
// A rectangle of screen pixels, both corners inclusive.

namespace ui {

struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the default holds no pixel

  constexpr bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  constexpr bool Empty() const { return x1 < x0 || y1 < y0; }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace ui
