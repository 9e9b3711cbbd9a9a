#include "platform/sdl/viewport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Viewport, WholeMultiplesOfTheFrameCentredInTheWindow) {
  const struct {
    int w, h;
    bool whole;
    Viewport v;
  } cases[] = {
      {640, 480, true, {0, 0, 640, 480}},
      {1280, 960, true, {0, 0, 1280, 960}},
      {1000, 800, true, {180, 160, 640, 480}},
      {1920, 1080, true, {320, 60, 1280, 960}},
      {1920, 1080, false, {240, 0, 1440, 1080}},  // full screen: as large as fits
      {1000, 2000, false, {0, 625, 1000, 750}},
      {320, 240, true, {0, 0, 320, 240}},  // smaller than one frame
      {800, 300, true, {200, 0, 400, 300}},
  };
  for (const auto& c : cases) {
    const Viewport v = FitViewport(c.w, c.h, c.whole);
    EXPECT_EQ(v.x, c.v.x) << c.w << "x" << c.h;
    EXPECT_EQ(v.y, c.v.y) << c.w << "x" << c.h;
    EXPECT_EQ(v.w, c.v.w) << c.w << "x" << c.h;
    EXPECT_EQ(v.h, c.v.h) << c.w << "x" << c.h;
  }
}

TEST(Viewport, EveryScreenPixelMapsToAWindowPixelAndBack) {
  const Viewport views[] = {{0, 0, 640, 480}, {320, 60, 1280, 960}, {240, 0, 1440, 1080}};
  const Point screens[] = {{640, 350}, {640, 480}, {640, 200}};
  for (const Viewport& v : views)
    for (const Point& s : screens)
      for (int y = 0; y < s.y; ++y)
        for (int x = 0; x < s.x; x += 7) {
          const Point o = ScreenToOutput(v, s.x, s.y, {x, y});
          ASSERT_EQ(OutputToScreen(v, s.x, s.y, o), (Point{x, y}))
              << "view " << v.w << "x" << v.h << " screen " << s.x << "x" << s.y;
        }
}

TEST(Viewport, PointsOnTheBarsGoToTheNearestEdge) {
  const Viewport v = FitViewport(1920, 1080, true);
  EXPECT_EQ(OutputToScreen(v, 640, 350, {0, 0}), (Point{0, 0}));
  EXPECT_EQ(OutputToScreen(v, 640, 350, {1919, 1079}), (Point{639, 349}));
  EXPECT_EQ(OutputToScreen(v, 640, 350, {100, 500}).x, 0);
  EXPECT_EQ(OutputToScreen(v, 640, 350, {960, 540}), (Point{320, 175}));
}

}  // namespace
}  // namespace platform
