#pragma once
// The waits of the dialogs: button pickers that turn a click on one of a dialog's buttons, or
// a key, into an answer; the pulsing marker and the three waits that show it; and the
// confirmation dialog with its Continue and Abort buttons. Every picker's hit rectangles are
// the rectangles its dialog draws its buttons in.

#include <string>
#include <string_view>

#include "ui/rect.h"
#include "ui/ui.h"

namespace ui {

// "Continue" (a click on it, C, c or Enter), "Abort" (a click on it, A or a), or any other key
// as typed (Esc included; R or r also re-initialises the mouse). The pointer starts at (x, y),
// confined to the dialog.
std::string PickContinueAbort(Ui& ui, int x, int y);
// "Down", "Up", character 13 (the accept button), character 27 (the Esc button, the middle
// button or Esc) or any other key as typed.
std::string PickDownUp(Ui& ui);
// PickDownUp over a list whose rows lie in `rows`: a left click there answers kRowAnswer
// (kRowTwiceAnswer for the second press of a double click) with the pointer's y in rowY, and
// the mouse wheel types Up and Down while it waits.
inline constexpr char kRowAnswer[] = "Row";
inline constexpr char kRowTwiceAnswer[] = "RowTwice";
std::string PickDownUp(Ui& ui, Rect rows, int& rowY);
// "Make", "View", "Esc" (its button), character 27 (the middle button or Esc) or any other key.
std::string PickMakeView(Ui& ui);
// "Yes", "No", character 27 (the middle button or Esc) or any other key.
std::string PickYesNo(Ui& ui);
// "Edit", "Full", "Zpp" or "Esc" (its button, the middle button or Esc); other keys are
// ignored.
std::string PickEditFullZpp(Ui& ui, int x, int y);

// One cycle of the pulsing marker in (x1, y1)-(x2, y2): a bar of fill colour on background
// colour that narrows by a pixel a side for eight steps of paceMs, with a bright edge line
// on its left, and widens back with the edge on its right. A key or a mouse press cuts it
// short: the key is returned ("A" for a press) and x1, x2 and the drawing stay as they are
// then. After a whole cycle x1 and x2 are back and the result is empty.
std::string PulseMarker(Ui& ui, int& x1, int y1, int& x2, int y2, int fill, int background,
                        int edge, int paceMs);

struct MarkedClick {
  std::string key;   // "A" for a mouse press
  int x = 0, y = 0;  // where the left button was pressed, else 0, 0
};
// Waits, with the marker at (98,155)-(114,165), for a left click (its position is returned),
// another button (key "A", position 0, 0) or a key.
MarkedClick WaitMarkedClick(Ui& ui, int x, int y);
// Waits, with the marker at (438,281)-(454,291) paced by paceMs, for any key or press.
std::string WaitMarkedKey(Ui& ui, int x, int y, int paceMs);
// Waits, with the marker at (99,138)-(115,148), for any key or press; the key is dropped.
void WaitMarkedAny(Ui& ui, int x, int y);

// The confirmation dialog (162,150)-(408,240): the title centred on x = 285 in a cyan bar,
// the buttons Continue and Abort, the answer as PickContinueAbort gives it. The caller keeps
// the screen behind it (page 1) and puts it back afterwards; the pointer is left hidden.
std::string ConfirmDialog(Ui& ui, std::string_view title);

}  // namespace ui
