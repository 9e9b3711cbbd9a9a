/*
 * Checks the screen saver from its clock text up to the whole run: where the moving plate may go,
 * the cross that flashes at its corner, and what ends the saver and is restored afterwards. The
 * backend photographs page 0 at each pause, which both counts the pauses and catches drawings that
 * are gone again when a call returns. NamePlate and Twinkle are called directly with a plate the
 * test holds, since position and drawing history carry over in that object from call to call.
 */
#include "ui/screen_saver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"
#include "ui/graphics.h"
#include "ui/mouse.h"

namespace ui {
namespace {

using Screen = std::vector<uint8_t>;

// The headless back end, keeping a picture of page 0 at every pause: the twinkle shows its
// cross only while it pauses.
class PauseShotBackend : public platform::HeadlessBackend {
 public:
  // Grows by one full copy of the page, 224000 bytes, per pause until a test clears it.
  std::vector<Screen> shots;
  void Pause(platform::Machine& m, int64_t ms, bool keyEnds) override {
    // Copied before the base class lets time pass, so the picture is what stands on the screen
    // during the pause.
    shots.emplace_back(m.display.Page(0), m.display.Page(0) + 640 * 350);
    HeadlessBackend::Pause(m, ms, keyEnds);
  }
};

class SaverTest : public ::testing::Test {
 protected:
  // Kept as the derived type to reach shots; the machine owns the object and deletes it.
  PauseShotBackend* backend = new PauseShotBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  Ui ui{machine};

  void Script(const std::string& text) {
    for (platform::ScriptCommand& c : platform::ParseScript(text, "test")) backend->Append(c);
  }
  uint8_t Px(int x, int y) const { return machine.display.Page(0)[y * 640 + x]; }
  Screen Snapshot(int page = 0) const {
    const uint8_t* p = machine.display.Page(page);
    return {p, p + 640 * 350};
  }
  void Scribble(int page = 0) {
    // Each page gets its own seed, so a saver that put one page's picture back on the other would
    // be noticed.
    uint32_t v = 11 + static_cast<uint32_t>(page);
    uint8_t* p = machine.display.Page(page);
    for (int i = 0; i < 640 * 350; ++i)
      p[i] = static_cast<uint8_t>(((v = v * 69069 + 1) >> 20) & 15);
  }
  // The pixels that are not black lie inside the rectangle, and some do.
  ::testing::AssertionResult OnlyInside(int x1, int y1, int x2, int y2) const {
    // Counted so that an entirely black page fails instead of passing for want of stray pixels.
    int inside = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        if (Px(x, y) == 0) continue;
        if (x < x1 || x > x2 || y < y1 || y > y2)
          return ::testing::AssertionFailure() << "pixel at " << x << "," << y;
        ++inside;
      }
    if (inside == 0) return ::testing::AssertionFailure() << "nothing drawn";
    return ::testing::AssertionSuccess();
  }
};

TEST(ClockText, TwelveHourDialWithoutLeadingZero) {
  struct Case {
    const char* time;
    const char* clock;
  };
  // Hour 0 reads as 12, 12 stays, and later hours lose 12, so 23 becomes 11. Seconds are dropped,
  // not rounded: 13:05:59 is still 1:05.
  const Case cases[] = {
      {"00:15:00", "12:15"}, {"13:05:59", "1:05"},  {"12:40:00", "12:40"}, {"09:05:30", "9:05"},
      {"23:59:59", "11:59"}, {"10:00:00", "10:00"}, {"01:00:00", "1:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockText(c.time), c.clock) << c.time;
}

TEST(ClockText, HostTimeOfDayHasTheClockFormat) {
  // The time comes from the host's real clock, so only its shape can be checked.
  const std::string now = TimeOfDay();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
  const std::string clock = ClockText(now);
  EXPECT_TRUE(clock.size() == 4 || clock.size() == 5) << clock;
}

TEST_F(SaverTest, PageZeroComesBackPixelForPixelAndTheKeyIsConsumed) {
  Scribble(0);
  Scribble(1);
  const Screen page0 = Snapshot(0), page1 = Snapshot(1);
  SelectFont8x16(ui);
  // Long enough for several moves and twinkles; then a key, and one more for the caller.
  Script("wait 20000\nkey q\nkey x");
  ScreenSaver(ui);
  EXPECT_EQ(Snapshot(0), page0);
  EXPECT_EQ(Snapshot(1), page1);
  // The q that ended the saver must not be left for the caller.
  EXPECT_FALSE(machine.keyboard.Available());
  // Brings the next key of the script into the keyboard; Read would have nothing to take before
  // that.
  machine.WaitInput(-1);
  EXPECT_EQ(machine.keyboard.Read(), "x");  // the key after the one that ended the saver
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);
  EXPECT_TRUE(machine.mouse.PointerVisible());
  // Twinkles came every few seconds while the plate moved.
  EXPECT_GE(backend->shots.size(), 5u);
  // Over 20 seconds, five to seven pauses mean one about every three to four seconds.
  EXPECT_LE(backend->shots.size(), 7u);
}

TEST_F(SaverTest, OnlyVerticalMouseMovementEndsTheSaver) {
  Scribble();
  const Screen before = Snapshot();
  bool blankAfterSideways = false;
  machine.stateProvider = [&] {
    int black = 0;
    for (uint8_t px : Snapshot()) black += px == 0;
    blankAfterSideways = black > 640 * 350 * 9 / 10;
    return nlohmann::json::object();
  };
  // Fixes the starting row at 175, so that the move to 500, 175 is purely sideways and only the
  // last one, to row 180, is vertical.
  MouseMoveTo(ui, 320, 175);
  Script("wait 1000\nmove 500 175\nclick 500 175\nwait 1000\nstate /dev/null\nmove 500 180");
  ScreenSaver(ui);
  EXPECT_TRUE(blankAfterSideways);
  EXPECT_EQ(Snapshot(), before);
  // Had the sideways move or the click ended the saver, later commands would still be queued.
  EXPECT_TRUE(backend->ScriptDone());
}

TEST_F(SaverTest, PlatesStayOnScreenAndTheOldOneIsErased) {
  ClearPage(ui);
  SaverPlate plate(12345);
  for (int i = 0; i < 200; ++i) {
    NamePlate(ui, plate, "10:30:00");
    ASSERT_GE(plate.px, 1);
    // With the plate reaching 136 pixels right and 60 down from its corner, the largest corner,
    // 480, 260, still ends at 616, 320.
    ASSERT_LE(plate.px, 480);
    ASSERT_GE(plate.py, 1);
    ASSERT_LE(plate.py, 260);
    // The page is cleared only once, before the loop, so remains of an earlier plate would show up
    // outside the new rectangle.
    ASSERT_TRUE(OnlyInside(plate.px, plate.py, plate.px + 136, plate.py + 60)) << "plate " << i;
  }
}

TEST_F(SaverTest, ClockSitsFurtherRightOnLaterPlatesAndWithFewerDigits) {
  // The first pixel of the clock's engraved text, from the plate's left edge.
  const auto clockLeft = [&](const SaverPlate& p) {
    // Scans column by column from the left, so the first pixel that is not the face colour 7 gives
    // the text's left edge. The result is -1 if the area is blank.
    for (int x = p.px + 20; x < p.px + 110; ++x)
      for (int y = p.py + 33; y <= p.py + 42; ++y)
        if (Px(x, y) != 7) return x - p.px;
    return -1;
  };
  // The leftmost glyph column of a character in the unslanted rows.
  const auto firstColumn = [](char ch) {
    const uint8_t* rows = platform::Glyph(platform::Font::k8x8, static_cast<uint8_t>(ch));
    uint8_t all = 0;
    // Merges the rows into one byte whose highest bit is the left column; a merged 0x30 gives
    // column 2.
    for (int r = 0; r < 7; ++r) all |= rows[r];
    for (int col = 0; col < 8; ++col)
      if (all & (0x80 >> col)) return col;
    return 8;
  };
  struct Case {
    const char* time;
    int firstPlate, laterPlate;  // the clock's offset from the plate's left edge
  };
  // One character less moves the text 4 pixels right, half a cell, which keeps it centred. Plates
  // after the first add 2 more.
  const Case cases[] = {{"12:30:00", 46, 48}, {"09:05:00", 50, 52}};
  for (const Case& c : cases) {
    // Glyphs may begin with blank columns, so the first visible pixel lies this far right of the
    // text's start.
    const int glyph = firstColumn(ClockText(c.time)[0]);
    ClearPage(ui);
    SaverPlate plate(99);
    NamePlate(ui, plate, c.time);
    EXPECT_EQ(clockLeft(plate), c.firstPlate + glyph) << c.time;
    // The same plate object is used again, which is what makes this a later plate.
    NamePlate(ui, plate, c.time);
    EXPECT_EQ(clockLeft(plate), c.laterPlate + glyph) << c.time;
  }
}

TEST_F(SaverTest, TwinkleFlashesACrossAtTheCornerAndLeavesItBlack) {
  struct Case {
    int px, py;
    int verticalPixels;  // of the cross's upright, cut at the top of the screen
  };
  // The cross is centred on row py - 1. The counts fit an upright of five rows above and six below
  // it: 12 in full, 9 when centred on row 2, and 7 on row 0.
  const Case cases[] = {{200, 100, 12}, {200, 3, 9}, {480, 1, 7}};
  for (const Case& c : cases) {
    ClearPage(ui);
    SaverPlate plate(1);
    plate.px = c.px, plate.py = c.py;
    backend->shots.clear();
    const uint64_t start = machine.NowMs();
    Twinkle(ui, plate);
    EXPECT_EQ(machine.NowMs() - start, 2u * ui.pressDelayMs);
    ASSERT_EQ(backend->shots.size(), 1u);
    // The cross has to be examined in the picture from the pause, because the page is black again
    // once Twinkle returns.
    const Screen& lit = backend->shots[0];
    int upright = 0;
    for (int y = 0; y < 350; ++y) upright += lit[y * 640 + c.px + 137] == 15;
    EXPECT_EQ(upright, c.verticalPixels) << c.py;
    // The level arm is seven pixels wide around column px + 137; the check after it shows that it
    // ends there on the left.
    for (int x = c.px + 134; x <= c.px + 140; ++x) EXPECT_EQ(lit[(c.py - 1) * 640 + x], 15) << x;
    EXPECT_EQ(lit[(c.py - 1) * 640 + c.px + 133], 0);
    for (uint8_t px : Snapshot()) ASSERT_EQ(px, 0);
  }
}

}  // namespace
}  // namespace ui
