/*
 * Checks the geometry between the emulated screen and the window. FitViewport places the picture,
 * ScreenToOutput and OutputToScreen convert points through that placement, and HeldArea turns a
 * mouse window in screen pixels into the window area that confines the host pointer.
 * HoldsHostPointer decides whether to confine it at all.
 */
#include "platform/sdl/viewport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// For 1366 x 705 the height is the limit: 705 x 4 / 3 = 940 wide, and half of the 426 left over
// puts it at 213.
TEST(Viewport, TheLargest4To3PictureThatFitsCentredInTheWindow) {
  const struct {
    int w, h;
    Viewport v;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},
      {1000, 800, {0, 25, 1000, 750}},   {1920, 1080, {240, 0, 1440, 1080}},
      {1000, 2000, {0, 625, 1000, 750}}, {320, 240, {0, 0, 320, 240}},
      {800, 300, {200, 0, 400, 300}},    {1366, 705, {213, 0, 940, 705}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitViewport(c.w, c.h), c.v) << c.w << "x" << c.h;
}

// The views are at least as large as the screens both ways; in a smaller one two screen pixels
// would share a window pixel and could not both come back.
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
  // The picture is 1440 wide with bars of 240, so 960 maps to (960 - 240) x 640 / 1440 = 320,
  // while 100 lies on the left bar.
  const Viewport v = FitViewport(1920, 1080);
  EXPECT_EQ(OutputToScreen(v, 640, 350, {0, 0}), (Point{0, 0}));
  EXPECT_EQ(OutputToScreen(v, 640, 350, {1919, 1079}), (Point{639, 349}));
  EXPECT_EQ(OutputToScreen(v, 640, 350, {100, 500}).x, 0);
  EXPECT_EQ(OutputToScreen(v, 640, 350, {960, 540}), (Point{320, 175}));
}

TEST(HostPointerHold, OnlyWindowsSmallerThanTheWaitsBorderHoldThePointer) {
  const struct {
    MouseWindowRect window;
    int screenH;
    bool held;
  } cases[] = {
      {{0, 0, 639, 349}, 350, false},     // the driver's reset
      {{1, 1, 630, 330}, 350, false},     // the main screen's waits
      {{0, 0, 649, 330}, 350, false},     // a picker over the whole width
      {{163, 150, 408, 240}, 350, true},  // a dialog's buttons
      {{440, 60, 520, 200}, 350, true},   // a drive list
      {{0, 0, 639, 199}, 200, false},     // the whole 320 x 200 screen
      {{0, 0, 639, 199}, 350, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoldsHostPointer(c.window, 640, c.screenH), c.held)
        << c.window.minX << "," << c.window.minY << "-" << c.window.maxX << "," << c.window.maxY;
}

TEST(HostPointerHold, TheHeldAreaMapsBackIntoTheWindowAndCoversIt) {
  const MouseWindowRect window{163, 150, 408, 240};
  for (const Viewport& v :
       {FitViewport(640, 480), FitViewport(1000, 800), FitViewport(1920, 1080)}) {
    const Viewport area = HeldArea(v, window, 640, 350);
    // The far corner is the last pixel inside the area, hence the - 1, as the mouse window's
    // maxima are inclusive.
    const Point corners[] = {{area.x, area.y}, {area.x + area.w - 1, area.y + area.h - 1}};
    EXPECT_EQ(OutputToScreen(v, 640, 350, corners[0]), (Point{163, 150})) << v.w;
    EXPECT_EQ(OutputToScreen(v, 640, 350, corners[1]), (Point{408, 240})) << v.w;
  }
}

}  // namespace
}  // namespace platform
