#include "platform/sdl/sharp_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(SharpTaps, WholeMultiplesRepeatEachPixelWithoutBlending) {
  for (int factor : {1, 2, 3}) {
    const std::vector<Tap> taps = SharpTaps(640, 640 * factor);
    for (int x = 0; x < 640 * factor; ++x)
      ASSERT_EQ(taps[x], (Tap{x / factor, x / factor, 0})) << factor << " " << x;
  }
}

TEST(SharpTaps, OtherSizesBlendOnlyWherePixelsMeetAndKeepThemEven) {
  const struct {
    int source, target;
  } cases[] = {{350, 480}, {350, 750}, {640, 1000}, {200, 1080}, {640, 320}, {350, 2160}};
  for (const auto& c : cases) {
    const std::vector<Tap> taps = SharpTaps(c.source, c.target);
    std::vector<int> whole(static_cast<size_t>(c.source), 0);  // unblended pixels of each
    int blended = 0;
    for (int x = 0; x < c.target; ++x) {
      const Tap& t = taps[x];
      ASSERT_TRUE(t.b == t.a || t.b == t.a + 1) << c.target << " " << x;
      ASSERT_TRUE(x == 0 || t.a >= taps[x - 1].a) << c.target << " " << x;  // in order
      if (t.weightB == 0)
        ++whole[t.a];
      else
        ++blended;
    }
    if (c.target < c.source) continue;  // shrinking blends nearly everything
    EXPECT_EQ(taps.front(), (Tap{0, 0, 0})) << c.target;
    EXPECT_EQ(taps.back(), (Tap{c.source - 1, c.source - 1, 0})) << c.target;
    // At most one output pixel between two source pixels is a blend, and each source pixel
    // covers the same number of output pixels give or take one.
    EXPECT_LE(blended, c.source - 1) << c.target;
    const auto [lo, hi] = std::minmax_element(whole.begin() + 1, whole.end() - 1);
    EXPECT_LE(*hi - *lo, 1) << c.target;
  }
}

TEST(SharpScaler, DrawsTheMarkedRowsOnlyWithSharpEdges) {
  // A screen of 4 x 3 pixels: red left half, blue right half, one white pixel in row 1.
  const Rgb red{170, 0, 0}, blue{0, 0, 170}, white{255, 255, 255};
  std::vector<Rgb> screen = {red, red, blue, blue, red, white, blue, blue, red, red, blue, blue};
  SharpScaler scaler;
  scaler.Configure(4, 3, 10, 7);  // 2.5 x and 2.33 x
  std::vector<uint32_t> out(10 * 7, 0x123456);
  const auto bands = scaler.Draw(screen.data(), {0, 1, 0}, out.data(), 10);
  ASSERT_EQ(bands.size(), 1u);
  // Output rows 2..4 show screen row 1 (rows 2 and 4 blend it with its neighbours).
  EXPECT_EQ(bands[0], (std::pair<int, int>{2, 5}));
  for (int y : {0, 1, 5, 6})
    for (int x = 0; x < 10; ++x) EXPECT_EQ(out[y * 10 + x], 0x123456u) << x << "," << y;
  EXPECT_EQ(out[3 * 10 + 0], 0xAA0000u);
  EXPECT_EQ(out[3 * 10 + 9], 0x0000AAu);
  EXPECT_EQ(out[3 * 10 + 3], 0xFFFFFFu);
  // Everything drawn: the first and last rows are the screen's own, unblended.
  scaler.Draw(screen.data(), {1, 1, 1}, out.data(), 10);
  for (int y : {0, 6}) {
    EXPECT_EQ(out[y * 10 + 0], 0xAA0000u) << y;
    EXPECT_EQ(out[y * 10 + 4], 0xAA0000u) << y;
    EXPECT_EQ(out[y * 10 + 5], 0x0000AAu) << y;
    EXPECT_EQ(out[y * 10 + 9], 0x0000AAu) << y;
  }
}

}  // namespace
}  // namespace platform
