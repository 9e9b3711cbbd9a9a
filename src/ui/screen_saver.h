#pragma once
// The idle screen saver: the screen goes black but for a small name plate with the time,
// which moves now and then and twinkles at its corner, until a key or a vertical movement of
// the mouse brings the screen back exactly as it was.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace ui {

// The plate occupies (px, py)-(px + kPlateWidth, py + kPlateHeight).
constexpr int kPlateWidth = 136, kPlateHeight = 60;
// How often the plate moves and twinkles.
constexpr int64_t kPlateMoveMs = 4000, kTwinkleMs = 3000;

// The plate of one saver run.
struct SaverPlate {
  explicit SaverPlate(uint32_t seed) : random(seed) {}
  int px = 0, py = 0;
  bool drawn = false;  // the first plate has no old plate to erase and its clock sits further left
  std::minstd_rand random;
};

// The plate's clock for a time of day "HH:MM:SS": the hour on the 12-hour dial without a
// leading zero, a colon and the minutes ("9:05", "12:30"), with no AM/PM mark.
std::string ClockText(std::string_view timeOfDay);
// The host's local time of day as "HH:MM:SS".
std::string TimeOfDay();

// Erases the old plate (if any) and draws the plate at a new random place, with the name and
// the clock for timeOfDay.
void NamePlate(Ui& ui, SaverPlate& plate, std::string_view timeOfDay);
// A short white flash at the plate's upper right corner.
void Twinkle(Ui& ui, const SaverPlate& plate);

// Runs the saver until a key (which it consumes) or a vertical movement of the mouse; then
// page 0, the 8x8 font and a visible pointer are back.
void ScreenSaver(Ui& ui);

}  // namespace ui
