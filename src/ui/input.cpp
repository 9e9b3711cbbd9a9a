/*
 * Turns keyboard and mouse input into results for the screens and edits a line of text in a field.
 * Both waits poll alike: read the keyboard, let the idle watch run the screen saver, look for a
 * press not yet taken, then block until input or a timeout. The editor redraws its field, takes
 * one key from its wait and applies it to the caller's string, until Enter, a left click or Esc.
 * Taken presses are kept in the Ui context, so one click does not answer two waits.
 */
#include "ui/input.h"

#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/screen_saver.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace ui {
namespace {

using platform::MouseDriver;

constexpr char kEnter[] = "\r";
constexpr char kEsc[] = "\x1b";
// A click that ends an edit is followed by a brief pause before the dialog goes on.
constexpr int kEditClickPauseMs = 20;
// The console bell of the PC: its usual pitch, kept short.
constexpr int kBellHz = 896, kBellMs = 120;
// Scan codes of the editor's Alt keys.
constexpr int kAltC = 0x2E, kAltR = 0x13, kAltU = 0x16;

// The waits count as idle for as long as the pointer does not move up or down: sideways
// movement alone, or a button held still, does not keep the screen saver away.
class IdleWatch {
 public:
  IdleWatch(Ui& ui, int y) : ui_(ui), y_(y), since_(ui.machine.NowMs()) {}

  // One round's look at the pointer's row; runs the saver once the wait has been idle long
  // enough.
  void Check(int y) {
    if (y != y_) {
      y_ = y;
      since_ = ui_.machine.NowMs();
    }
    if (ui_.saverIdleMs > 0 && ui_.machine.NowMs() >= since_ + ui_.saverIdleMs) {
      ScreenSaver(ui_);
      // Restarted after the saver, or the next round would find the time still exceeded and run it
      // again.
      since_ = ui_.machine.NowMs();
    }
  }

  // How long the wait may block before the saver is due; -1 when it never is.
  int64_t TimeLeft() const {
    if (ui_.saverIdleMs <= 0) return -1;
    // With since_ 1000, saverIdleMs 60000 and the clock at 41000, due is 61000 and 20000 is left.
    const uint64_t due = since_ + static_cast<uint64_t>(ui_.saverIdleMs);
    const uint64_t now = ui_.machine.NowMs();
    return due > now ? static_cast<int64_t>(due - now) : 0;
  }

 private:
  Ui& ui_;
  int y_;
  uint64_t since_;
};

// The earlier of two timeouts, where -1 stands for none.
int64_t Sooner(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

bool IsLetterR(const std::string& key) {
  return key == "R" || key == "r";
}

// text is the caller's own string, changed in place; initial is a copy for Alt-U. The cursor stays
// within 0 to text.size(), and EditLine also brings it down to maxLen - 1 before drawing.
struct EditState {
  std::string& text;
  const std::string initial;
  int maxLen;
  int mode;
  int cursor;
  bool insert = false;
};

// Padding to the full width draws over deleted characters: "ABC" with maxLen 8 shows as ABC_____.
// Text beyond maxLen is cut only on the screen.
void DrawField(Ui& ui, const EditState& s, int x, int y) {
  std::string shown = s.text.substr(0, static_cast<size_t>(s.maxLen));
  shown.resize(static_cast<size_t>(s.maxLen), '_');
  DrawText(ui, shown, x, y, 4, 7);
}

// Blanks the whole row first to remove the arrow from its old column; cursor 3 with x 100 puts the
// new one at 124.
void DrawCursorMarker(Ui& ui, const EditState& s, int x, int cursorY) {
  DrawText(ui, std::string(static_cast<size_t>(s.maxLen), ' '), x, cursorY, 12, 7);
  DrawText(ui, "\x18", x + 8 * s.cursor, cursorY, 15, 7);
}

// The "Old" label beside a field of the old-value mode goes once the value is edited.
void EraseOldLabel(Ui& ui) {
  DrawText(ui, "   ", 200, 240, 7, 7);
}

void ApplyExtendedKey(Ui& ui, EditState& s, int scanCode) {
  const auto length = [&] { return static_cast<int>(s.text.size()); };
  switch (scanCode) {
    case kAltU:  // undo every change
      s.text = s.initial;
      s.cursor = length();
      break;
    case kAltC:  // clear the field
      s.text.clear();
      s.cursor = 0;
      if (s.mode == kOldValueField) EraseOldLabel(ui);
      break;
    case platform::scan::kLeft:
      if (s.cursor > 0) --s.cursor;
      break;
    case platform::scan::kRight:
      if (s.cursor < length()) ++s.cursor;
      break;
    case platform::scan::kIns:
      s.insert = !s.insert;
      break;
    case platform::scan::kDel:
      if (length() > s.cursor) s.text.erase(static_cast<size_t>(s.cursor), 1);
      break;
    case platform::scan::kHome:
    case platform::scan::kCtrlLeft:
      s.cursor = 0;
      break;
    case platform::scan::kEnd:
    case platform::scan::kCtrlRight:
      s.cursor = length();
      break;
    default:
      break;
  }
}

// Expects a key of one byte. Backspace comes before the numeric filter, which would otherwise
// refuse it with the bell.
void ApplyCharacter(Ui& ui, EditState& s, const std::string& key) {
  if (key == "\b") {
    if (s.mode == kOldValueField) EraseOldLabel(ui);
    if (s.cursor > 0) {
      s.text.erase(static_cast<size_t>(s.cursor - 1), 1);
      --s.cursor;
    }
    return;
  }
  if (s.mode == kNumericField &&
      std::string_view("-0123456789:").find(key[0]) == std::string_view::npos) {
    ConsoleBell(ui);
    return;
  }
  // A full field refuses inserts but still takes overwriting: the cursor is held on the last
  // column, so further typing replaces the character there.
  if (s.insert && static_cast<int>(s.text.size()) >= s.maxLen) return;
  const auto at = static_cast<size_t>(s.cursor);
  if (s.insert)
    s.text.insert(at, 1, key[0]);
  else if (at < s.text.size())
    s.text[at] = key[0];
  else
    s.text.push_back(key[0]);
  ++s.cursor;
}

}  // namespace

InputResult InputEvent(Ui& ui, int x, int y) {
  platform::Machine& m = ui.machine;
  InputResult result;
  MouseInit(ui);
  MouseWindow(ui, 1, 1, 630, 330);
  MouseMoveTo(ui, x, y);
  MouseState(ui);
  MouseShow(ui);
  IdleWatch idle(ui, MouseState(ui).y);
  for (;;) {
    result.key = m.keyboard.Read();
    // The saver may run inside this check, so the mouse is read again afterwards and the press
    // judged on its present state.
    idle.Check(MouseState(ui).y);
    const platform::MouseStatus mouse = MouseState(ui);
    const int press = FreshPress(ui, mouse, kClickRepeatMs);
    // Must be worked out before TakePress, which adds the press to takenButtons and would make
    // every click look like a repeat.
    const bool repeat = (press & ~ui.takenButtons) == 0;
    // The mask must equal exactly one button: left and right held together give 3, which matches
    // no case and is not taken.
    if (press == MouseDriver::kLeft) {
      TakePress(ui, press);
      result.clickX = mouse.x;
      result.clickY = mouse.y;
      result.doubleClick = !repeat && m.mouse.PressClicks() >= 2;
      return result;
    }
    if (press == MouseDriver::kRight) {
      TakePress(ui, press);
      result.key = kEnter;
      result.rightX = mouse.x;
      result.rightY = mouse.y;
    } else if (press == MouseDriver::kMiddle) {
      TakePress(ui, press);
      result.key = kForward;
    }
    if (!result.key.empty()) break;
    m.WaitInput(Sooner(idle.TimeLeft(), PressRepeatDue(ui, kClickRepeatMs)));
  }
  if (result.key == kEsc) return result;
  if (result.key.size() == 2) result.scanCode = static_cast<unsigned char>(result.key[1]);
  if (IsLetterR(result.key)) MouseInit(ui);
  return result;
}

EditKeyResult EditKey(Ui& ui) {
  platform::Machine& m = ui.machine;
  EditKeyResult result;
  MouseState(ui);
  IdleWatch idle(ui, MouseState(ui).y);
  for (;;) {
    result.key = m.keyboard.Read();
    idle.Check(MouseState(ui).y);
    const platform::MouseStatus mouse = MouseState(ui);
    // No repeat time is passed, so a button held down ends only one edit.
    if (FreshPress(ui, mouse) == MouseDriver::kLeft) {
      TakePress(ui, MouseDriver::kLeft);
      result.key = kEnter;
      m.Pause(kEditClickPauseMs);
    }
    if (result.key.empty()) {
      m.WaitInput(idle.TimeLeft());
      continue;
    }
    if (result.key == kEsc) return result;
    if (result.key.size() == 2) {
      result.scanCode = static_cast<unsigned char>(result.key[1]);
      if (result.scanCode == kAltR) {
        MouseInit(ui);
        // Clears the scan code too; otherwise the next plain character would carry Alt-R's code
        // and EditLine would treat it as an extended key.
        result = {};
        continue;
      }
    }
    return result;
  }
}

EditResult EditLine(Ui& ui, std::string& text, int maxLen, int x, int y, int mode, int cursorY) {
  MouseHide(ui);
  EditState s{text, text, maxLen < 1 ? 1 : maxLen, mode, static_cast<int>(text.size())};
  for (;;) {
    // Eight characters in a field of 8 give cursor 8, which is pulled back to 7 so that the marker
    // stays under the field.
    if (s.cursor >= s.maxLen) s.cursor = s.maxLen - 1;
    DrawField(ui, s, x, y);
    DrawCursorMarker(ui, s, x, cursorY);
    const EditKeyResult key = EditKey(ui);
    // At column 0 any key, even an arrow or Esc, removes the label before the key itself is
    // applied.
    if (s.cursor == 0 && mode == kOldValueField) EraseOldLabel(ui);
    if (key.scanCode != 0) {
      ApplyExtendedKey(ui, s, key.scanCode);
      continue;
    }
    if (key.key == kEnter || key.key == kEsc) {
      MouseShow(ui);
      SelectFont8x8(ui);
      return {key.key, s.cursor};
    }
    if (key.key.size() == 1) ApplyCharacter(ui, s, key.key);
  }
}

void KeyHelpPanel(Ui& ui) {
  PlaySound(ui, kClickSound);
  FrameWindow(ui, 30, 63, 165, 205, kGrey, kShadow, 0);
  FillBox(ui, 48, 81, 146, 97, kShadow, kBlack, 1, 1);
  DrawLine(ui, 48, 98, 146, 98, kHighlight);
  DrawLine(ui, 47, 81, 47, 98, kHighlight);
  DrawText(ui, "Keys to use", 55, 85, 3, 0);
  DrawText(ui, "Space  \x1b \x1a", 58, 108, 14, 7);
  DrawText(ui, "Home   End", 58, 123, 15, 7);
  DrawText(ui, "Del    Ins", 58, 138, 8, 7);
  DrawText(ui, "Enter  Esc", 58, 153, 1, 7);
  DrawText(ui, "Alt-C   \x1b", 58, 168, 5, 7);
  // The arrow above is the ninth character, at 58 + 8 * 8 = 122; this corner at 129 joins its
  // right end to form an Enter sign.
  DrawText(ui, "\xd9", 129, 167, 5, 7);
  DrawText(ui, "Mouse", 78, 183, 9, 7);
}

void ConsoleBell(Ui& ui) {
  ui.machine.Tone(kBellHz, kBellMs);
}

}  // namespace ui
