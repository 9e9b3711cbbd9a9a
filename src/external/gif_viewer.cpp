#include "external/gif_viewer.h"

#include <memory>
#include <string>

#include "external/gif_decoder.h"
#include "external/gif_file.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace external {
namespace {

using platform::MouseDriver;
namespace scan = platform::scan;

constexpr int kHelpMs = 2000;
constexpr int kMessageMs = 3000;
constexpr int kLastViewMode = 2;

struct Move {
  unsigned char scanCode;
  int dx, dy;
};
// A positive offset moves the picture right or down.
constexpr Move kMoves[] = {
    {scan::kLeft, 10, 0},       {scan::kRight, -10, 0},     {scan::kCtrlLeft, 20, 0},
    {scan::kCtrlRight, -20, 0}, {scan::kHome, 50, 0},       {scan::kEnd, -50, 0},
    {scan::kCtrlHome, 150, 0},  {scan::kCtrlEnd, -150, 0},  {scan::kUp, 0, 10},
    {scan::kDown, 0, -10},      {scan::kPgUp, 0, 50},       {scan::kPgDn, 0, -50},
    {scan::kCtrlPgUp, 0, 100},  {scan::kCtrlPgDn, 0, -100},
};

const Move* MoveOf(unsigned char scanCode) {
  for (const Move& m : kMoves)
    if (m.scanCode == scanCode) return &m;
  return nullptr;
}

struct ViewState {
  int viewMode = 0;
  int x = 0, y = 0;
};

enum class Action { kLeave, kModeChange, kMove };

// A pause that a key ends early; the key is taken, it only ends the pause.
void PauseForKey(ui::Ui& ui, int ms) {
  ui.machine.Pause(ms, /*keyEnds=*/true);
  ui.machine.keyboard.Read();
}

void ShowKeyHelp(ui::Ui& ui) {
  ui::ClearPage(ui);
  ui::MouseHide(ui);
  ui::SelectFont8x16(ui);
  ui::FrameWindow(ui, 10, 310, 630, 345, ui::kShadow, ui::kGrey, 0);
  ui::DrawText(ui, kGifKeyHelp, 45, 320, 14, ui::kShadow);
  PauseForKey(ui, kHelpMs);
  ui::SelectFont8x8(ui);
}

// Switches the adapter to the screen of the view mode; false when the adapter has no such
// mode (the 640 x 480 screen needs a VGA).
bool SetUpScreen(ui::Ui& ui, const GifViewScreen& screen, bool vga) {
  if (screen.videoMode == platform::kMode12 && !vga) return false;
  ui.machine.display.SetMode(screen.videoMode);
  ui::SetDrawPage(ui, 0);
  return true;
}

int Draw(ui::Ui& ui, dos::Dos& dos, GifWork& work, std::string_view fileName,
         const GifViewScreen& screen, const ViewState& view) {
  GifParams p;
  p.layout = screen.layout;
  p.screenOffset = 0;
  p.lineBytes = screen.lineBytes;
  p.maxX = screen.maxX, p.maxY = screen.maxY;
  p.x1 = 0, p.y1 = 0, p.x2 = screen.maxX, p.y2 = screen.maxY;
  p.xOffset = view.x, p.yOffset = view.y;
  p.paletteKind = screen.paletteKind;
  int colours = 0;
  p.colourCount = &colours;
  return ShowGifFile(work, dos, fileName, GifScreenOf(ui.machine.display), p);
}

// The message box of a failed picture. On the 320 x 200 screen the box of the wide screens
// would run off its right and bottom edges and cut the longer messages, so it is moved to
// the middle of that screen.
void ShowError(ui::Ui& ui, std::string_view message) {
  ui.machine.journal.messages.emplace_back(message);
  ui::PlaySound(ui, ui::kChimeSound);
  ui::SelectFont8x8(ui);
  const bool narrow = ui.machine.display.Width() < 640;
  const int dx = narrow ? -90 : 0, dy = narrow ? -10 : 0;
  const size_t end = message.find_last_not_of(' ');
  const int length = end == std::string_view::npos ? 0 : static_cast<int>(end + 1);
  ui::FrameWindow(ui, 100 + dx, 150 + dy, 400 + dx, 200 + dy, ui::kShadow, ui::kGrey, 0);
  ui::DrawText(ui, message, 250 + dx - 4 * length, 173 + dy, 14, ui::kShadow);
  PauseForKey(ui, kMessageMs);
}

// Waits for a key or a button the viewer acts on. One press of a button counts once (a held
// one repeats as a held key does).
Action WaitForAction(ui::Ui& ui, ViewState& view) {
  platform::Machine& m = ui.machine;
  for (;;) {
    const std::string key = m.keyboard.Read();
    if (key == "\x1b") return Action::kLeave;
    if (key == "M" || key == "m") return Action::kModeChange;
    if (platform::IsExtendedKey(key)) {
      if (const Move* move = MoveOf(static_cast<unsigned char>(key[1]))) {
        view.x += move->dx, view.y += move->dy;
        return Action::kMove;
      }
    }
    if (!key.empty()) continue;
    const int press = ui::FreshPress(ui, ui::MouseState(ui), ui::kClickRepeatMs);
    if (press == MouseDriver::kLeft || press == MouseDriver::kRight ||
        press == MouseDriver::kMiddle) {
      ui::TakePress(ui, press);
      ui::MouseInit(ui);
      ui::MouseState(ui);
      if (press == MouseDriver::kMiddle) return Action::kLeave;
      view.x += press == MouseDriver::kLeft ? 50 : -50;  // as Home and End
      return Action::kMove;
    }
    m.WaitInput(ui::PressRepeatDue(ui, ui::kClickRepeatMs));
  }
}

// The view once its screen is set up: draws, waits and draws again after each move. Returns
// false when the viewer is to be left, true for another mode.
bool ViewInMode(ui::Ui& ui, dos::Dos& dos, GifWork& work, std::string_view fileName,
                const GifViewScreen& screen, ViewState& view) {
  for (;;) {
    if (Draw(ui, dos, work, fileName, screen, view) != 0) {
      const int code = GifError(work);
      const std::string_view message = GifErrorMessage(code);
      if (message.empty()) {
        ++view.viewMode;  // the picture does not suit this screen: try the next one
        return true;
      }
      ShowError(ui, message);
      return false;
    }
    switch (WaitForAction(ui, view)) {
      case Action::kLeave:
        return false;
      case Action::kModeChange:
        view.viewMode = view.viewMode == 0 ? 1 : 0;
        return true;
      case Action::kMove:
        break;  // drawn again over what is there
    }
  }
}

}  // namespace

const char kGifKeyHelp[] =
    "Keys = \x18 \x19 \x1A \x1B   PgUp  PgDn  Home  End  + Ctrl  -  M=Mode  or  Mouse";

bool VgaPresent(const platform::Display& display) {
  return display.displayCombination >= 6 && display.displayCombination <= 8;
}

GifViewScreen ViewScreenOf(int viewMode, bool vga) {
  if (viewMode == 0 && vga) return {platform::kMode13, kGifBytes256, 320, 319, 199, kGifVgaColours};
  if (viewMode == 1) return {platform::kMode12, kGifPlanes16, 80, 639, 479, kGifVgaColours};
  return {platform::kMode10, kGifPlanes16, 80, 639, 349, kGifEgaPalette};
}

std::string_view GifErrorMessage(int code) {
  switch (code) {
    case kGifTooManyColours:
    case kGifBadLayout:
    case kGifBadPaletteKind:
      return "";
    case kGifNotGif:
      return "NOT a GIF file!";
    case kGifBadImage:
      return "Bad image or GIF too big!";
    default:
      return "Error with file";
  }
}

void ViewGif(ui::Ui& ui, dos::Dos& dos, std::string_view fileName) {
  ShowKeyHelp(ui);
  const auto work = std::make_unique<GifWork>();
  const bool vga = VgaPresent(ui.machine.display);
  ViewState view;
  while (view.viewMode <= kLastViewMode) {
    const GifViewScreen screen = ViewScreenOf(view.viewMode, vga);
    if (!SetUpScreen(ui, screen, vga)) {
      ++view.viewMode;
      continue;
    }
    if (!ViewInMode(ui, dos, *work, fileName, screen, view)) break;
  }
  ui::SetScreenMode(ui, 0, 0);
  ui::SelectFont8x8(ui);
}

void ShowGifPicture(ui::Ui& ui, dos::Dos& dos, std::string_view fileName) {
  ui::MouseHide(ui);
  ui::ScreenBuffer a, b;
  ui::SaveScreen(ui, a, b);
  ViewGif(ui, dos, fileName);
  ui::RestoreScreen(ui, a, b);
}

}  // namespace external
