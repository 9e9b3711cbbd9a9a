// The screen saver as a user meets it: idle at the main screen, the saver takes over, a key
// brings the screen back exactly as it was and is not taken as a command.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace {

TEST(ScreenSaverE2E, IdleStartsTheSaverAndAKeyRestoresTheScreen) {
  e2e::Harness h;
  h.File("C/NOTES.TXT", "hello");
  const auto r = h.Run(
      "screenshot before.png\n"
      "wait 130000\n"
      "screenshot saver.png\n"
      "key d\n"
      "screenshot after.png\n"
      "state after.json\n");
  ASSERT_EQ(r.status, 0) << r.err;

  const e2e::Image before = h.Screenshot("before.png");
  const e2e::Image saver = h.Screenshot("saver.png");
  const e2e::Image after = h.Screenshot("after.png");
  // The saver blanks the screen but for its name plate: most of it is black.
  int black = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) black += saver.At(x, y) == e2e::Ega(0);
  EXPECT_GT(black, 640 * 350 * 3 / 4);
  EXPECT_NE(saver.rgb, before.rgb);
  // The key that ended the saver was consumed: "d" (delete) never reached the main loop, and
  // the screen is back pixel for pixel.
  EXPECT_EQ(after.rgb, before.rgb);
  EXPECT_EQ(h.State("after.json")["messages"].size(), 0u);
}

TEST(ScreenSaverE2E, ZeroMinutesTurnsTheSaverOff) {
  e2e::Harness h;
  h.File("tessaron.ini", "[screen]\nsaver_minutes = 0\n");
  // The configuration in the root is the one every run reads; it leaves drives to --drive.
  const auto r = h.Run("screenshot before.png\nwait 600000\nscreenshot later.png\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(h.Screenshot("later.png").rgb, h.Screenshot("before.png").rgb);
}

}  // namespace
