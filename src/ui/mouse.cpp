/*
 * Passes mouse operations to the driver and keeps, in the Ui context, which held buttons a wait
 * has already acted on and when.
 */
#include "ui/mouse.h"

namespace ui {

int MouseInit(Ui& ui) {
  return ui.machine.mouse.Reset();
}

void MouseShow(Ui& ui) {
  ui.machine.mouse.Show();
}

void MouseHide(Ui& ui) {
  ui.machine.mouse.Hide();
}

void MouseWindow(Ui& ui, int minX, int minY, int maxX, int maxY) {
  ui.machine.mouse.SetHorizontalRange(minX, maxX);
  ui.machine.mouse.SetVerticalRange(minY, maxY);
}

void MouseMoveTo(Ui& ui, int x, int y) {
  ui.machine.mouse.MoveTo(x, y);
}

platform::MouseStatus MouseState(Ui& ui) {
  return ui.machine.mouse.State();
}

int FreshPress(Ui& ui, const platform::MouseStatus& status, int64_t repeatMs) {
  ui.takenButtons &= status.buttons;
  if (status.buttons == 0) return 0;
  // One new button returns the whole mask: with left taken and right newly pressed the result is
  // 3, not 2.
  if ((status.buttons & ~ui.takenButtons) != 0) return status.buttons;
  if (repeatMs >= 0 && ui.machine.NowMs() >= ui.takenAtMs + static_cast<uint64_t>(repeatMs))
    return status.buttons;
  return 0;
}

void TakePress(Ui& ui, int buttons) {
  ui.takenButtons |= buttons;
  ui.takenAtMs = ui.machine.NowMs();
}

int64_t PressRepeatDue(Ui& ui, int64_t repeatMs) {
  if (ui.takenButtons == 0 || repeatMs < 0) return -1;
  const uint64_t due = ui.takenAtMs + static_cast<uint64_t>(repeatMs);
  const uint64_t now = ui.machine.NowMs();
  // An overdue repeat gives -1 rather than 0, so a loop that ignores the held buttons blocks
  // instead of spinning.
  return due > now ? static_cast<int64_t>(due - now) : -1;
}

}  // namespace ui
