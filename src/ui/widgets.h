#pragma once
// The widget styles of the program (bevelled buttons, boxes, panels, framed windows), the
// button press effect and the three message boxes shared by all commands.

#include <string_view>

#include "ui/rect.h"
#include "ui/ui.h"

namespace ui {

// Colours of the bevels: raised with (kShadow, kHighlight), pressed with the two swapped.
constexpr int kBlack = 0, kGrey = 7, kShadow = 8, kHighlight = 15;

// Black outline and a 2-pixel bevel (A bottom and left, B top and right); interior untouched.
void BevelFrame(Ui& ui, int x1, int y1, int x2, int y2, int colourA, int colourB);
// BevelFrame with the interior filled first.
void ButtonFace(Ui& ui, int x1, int y1, int x2, int y2, int colourA, int colourB, int fill);
// Dark grey outline one pixel outside and a 1-pixel raised edge; interior untouched.
void RaisedBox(Ui& ui, int x1, int y1, int x2, int y2);
// RaisedBox with the edge colours swapped.
void SunkenBox(Ui& ui, int x1, int y1, int x2, int y2);
// RaisedBox with a light grey interior.
void FlatPanel(Ui& ui, int x1, int y1, int x2, int y2);
// Filled rectangle with a 3-pixel raised bevel outside it.
void RaisedPanel(Ui& ui, int x1, int y1, int x2, int y2, int fill);
// Window with a 7-pixel light grey band, 1-pixel edges and (unless noFill is 1) a filled
// interior.
void FrameWindow(Ui& ui, int x1, int y1, int x2, int y2, int fill, int edgeColour, int noFill);
// Window with 3-pixel outer and inner bevels around a light grey band.
void DeepFrameWindow(Ui& ui, int x1, int y1, int x2, int y2, int fill, int edgeColour, int noFill);

// The press of a bevelled button: pressed, a pause of the press delay, raised again.
void PressAnimation(Ui& ui, int x1, int y1, int x2, int y2);
// The press of a small square button: SunkenBox, the press delay, RaisedBox.
void PressSmallButton(Ui& ui, int x1, int y1, int x2, int y2);
// The same on a button's rectangle.
inline void BevelFrame(Ui& ui, Rect r, int colourA, int colourB) {
  BevelFrame(ui, r.x0, r.y0, r.x1, r.y1, colourA, colourB);
}
inline void ButtonFace(Ui& ui, Rect r, int colourA, int colourB, int fill) {
  ButtonFace(ui, r.x0, r.y0, r.x1, r.y1, colourA, colourB, fill);
}
inline void FlatPanel(Ui& ui, Rect r) {
  FlatPanel(ui, r.x0, r.y0, r.x1, r.y1);
}
inline void PressAnimation(Ui& ui, Rect r) {
  PressAnimation(ui, r.x0, r.y0, r.x1, r.y1);
}
inline void PressSmallButton(Ui& ui, Rect r) {
  PressSmallButton(ui, r.x0, r.y0, r.x1, r.y1);
}
// The press delay on its own.
void PressPause(Ui& ui);

// ui.message centred in a window for a second (two with ui.longMessage, which it clears); a
// key ends the wait early and stays buffered. The screen is left as it was.
void ShowMessage(Ui& ui);
void ShowMessage(Ui& ui, std::string_view text);  // assigns ui.message, then shows it
// ui.message centred in a window, left on screen.
void ShowStatus(Ui& ui);
void ShowStatus(Ui& ui, std::string_view text);
// ui.prompt in a window, left on screen.
void ShowPrompt(Ui& ui);
void ShowPrompt(Ui& ui, std::string_view text);

}  // namespace ui
