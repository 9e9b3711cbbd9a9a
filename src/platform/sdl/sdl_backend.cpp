#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/machine.h"
#include "platform/sdl/display_check.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/viewport.h"
#include "platform/sdl/window_picture.h"

namespace platform {
namespace {

int ButtonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return MouseDriver::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseDriver::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseDriver::kMiddle;
    default:
      return 0;
  }
}

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const WindowOptions& options);
  ~SdlBackend() override;

  uint64_t NowMs() override { return SDL_GetTicks64() - start_; }
  bool WaitInput(Machine& machine, int64_t timeoutMs) override;
  void Pause(Machine& machine, int64_t ms, bool keyEnds) override;
  void Present(const Display& display) override;
  bool GlanceDue() override { return SDL_GetTicks64() - presentedAt_ >= kGlanceEveryMs; }
  void SpeakerSound(std::span<const SpeakerTone> tones) override { audio_->SpeakerSound(tones); }
  void FmSound(std::span<const FmRegisterWrite> writes) override { audio_->FmSound(writes); }
  bool IsHeadless() const override { return false; }
  void SetTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }

 private:
  enum class Got { kNothing, kInput, kQuit };
  // A long job shows its progress about 30 times a second: often enough to look live and for
  // Esc to stop it at once, rarely enough that drawing costs it next to nothing.
  static constexpr uint64_t kGlanceEveryMs = 30;

  void OpenWindow(const WindowOptions& options);
  void SetIcon(const WindowOptions::Icon& icon);
  // The next event, waiting at most until the deadline (for ever without one); at the
  // deadline a pending event is still taken when pollAtDeadline.
  bool NextEvent(SDL_Event& event, std::optional<uint64_t> deadline, bool pollAtDeadline);
  Got Handle(Machine& machine, const SDL_Event& event);
  Got HandleKey(Machine& machine, const SDL_KeyboardEvent& key);
  Got HandleText(Machine& machine, const char* text);
  void MoveMouse(Machine& machine, int windowX, int windowY);
  // Host pointer visibility, warps and hold follow the mouse driver.
  void SyncPointer(Machine& machine);
  // Puts the host pointer on the driver's pointer.
  void WarpTo(const MouseStatus& s);
  void Confine();
  // Between the window's coordinates (events, warps) and its pixels (the picture).
  Point WindowToOutput(int x, int y) const;
  Point OutputToWindow(Point p) const;
  void ToggleFullScreen();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPicture> picture_;
  // The mouse driver's coordinate space of the current mode (640 wide in every mode).
  int mouseW_ = 640, mouseH_ = 350;
  // The driver's window the host pointer is held in, if any.
  std::optional<MouseWindowRect> held_;
  bool warpsMovePointer_ = true;
  std::unique_ptr<SdlAudio> audio_;
  uint64_t start_ = 0;
  bool fullScreen_ = false;
  bool quit_ = false;
  bool dropText_ = false;  // the text input of the last key press is not to be typed
  bool cursorShown_ = true;
  int buttons_ = 0;
  uint64_t presentedAt_ = 0;  // SDL ticks of the last Present
};

SdlBackend::SdlBackend(const WindowOptions& options) {
  // An idle file manager should not keep the desktop's screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || RefusesVideoDriver(driver, requested ? requested : "")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError(NoDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
  }
  // On X11 the window's pixels go to the server through shared memory, the rows that changed
  // alone; SDL would otherwise draw them through OpenGL, which without a GPU is a software
  // renderer that sends the whole window at every change. Elsewhere (Wayland) SDL's own way
  // is the only one.
  if (std::string_view(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  warpsMovePointer_ = std::string_view(driver) != "wayland";
  try {
    OpenWindow(options);
  } catch (...) {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  audio_ = std::make_unique<SdlAudio>(!options.noSound, options.fm);
  if (!options.noSound && !audio_->Active() && options.diagnostics)
    *options.diagnostics << "tsfile: sound is off: no audio device found\n";
  start_ = SDL_GetTicks64();
}

void SdlBackend::OpenWindow(const WindowOptions& options) {
  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, kFrameWidth, kFrameHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Leave room for the window's frame and title bar.
    scale = std::max(1, std::min((usable.w - 32) / kFrameWidth, (usable.h - 64) / kFrameHeight));
  }
  fullScreen_ = options.fullScreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kFrameWidth * scale, kFrameHeight * scale, flags);
  if (!window_) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kFrameWidth / 2, kFrameHeight / 2);
  if (!SDL_GetWindowSurface(window_))
    throw WindowError(std::string("cannot draw in the window: ") + SDL_GetError());
  SetIcon(options.icon);
  picture_ = std::make_unique<WindowPicture>(window_);
  SDL_StartTextInput();
}

void SdlBackend::SetIcon(const WindowOptions::Icon& icon) {
  if (icon.w <= 0 || icon.h <= 0 || icon.argb.size() != static_cast<size_t>(icon.w) * icon.h)
    return;
  std::vector<uint32_t> pixels = icon.argb;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.w, icon.h, 32,
                                                            icon.w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  picture_.reset();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlBackend::NextEvent(SDL_Event& event, std::optional<uint64_t> deadline,
                           bool pollAtDeadline) {
  for (;;) {
    if (!deadline) {
      if (SDL_WaitEvent(&event)) return true;
      SDL_Delay(10);  // the event system failed; try again without spinning
      continue;
    }
    const uint64_t now = SDL_GetTicks64();
    if (now >= *deadline) return pollAtDeadline && SDL_PollEvent(&event) == 1;
    const int wait = static_cast<int>(std::min<uint64_t>(*deadline - now, INT_MAX));
    if (SDL_WaitEventTimeout(&event, wait)) return true;
  }
}

// Whether the next event waiting is one of the keyboard's.
static bool KeyWaiting() {
  SDL_PumpEvents();
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
  return next.type == SDL_KEYDOWN || next.type == SDL_KEYUP || next.type == SDL_TEXTINPUT;
}

bool SdlBackend::WaitInput(Machine& machine, int64_t timeoutMs) {
  if (quit_) throw QuitRequested{};
  SyncPointer(machine);
  std::optional<uint64_t> deadline;
  if (timeoutMs >= 0) deadline = SDL_GetTicks64() + static_cast<uint64_t>(timeoutMs);
  SDL_Event event;
  for (;;) {
    // A full buffer is input enough; the keys behind it wait their turn (see Pause).
    if (machine.keyboard.Full() && KeyWaiting()) {
      SDL_Delay(1);
      return true;
    }
    if (!NextEvent(event, deadline, true)) break;
    switch (Handle(machine, event)) {
      case Got::kInput:
        return true;
      case Got::kQuit:
        throw QuitRequested{};
      case Got::kNothing:
        SyncPointer(machine);
        break;
    }
  }
  return false;
}

void SdlBackend::Pause(Machine& machine, int64_t ms, bool keyEnds) {
  if (quit_ || (keyEnds && machine.keyboard.Available())) return;
  SyncPointer(machine);
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max<int64_t>(ms, 0));
  SDL_Event event;
  // Events after the deadline wait for the next input wait: a click must not be taken and
  // dropped by a pause.
  for (;;) {
    // Keys typed ahead beyond what the buffer holds stay with the window system until the
    // program has read some: typing into a program that is only starting loses nothing.
    if (machine.keyboard.Full() && KeyWaiting()) {
      const uint64_t now = SDL_GetTicks64();
      if (now < deadline) SDL_Delay(static_cast<uint32_t>(deadline - now));
      return;
    }
    if (!NextEvent(event, deadline, false)) return;
    // A closed window ends the pause; the next input wait ends the program.
    if (Handle(machine, event) == Got::kQuit) return;
    if (keyEnds && machine.keyboard.Available()) return;
  }
}

SdlBackend::Got SdlBackend::Handle(Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      return Got::kQuit;
    case SDL_KEYDOWN:
      return HandleKey(machine, event.key);
    case SDL_TEXTINPUT:
      return HandleText(machine, event.text.text);
    case SDL_MOUSEMOTION: {
      int x = event.motion.x, y = event.motion.y;
      // Only where the pointer ended matters: take the queued movements with this one.
      SDL_Event next;
      while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
             next.type == SDL_MOUSEMOTION) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
        x = next.motion.x, y = next.motion.y;
      }
      MoveMouse(machine, x, y);
      return Got::kInput;
    }
    case SDL_MOUSEWHEEL: {
      const int rows =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      return machine.MouseWheel(rows) ? Got::kInput : Got::kNothing;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = ButtonBit(event.button.button);
      if (!bit) return Got::kNothing;
      MoveMouse(machine, event.button.x, event.button.y);
      buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      machine.mouse.HostButtons(buttons_, event.button.clicks);
      return Got::kInput;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Confine();  // the picture moved, and the held rectangle with it
          picture_->Redraw();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          picture_->Redraw();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The release may go to another window: do not leave a button held down.
          if (buttons_) {
            buttons_ = 0;
            machine.mouse.HostButtons(0);
            return Got::kInput;
          }
          break;
        default:
          break;
      }
      return Got::kNothing;
    default:
      return Got::kNothing;
  }
}

SdlBackend::Got SdlBackend::HandleKey(Machine& machine, const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  const uint16_t mod = key.keysym.mod;
  dropText_ = TakesOverText(sym, mod);
  if (IsFullScreenToggle(sym, mod)) {
    if (!key.repeat) ToggleFullScreen();
    return Got::kNothing;
  }
  std::string k = KeyStringFor(sym, mod);
  if (k.empty()) return Got::kNothing;
  machine.keyboard.Push(std::move(k));
  return Got::kInput;
}

SdlBackend::Got SdlBackend::HandleText(Machine& machine, const char* text) {
  if (dropText_) {
    dropText_ = false;
    return Got::kNothing;
  }
  const std::vector<std::string> keys = KeyStringsForText(text);
  for (const std::string& k : keys) machine.keyboard.Push(k);
  return keys.empty() ? Got::kNothing : Got::kInput;
}

Point SdlBackend::WindowToOutput(int x, int y) const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  picture_->OutputSize(ow, oh);
  return {x * ow / std::max(ww, 1), y * oh / std::max(wh, 1)};
}

Point SdlBackend::OutputToWindow(Point p) const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  picture_->OutputSize(ow, oh);
  return {p.x * ww / std::max(ow, 1), p.y * wh / std::max(oh, 1)};
}

void SdlBackend::MoveMouse(Machine& machine, int windowX, int windowY) {
  // Mouse events come in window coordinates, which differ from the window's pixels on a
  // scaled desktop.
  const Point p =
      OutputToScreen(picture_->Place(), mouseW_, mouseH_, WindowToOutput(windowX, windowY));
  machine.mouse.HostMove(p.x, p.y);
  // A held pointer that got out (the window system does not always stop it) goes back to
  // where the program has it: what the user sees is where a click lands.
  const MouseStatus s = machine.mouse.State();
  if (held_ && (s.x != p.x || s.y != p.y)) WarpTo(s);
}

void SdlBackend::SyncPointer(Machine& machine) {
  const bool visible = machine.mouse.PointerVisible();
  if (visible != cursorShown_) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = visible;
  }
  const MouseWindowRect window = machine.mouse.Window();
  std::optional<MouseWindowRect> hold;
  if (machine.mouse.installed && HoldsHostPointer(window, mouseW_, mouseH_)) hold = window;
  if (hold != held_) {
    held_ = hold;
    Confine();
  }
  if (!machine.mouse.warpPending) return;
  machine.mouse.warpPending = false;
  // The desktop's pointer is the user's: the program moves it only while a dialog holds it.
  // Else the driver goes back to where the user left it, so that what the user sees is still
  // where a click lands.
  if (held_) {
    WarpTo(machine.mouse.State());
  } else if (SDL_GetMouseFocus() == window_) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    MoveMouse(machine, x, y);
  }
}

void SdlBackend::WarpTo(const MouseStatus& s) {
  // Never take the pointer away from another window the user is working in.
  if (SDL_GetMouseFocus() != window_) return;
  const Point o = OutputToWindow(ScreenToOutput(picture_->Place(), mouseW_, mouseH_, {s.x, s.y}));
  SDL_WarpMouseInWindow(window_, o.x, o.y);
}

// The warps of MoveMouse hold the pointer where the window system lets a program move it (X11;
// there SDL's own confinement would stop the warps, and absolute pointer devices pass through
// it). Wayland moves no pointer for a program: there only its confinement can hold it.
void SdlBackend::Confine() {
  if (warpsMovePointer_) {
    // A quick movement could still take the pointer out of the program's window before a
    // warp brings it back: while held, it stays in the window.
    SDL_SetWindowGrab(window_, held_ ? SDL_TRUE : SDL_FALSE);
    return;
  }
  if (!held_) {
    SDL_SetWindowMouseRect(window_, nullptr);
    return;
  }
  const Viewport area = HeldArea(picture_->Place(), *held_, mouseW_, mouseH_);
  const Point a = OutputToWindow({area.x, area.y});
  const Point b = OutputToWindow({area.x + area.w - 1, area.y + area.h - 1});
  const SDL_Rect rect{a.x, a.y, std::max(b.x - a.x + 1, 1), std::max(b.y - a.y + 1, 1)};
  SDL_SetWindowMouseRect(window_, &rect);
}

void SdlBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  picture_->Redraw();
}

void SdlBackend::Present(const Display& display) {
  // Keeps the window responsive while the program works between waits.
  SDL_PumpEvents();
  presentedAt_ = SDL_GetTicks64();
  mouseW_ = 640;
  mouseH_ = display.RenderHeight();
  picture_->Present(display);
}

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const WindowOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
