/*
 * Builds the drive list, draws it and runs the loop that lets the user pick from it. Entries are
 * numbered from 1 on screen, with 1 being "Esc", so 0 is free to mean "none" for both the entry
 * under the pointer and the choice. Drawing, hit testing and the mouse window share the same row
 * functions, which keeps the bars and the clickable areas in step. Mouse and keys change one
 * highlight, and the loop ends as soon as a choice is not 0.
 */
#include "filelist/drive_list.h"

#include <algorithm>

#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr size_t kMaxEntries = 18;
constexpr size_t kMaxWindowRows = 15;
constexpr int kBarX1 = 461, kBarX2 = 539;
constexpr int kTextColour = 8, kAreaColour = 7, kBarColour = 8, kBarText = 15;

// Entry k (from 1): its text line and the rows of its highlight bar.
int TextY(int k) {
  return 137 + 11 * k;
}
// Bars are 11 rows high and touch without a gap: entry 1 covers rows 147 to 157, entry 2 rows 158
// to 168. The text of entry 1 starts at row 148, inside its bar.
int BarTop(int k) {
  return 147 + 11 * (k - 1);
}
int BarBottom(int k) {
  return 157 + 11 * (k - 1);
}
// With 8-pixel characters both starts centre the text on column 499: 487 + 12 for "Esc", 495 + 4
// for a single letter.
int TextX(const std::string& entry) {
  return entry == "Esc" ? 487 : 495;
}

// The entry whose bar holds pixel row y, 0 for none.
int EntryAt(int y, int count) {
  for (int k = 1; k <= count; ++k)
    if (y >= BarTop(k) && y <= BarBottom(k)) return k;
  return 0;
}

// Repaints the whole list, so the old highlight needs no separate erasing. `highlighted` must lie
// in 1 to count, since it indexes the entries.
void DrawEntries(ui::Ui& ui, const std::vector<std::string>& entries, int highlighted) {
  const int count = static_cast<int>(entries.size());
  ui::FillRect(ui, kBarX1, BarTop(1), kBarX2, BarBottom(count), kAreaColour);
  for (int k = 1; k <= count; ++k)
    ui::DrawText(ui, entries[k - 1], TextX(entries[k - 1]), TextY(k), kTextColour, kAreaColour);
  ui::FillRect(ui, kBarX1, BarTop(highlighted), kBarX2, BarBottom(highlighted), kBarColour);
  const std::string& e = entries[highlighted - 1];
  ui::DrawText(ui, e, TextX(e), TextY(highlighted), kBarText, kBarColour);
}

void DrawWindow(ui::Ui& ui, size_t count) {
  const int rows = static_cast<int>(std::min(count, kMaxWindowRows));
  // DrawEntries selects no font itself and relies on this one.
  ui::SelectFont8x8(ui);
  ui::FrameWindow(ui, 450, 115, 550, 170 + 10 * rows, kAreaColour, 8, 0);
  ui::DrawText(ui, "Drives", 476, 128, 15, kAreaColour);
}

// What a key does in the list: a new highlight, or the entry chosen (0 = none yet).
struct KeyOutcome {
  int highlighted;
  int chosen;
};

KeyOutcome ApplyKey(const std::string& key, int highlighted, int count) {
  if (key == platform::ExtendedKey(platform::scan::kDown))
    return {std::min(highlighted + 1, count), 0};
  if (key == platform::ExtendedKey(platform::scan::kUp)) return {std::max(highlighted - 1, 1), 0};
  if (key == "\r") return {highlighted, highlighted};
  // Any other key chooses entry 1, "Esc". An empty key would do so too, which is why the caller
  // passes on only real keys.
  return {highlighted, 1};
}

}  // namespace

std::vector<std::string> DriveListEntries(dos::Dos& dos) {
  std::vector<std::string> entries = {"Esc", "A"};
  if (dos.FloppyCount() != 1) entries.push_back("B");
  // The cap counts "Esc" and the floppies: with A and B listed, the letters can reach Q.
  for (char letter = 'C'; letter <= 'Z' && entries.size() < kMaxEntries; ++letter) {
    std::string dir;
    int length = 0;
    if (dos.GetDriveDir(std::string(1, letter), dir, length) != dos::kOk) break;
    entries.push_back(std::string(1, letter));
  }
  return entries;
}

std::optional<std::string> PickDrive(ui::Ui& ui, dos::Dos& dos) {
  const std::vector<std::string> entries = DriveListEntries(dos);
  const int count = static_cast<int>(entries.size());
  DrawWindow(ui, entries.size());
  int highlighted = 1;
  DrawEntries(ui, entries, highlighted);

  ui::MouseInit(ui);
  ui::MouseWindow(ui, kBarX1, BarTop(1), kBarX2, BarBottom(count));
  ui::MouseMoveTo(ui, 500, TextY(1) + 3);
  ui::MouseShow(ui);
  // Read after the pointer was placed at row 151, inside entry 1, so that placing it does not
  // count as a movement.
  int pointerY = ui::MouseState(ui).y;
  // The wheel moves the highlight as Down and Up do.
  const platform::WheelMovesCursor wheel(ui.machine);
  int chosen = 0;
  while (chosen == 0) {
    const std::string key = ui.machine.keyboard.Read();
    const platform::MouseStatus mouse = ui::MouseState(ui);
    const int under = EntryAt(mouse.y, count);
    // The highlight follows the pointer only when its row changes; otherwise a resting pointer
    // would undo each Down or Up.
    if (mouse.y != pointerY) {
      pointerY = mouse.y;
      if (under != 0 && under != highlighted) DrawEntries(ui, entries, highlighted = under);
    }
    if (const int press = ui::FreshPress(ui, mouse); press & platform::MouseDriver::kLeft) {
      ui::TakePress(ui, press);
      // A click outside the bars chooses nothing and the loop goes on.
      if (under != 0) chosen = under;
    }
    if (chosen == 0 && !key.empty()) {
      const KeyOutcome outcome = ApplyKey(key, highlighted, count);
      if (outcome.highlighted != highlighted)
        DrawEntries(ui, entries, highlighted = outcome.highlighted);
      chosen = outcome.chosen;
    }
    // Keys still in the buffer are taken before the next wait.
    if (chosen == 0 && key.empty()) ui.machine.WaitInput(-1);
  }
  ui::MouseHide(ui);
  if (chosen == 1) return std::nullopt;
  // Choice 4 is "C:" when B is listed, but "D:" on a machine with one floppy drive.
  return entries[chosen - 1] + ":";
}

std::string FloppyProbeMessage(int status) {
  if (status == 1) return " Unformatted or Bad Disk!";
  if (status == 2) return "   No Disk or Door Open!";
  return "";
}

}  // namespace filelist
