#include "ui/pickers.h"

#include <optional>
#include <span>

#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace ui {
namespace {

using platform::MouseDriver;

constexpr char kEnter[] = "\r";
constexpr char kEsc[] = "\x1b";
constexpr char kPressKey[] = "A";  // what a marker returns for a mouse press

bool IsLetterR(const std::string& key) {
  return key == "R" || key == "r";
}

// A button of a dialog: a press at a pointer position inside it (bounds included) answers.
struct HitRect {
  int x1, x2, y1, y2;
  const char* answer;
};

// What turns a key into an answer; nullopt goes on waiting.
using KeyRule = std::optional<std::string> (*)(Ui& ui, const std::string& key);

struct Picker {
  std::span<const HitRect> buttons;
  const char* middleAlone = nullptr;  // the answer of the middle button pressed alone anywhere
  bool showEveryRound = false;
  KeyRule keyRule;
  Rect rows = {};       // a list's rows: a left click there answers kRowAnswer
  int* rowY = nullptr;  // where that click was
};

const char* HitAnswer(const Picker& picker, const platform::MouseStatus& mouse) {
  for (const HitRect& r : picker.buttons)
    if (mouse.x >= r.x1 && mouse.x <= r.x2 && mouse.y >= r.y1 && mouse.y <= r.y2) return r.answer;
  if (picker.middleAlone && mouse.buttons == MouseDriver::kMiddle) return picker.middleAlone;
  return nullptr;
}

// The polling round of every picker: the keyboard, then a new press on a button, then the
// picker's key rule; blocks until the next input when nothing answered.
std::string RunPicker(Ui& ui, const Picker& picker) {
  // Over a list the mouse wheel moves its highlight as Up and Down do.
  std::optional<platform::WheelMovesCursor> wheel;
  if (!picker.rows.Empty()) wheel.emplace(ui.machine);
  for (;;) {
    if (picker.showEveryRound) MouseShow(ui);
    const std::string key = ui.machine.keyboard.Read();
    const platform::MouseStatus mouse = MouseState(ui);
    if (const int press = FreshPress(ui, mouse)) {
      if (const char* answer = HitAnswer(picker, mouse)) {
        TakePress(ui, press);
        return answer;
      }
      if (press == MouseDriver::kLeft && picker.rows.Contains(mouse.x, mouse.y)) {
        TakePress(ui, press);
        *picker.rowY = mouse.y;
        return ui.machine.mouse.PressClicks() >= 2 ? kRowTwiceAnswer : kRowAnswer;
      }
    }
    if (!key.empty())
      if (std::optional<std::string> answer = picker.keyRule(ui, key)) return *answer;
    ui.machine.WaitInput(-1);
  }
}

// Keys of the pickers that hand unknown keys back: R or r also re-initialises the mouse.
std::optional<std::string> ReturnKey(Ui& ui, const std::string& key) {
  if (IsLetterR(key)) MouseInit(ui);
  return key;
}

std::optional<std::string> ContinueAbortKey(Ui& ui, const std::string& key) {
  if (key == "C" || key == "c" || key == kEnter) return "Continue";
  if (key == "A" || key == "a") return "Abort";
  return ReturnKey(ui, key);
}

std::optional<std::string> EditFullZppKey(Ui& ui, const std::string& key) {
  if (key == kEsc) return "Esc";
  if (IsLetterR(key)) {
    MouseInit(ui);
    // The wait goes on, so the freshly reset pointer is shown again.
    MouseShow(ui);
  }
  return std::nullopt;
}

constexpr HitRect kContinueAbort[] = {{194, 274, 197, 217, "Continue"},
                                      {296, 376, 197, 217, "Abort"}};
constexpr HitRect kDownUp[] = {{52, 72, 242, 258, "Down"},
                               {77, 97, 242, 258, "Up"},
                               {102, 152, 242, 258, kEnter},
                               {165, 198, 242, 258, kEsc}};
constexpr HitRect kMakeView[] = {
    {200, 225, 191, 206, "Make"}, {200, 225, 214, 229, "View"}, {200, 225, 236, 251, "Esc"}};
constexpr HitRect kYesNo[] = {{220, 245, 223, 237, "Yes"}, {220, 245, 243, 257, "No"}};
constexpr HitRect kEditFullZpp[] = {{145, 165, 202, 222, "Edit"},
                                    {145, 165, 226, 246, "Full"},
                                    {145, 165, 250, 270, "Zpp"},
                                    {145, 165, 274, 294, "Esc"}};

// The marker's colours: a cyan bar with a light cyan edge on grey.
constexpr int kMarkerFill = 3, kMarkerBackground = 7, kMarkerEdge = 11;

struct MarkerEnd {
  std::string key;
  bool byPress = false;
};

// The marker's look at the keyboard and the mouse: a new press or a key ends it.
std::optional<MarkerEnd> MarkerPoll(Ui& ui) {
  const std::string key = ui.machine.keyboard.Read();
  if (const int press = FreshPress(ui, MouseState(ui))) {
    TakePress(ui, press);
    return MarkerEnd{kPressKey, true};
  }
  if (!key.empty()) return MarkerEnd{key, false};
  return std::nullopt;
}

// One step's pause; input ends it at once.
std::optional<MarkerEnd> MarkerPause(Ui& ui, int ms) {
  platform::Machine& m = ui.machine;
  const uint64_t due = m.NowMs() + static_cast<uint64_t>(ms < 0 ? 0 : ms);
  for (;;) {
    if (std::optional<MarkerEnd> end = MarkerPoll(ui)) return end;
    const uint64_t now = m.NowMs();
    if (now >= due || !m.WaitInput(static_cast<int64_t>(due - now))) return std::nullopt;
  }
}

void Column(Ui& ui, int x, int y1, int y2, int colour) {
  DrawLine(ui, x, y1, x, y2, colour);
}

std::optional<MarkerEnd> MarkerCycle(Ui& ui, int& x1, int y1, int& x2, int y2, int fill,
                                     int background, int edge, int paceMs) {
  for (int step = 0; step < 8; ++step) {
    if (std::optional<MarkerEnd> end = MarkerPoll(ui)) return end;
    ++x1, --x2;
    FillBox(ui, x1, y1, x2, y2, 0, fill, 0, 0);
    Column(ui, x1, y1, y2, edge);
    if (std::optional<MarkerEnd> end = MarkerPause(ui, paceMs)) return end;
    Column(ui, x1, y1, y2, background);
    Column(ui, x2 + 1, y1, y2, background);
  }
  for (int step = 0; step < 8; ++step) {
    if (std::optional<MarkerEnd> end = MarkerPoll(ui)) return end;
    FillBox(ui, x1, y1, x2, y2, 0, fill, 0, 0);
    Column(ui, x2, y1, y2, edge);
    --x1, ++x2;
    if (std::optional<MarkerEnd> end = MarkerPause(ui, paceMs)) return end;
    Column(ui, x1 - 1, y1, y2, background);
    Column(ui, x2 + 2, y1, y2, background);
  }
  return std::nullopt;
}

// Trailing blanks do not count when a title is centred.
int HalfWidth(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : 4 * static_cast<int>(end + 1);
}

void DrawLabel(Ui& ui, std::string_view text, int x, int y) {
  TextStyle style = LabelStyle();
  style.x = x;
  style.y = y;
  DrawStyledText(ui, text, style);
}

}  // namespace

std::string PickContinueAbort(Ui& ui, int x, int y) {
  MouseInit(ui);
  MouseState(ui);
  MouseWindow(ui, 163, 150, 408, 240);
  MouseShow(ui);
  MouseMoveTo(ui, x, y);
  MouseState(ui);
  return RunPicker(ui, {kContinueAbort, nullptr, false, ContinueAbortKey});
}

std::string PickDownUp(Ui& ui) {
  MouseShow(ui);
  return RunPicker(ui, {kDownUp, kEsc, false, ReturnKey});
}

std::string PickDownUp(Ui& ui, Rect rows, int& rowY) {
  MouseShow(ui);
  return RunPicker(ui, {kDownUp, kEsc, false, ReturnKey, rows, &rowY});
}

std::string PickMakeView(Ui& ui) {
  return RunPicker(ui, {kMakeView, kEsc, true, ReturnKey});
}

std::string PickYesNo(Ui& ui) {
  return RunPicker(ui, {kYesNo, kEsc, true, ReturnKey});
}

std::string PickEditFullZpp(Ui& ui, int x, int y) {
  MouseShow(ui);
  MouseMoveTo(ui, x, y);
  MouseWindow(ui, 110, 190, 520, 306);
  MouseState(ui);
  return RunPicker(ui, {kEditFullZpp, "Esc", false, EditFullZppKey});
}

std::string PulseMarker(Ui& ui, int& x1, int y1, int& x2, int y2, int fill, int background,
                        int edge, int paceMs) {
  std::optional<MarkerEnd> end = MarkerCycle(ui, x1, y1, x2, y2, fill, background, edge, paceMs);
  return end ? end->key : std::string();
}

MarkedClick WaitMarkedClick(Ui& ui, int x, int y) {
  MarkedClick result;
  MouseInit(ui);
  MouseState(ui);
  MouseWindow(ui, 80, 140, 540, 275);
  MouseShow(ui);
  MouseMoveTo(ui, x, y);
  // Set once: the wait ends whenever a cycle is cut short, so the marker is never left narrowed.
  int x1 = 98, x2 = 114;
  for (;;) {
    const std::optional<MarkerEnd> end = MarkerCycle(
        ui, x1, 155, x2, 165, kMarkerFill, kMarkerBackground, kMarkerEdge, ui.pulseDelayMs);
    if (!end) continue;
    result.key = end->key;
    const platform::MouseStatus mouse = MouseState(ui);
    if (end->byPress && mouse.buttons == MouseDriver::kLeft) {
      result.x = mouse.x;
      result.y = mouse.y;
    } else if (IsLetterR(result.key)) {
      MouseInit(ui);
    }
    return result;
  }
}

std::string WaitMarkedKey(Ui& ui, int x, int y, int paceMs) {
  MouseInit(ui);
  MouseState(ui);
  MouseWindow(ui, 0, 0, 649, 330);
  MouseShow(ui);
  MouseMoveTo(ui, x, y);
  for (;;) {
    int x1 = 438, x2 = 454;
    const std::string key =
        PulseMarker(ui, x1, 281, x2, 291, kMarkerFill, kMarkerBackground, kMarkerEdge, paceMs);
    if (IsLetterR(key)) MouseInit(ui);
    if (!key.empty()) return key;
  }
}

void WaitMarkedAny(Ui& ui, int x, int y) {
  MouseShow(ui);
  MouseMoveTo(ui, x, y);
  MouseWindow(ui, 80, 120, 500, 190);
  for (;;) {
    int x1 = 99, x2 = 115;
    const std::string key = PulseMarker(ui, x1, 138, x2, 148, kMarkerFill, kMarkerBackground,
                                        kMarkerEdge, ui.pulseDelayMs);
    if (IsLetterR(key)) MouseInit(ui);
    if (!key.empty()) return;
  }
}

std::string ConfirmDialog(Ui& ui, std::string_view title) {
  SelectFont8x8(ui);
  FrameWindow(ui, 162, 150, 408, 240, kGrey, kShadow, 0);
  ButtonFace(ui, 177, 165, 394, 182, kShadow, 11, 3);
  DrawText(ui, title, 285 - HalfWidth(title), 171, 15, 3);
  BevelFrame(ui, 194, 197, 274, 217, kShadow, kHighlight);
  BevelFrame(ui, 296, 197, 376, 217, kShadow, kHighlight);
  DrawLabel(ui, "Continue", 203, 204);
  DrawLabel(ui, "Abort", 318, 204);
  PlaySound(ui, kClickSound);
  const std::string answer = PickContinueAbort(ui, 223, 214);
  MouseHide(ui);
  if (answer == "Continue") {
    PressAnimation(ui, 194, 197, 274, 217);
    PlaySound(ui, kClickSound);
  } else if (answer == "Abort" || answer == kEsc) {
    PressAnimation(ui, 296, 197, 376, 217);
    PlaySound(ui, kClickSound);
  }
  MouseWindow(ui, 1, 1, 649, 330);
  return answer;
}

}  // namespace ui
