#pragma once
// The two input waits of the program's screens, InputEvent (the main screen and the viewers)
// and EditKey inside the one-line text editor EditLine, and the editor's keys panel. Both
// waits start the screen saver after the idle time of the Ui context.

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace ui {

// What ended an InputEvent: a key string (one character, or a zero byte and a scan code;
// character 13 for the right button, "Forward" for the middle button), the scan code of an
// extended key (0 for none), and the position of a left click (0, 0 unless a left click
// ended the wait).
struct InputResult {
  std::string key;
  int scanCode = 0;
  int clickX = 0, clickY = 0;
  // The left click was the second press of a double click (a held button's repeat never is).
  bool doubleClick = false;
  // Where the pointer was at a right-button press (the key is then Enter), else 0, 0.
  int rightX = 0, rightY = 0;
};

// The middle button's key.
inline constexpr char kForward[] = "Forward";
// A mouse button held down repeats its click after this time (as a held key repeats).
constexpr int64_t kClickRepeatMs = 400;

// Waits for a key or a click with the pointer placed at (x, y) and confined to
// (1, 1)-(630, 330). A left click returns its position; "R" or "r" also re-initialises the
// mouse. Without vertical pointer movement for ui.saverIdleMs the screen saver runs.
InputResult InputEvent(Ui& ui, int x, int y);

// The editor's wait: a key, or character 13 for a left click. Alt-R re-initialises the
// mouse and is not returned.
struct EditKeyResult {
  std::string key;
  int scanCode = 0;
};
EditKeyResult EditKey(Ui& ui);

// Field modes of EditLine: numeric (only "-0123456789:" are taken), and the mode of a field
// that shows an "Old" label at (200, 240), erased once the old value is edited.
constexpr int kNumericField = 2, kOldValueField = 7;

struct EditResult {
  std::string key;  // character 13 (Enter, or a left click) or 27 (Esc)
  int cursor = 0;
};

// Edits text in place in a field of maxLen characters at (x, y) with the cursor marker on the
// pixel row cursorY. Typing overwrites until Ins switches to inserting; Alt-U brings back
// the text the editor was called with and Alt-C empties the field. The text is kept as edited
// whichever key ends the editing.
EditResult EditLine(Ui& ui, std::string& text, int maxLen, int x, int y, int mode, int cursorY);

// The panel of editing keys that the dialogs with a text field show beside it.
void KeyHelpPanel(Ui& ui);

// The console bell: a short speaker tone.
void ConsoleBell(Ui& ui);

}  // namespace ui
