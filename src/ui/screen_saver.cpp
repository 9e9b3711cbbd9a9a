/*
 * Draws an engraved plate with a clock on a cleared page and keeps moving it until input ends the
 * loop. ScreenSaver runs the loop around one SaverPlate, which NamePlate updates and Twinkle only
 * reads. Two deadlines decide which of them runs next, and the loop sleeps towards the earlier
 * one. A scoped store holds the old screen and puts it back when the loop's block ends.
 */
#include "ui/screen_saver.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace ui {
namespace {

constexpr char kPlateName[] = "Fernhollow";
// Plate corners are drawn at 1 + [0, 480) and 1 + [0, 260), so the plate stays on screen.
constexpr int kPlateRangeX = 480, kPlateRangeY = 260;

// The saver's own label record: 9 pixels a character, no shadow.
TextStyle PlateStyle(int colour, int x, int y) {
  TextStyle style;
  style.dx = 9;
  style.shadow = 0;
  style.colour = colour;
  style.x = x;
  style.y = y;
  return style;
}

// Black letters over a white copy one pixel right and down: an engraved look.
void Engrave(Ui& ui, std::string_view text, int x, int y) {
  // Each pass needs its own style because DrawStyledText advances the pen; black goes second so
  // that it wins where the copies overlap.
  TextStyle white = PlateStyle(15, x + 1, y + 1);
  DrawStyledText(ui, text, white);
  TextStyle black = PlateStyle(0, x, y);
  DrawStyledText(ui, text, black);
}

// A uniform value in [0, 1).
double Uniform(std::minstd_rand& random) {
  // The added 1.0 keeps the largest result below 1, so scaling by 480 and truncating gives at most
  // 479.
  return static_cast<double>(random() - std::minstd_rand::min()) /
         (static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0);
}

// Both lines lie outside the plate's rectangle, so redrawing them in black leaves the plate whole;
// NamePlate's erase would not reach them.
void DrawCross(Ui& ui, const SaverPlate& p, int colour, int horizontalFrom) {
  DrawLine(ui, p.px + 137, p.py - 6, p.px + 137, p.py + 5, colour);
  DrawLine(ui, p.px + horizontalFrom, p.py - 1, p.px + 140, p.py - 1, colour);
}

// Puts page 0 back when the saver ends, also when the run ends while it is up.
class ScreenStore {
 public:
  explicit ScreenStore(Ui& ui) : ui_(ui) { SaveScreen(ui_, a_, b_); }
  ~ScreenStore() { RestoreScreen(ui_, a_, b_); }
  ScreenStore(const ScreenStore&) = delete;
  ScreenStore& operator=(const ScreenStore&) = delete;

 private:
  Ui& ui_;
  ScreenBuffer a_, b_;
};

}  // namespace

std::string ClockText(std::string_view timeOfDay) {
  if (timeOfDay.size() < 5) return std::string(timeOfDay);
  int hour = (timeOfDay[0] - '0') * 10 + (timeOfDay[1] - '0');
  // "00:05:10" becomes "12:05" and "13:05:10" becomes "1:05"; hour 12 passes unchanged.
  if (hour >= 13) hour -= 12;
  if (hour == 0) hour = 12;
  return std::to_string(hour) + ":" + std::string(timeOfDay.substr(3, 2));
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void NamePlate(Ui& ui, SaverPlate& plate, std::string_view timeOfDay) {
  if (plate.drawn)
    FillRect(ui, plate.px, plate.py, plate.px + kPlateWidth, plate.py + kPlateHeight, 0);
  plate.px = 1 + static_cast<int>(Uniform(plate.random) * kPlateRangeX);
  plate.py = 1 + static_cast<int>(Uniform(plate.random) * kPlateRangeY);
  const int px = plate.px, py = plate.py;
  DeepFrameWindow(ui, px, py, px + kPlateWidth, py + kPlateHeight, kGrey, kShadow, 0);
  Engrave(ui, kPlateName, px + 24, py + 20);
  const std::string clock = ClockText(timeOfDay);
  // A four-character clock moves right by about half a character: "9:05" on a later plate gets 48
  // + 4 = 52. This must read drawn before it is set below.
  const int offset = (plate.drawn ? 48 : 46) + (clock.size() == 4 ? 4 : 0);
  Engrave(ui, clock, px + offset - 1, py + 33);
  plate.drawn = true;
}

void Twinkle(Ui& ui, const SaverPlate& plate) {
  DrawCross(ui, plate, 15, 134);
  ui.machine.Pause(2 * ui.pressDelayMs);
  DrawCross(ui, plate, 0, 133);
}

void ScreenSaver(Ui& ui) {
  platform::Machine& m = ui.machine;
  MouseHide(ui);
  MouseInit(ui);
  MouseInit(ui);
  const int startY = MouseState(ui).y;
  {
    ScreenStore store(ui);
    ClearPage(ui);
    // Seeded from the clock of the run: a headless run shows the same plates every time.
    SaverPlate plate(static_cast<uint32_t>(m.NowMs()) | 1u);
    NamePlate(ui, plate, TimeOfDay());
    uint64_t nextMove = m.NowMs() + kPlateMoveMs, nextTwinkle = m.NowMs() + kTwinkleMs;
    for (;;) {
      const std::string key = m.keyboard.Read();
      if (MouseState(ui).y != startY) break;
      if (m.NowMs() >= nextMove) {
        NamePlate(ui, plate, TimeOfDay());
        nextMove = m.NowMs() + kPlateMoveMs;
      }
      if (m.NowMs() >= nextTwinkle) {
        Twinkle(ui, plate);
        nextTwinkle = m.NowMs() + kTwinkleMs;
      }
      // Tested last, so a due move or twinkle still runs before a key ends the saver; a mouse
      // movement leaves before either.
      if (!key.empty()) break;
      const uint64_t due = std::min(nextMove, nextTwinkle);
      const uint64_t now = m.NowMs();
      // Drawing and the twinkle's pause can run past a deadline; 0 is passed then, as the unsigned
      // difference would wrap.
      m.WaitInput(due > now ? static_cast<int64_t>(due - now) : 0);
    }
    SelectFont8x8(ui);
  }
  MouseShow(ui);
}

}  // namespace ui
