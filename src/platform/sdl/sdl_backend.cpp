#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/display.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/viewport.h"

namespace platform {
namespace {

// What the visible picture is made of, so that Present can tell cheaply whether it changed.
class FrameSnapshot {
 public:
  // Takes the display's state; true when it differs from the previous one.
  bool Update(const Display& d) {
    bool same =
        valid_ && mode_ == d.Mode() && palette_ == d.Palette() && dac_ == d.ColourRegisters();
    if (d.IsGraphics()) {
      const size_t n = static_cast<size_t>(d.Width()) * d.Height();
      const uint8_t* page = d.Page(d.VisiblePage());
      same = same && pixels_.size() == n && std::memcmp(pixels_.data(), page, n) == 0;
      if (!same) pixels_.assign(page, page + n);
    } else {
      same = same && SameText(d);
      if (!same) TakeText(d);
    }
    valid_ = true, mode_ = d.Mode(), palette_ = d.Palette(), dac_ = d.ColourRegisters();
    return !same;
  }
  void Invalidate() { valid_ = false; }

 private:
  bool SameText(const Display& d) const {
    if (cursor_ != std::make_tuple(d.cursorColumn, d.cursorRow, d.cursorVisible)) return false;
    if (text_.size() != Display::kTextColumns * Display::kTextRows) return false;
    for (int row = 0; row < Display::kTextRows; ++row)
      for (int col = 0; col < Display::kTextColumns; ++col) {
        const TextCell& a = text_[row * Display::kTextColumns + col];
        const TextCell& b = d.Cell(col, row);
        if (a.ch != b.ch || a.attr != b.attr) return false;
      }
    return true;
  }
  void TakeText(const Display& d) {
    text_.clear();
    for (int row = 0; row < Display::kTextRows; ++row)
      for (int col = 0; col < Display::kTextColumns; ++col) text_.push_back(d.Cell(col, row));
    cursor_ = {d.cursorColumn, d.cursorRow, d.cursorVisible};
    pixels_.clear();
  }

  bool valid_ = false;
  int mode_ = -1;
  std::vector<uint8_t> pixels_;
  std::vector<TextCell> text_;
  std::tuple<int, int, bool> cursor_{};
  std::array<uint8_t, 16> palette_{};
  std::array<std::array<uint8_t, 3>, 256> dac_{};
};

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
  void SpeakerTone(int frequencyHz, int durationMs) override {
    audio_->Tone(frequencyHz, durationMs);
  }
  void FmWrite(uint8_t reg, uint8_t value) override { audio_->FmWrite(reg, value); }
  bool IsHeadless() const override { return false; }

 private:
  enum class Got { kNothing, kInput, kQuit };

  void OpenWindow(const WindowOptions& options);
  // The next event, waiting at most until the deadline (for ever without one); at the
  // deadline a pending event is still taken when pollAtDeadline.
  bool NextEvent(SDL_Event& event, std::optional<uint64_t> deadline, bool pollAtDeadline);
  Got Handle(Machine& machine, const SDL_Event& event);
  Got HandleKey(Machine& machine, const SDL_KeyboardEvent& key);
  Got HandleText(Machine& machine, const char* text);
  void MoveMouse(Machine& machine, int windowX, int windowY);
  // Host pointer visibility and warps follow the mouse driver.
  void SyncPointer(Machine& machine);
  void ToggleFullScreen();
  Viewport CurrentViewport() const;
  void Upload(const Display& display);
  void Redraw();
  SDL_Texture* SharpTexture(const Viewport& v);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // the screen at its own resolution
  SDL_Texture* sharp_ = nullptr;    // the screen enlarged by whole factors, for smooth scaling
  bool targetsSupported_ = false;
  int pictureW_ = 0, pictureH_ = 0, sharpW_ = 0, sharpH_ = 0;
  // The mouse driver's coordinate space of the current mode (640 wide in every mode).
  int mouseW_ = 640, mouseH_ = 350;
  FrameSnapshot snapshot_;
  std::unique_ptr<SdlAudio> audio_;
  uint64_t start_ = 0;
  bool fullScreen_ = false;
  bool quit_ = false;
  bool dropText_ = false;  // the text input of the last key press is not to be typed
  bool cursorShown_ = true;
  int buttons_ = 0;
};

SdlBackend::SdlBackend(const WindowOptions& options) {
  // An idle file manager should not keep the desktop's screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
  try {
    OpenWindow(options);
  } catch (...) {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  audio_ = std::make_unique<SdlAudio>(!options.noSound, options.fm);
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
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) throw WindowError(std::string("cannot draw in the window: ") + SDL_GetError());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  SDL_StartTextInput();
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (picture_) SDL_DestroyTexture(picture_);
  SDL_DestroyRenderer(renderer_);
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

bool SdlBackend::WaitInput(Machine& machine, int64_t timeoutMs) {
  if (quit_) throw QuitRequested{};
  SyncPointer(machine);
  std::optional<uint64_t> deadline;
  if (timeoutMs >= 0) deadline = SDL_GetTicks64() + static_cast<uint64_t>(timeoutMs);
  SDL_Event event;
  while (NextEvent(event, deadline, true)) {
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
  while (NextEvent(event, deadline, false)) {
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
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = ButtonBit(event.button.button);
      if (!bit) return Got::kNothing;
      MoveMouse(machine, event.button.x, event.button.y);
      buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      machine.mouse.HostButtons(buttons_);
      return Got::kInput;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Redraw();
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // Texture contents are lost: upload the picture again at the next Present.
      if (sharp_) SDL_DestroyTexture(sharp_);
      if (picture_) SDL_DestroyTexture(picture_);
      sharp_ = picture_ = nullptr;
      sharpW_ = sharpH_ = pictureW_ = pictureH_ = 0;
      snapshot_.Invalidate();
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

Viewport SdlBackend::CurrentViewport() const {
  int w = kFrameWidth, h = kFrameHeight;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return FitViewport(w, h, !fullScreen_);
}

void SdlBackend::MoveMouse(Machine& machine, int windowX, int windowY) {
  // Mouse events come in window coordinates, which differ from the renderer's pixels on a
  // scaled desktop.
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Point output{windowX * ow / std::max(ww, 1), windowY * oh / std::max(wh, 1)};
  const Point p = OutputToScreen(FitViewport(ow, oh, !fullScreen_), mouseW_, mouseH_, output);
  machine.mouse.HostMove(p.x, p.y);
}

void SdlBackend::SyncPointer(Machine& machine) {
  const bool visible = machine.mouse.PointerVisible();
  if (visible != cursorShown_) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = visible;
  }
  if (!machine.mouse.warpPending) return;
  machine.mouse.warpPending = false;
  // Never take the pointer away from another window the user is working in.
  if (SDL_GetMouseFocus() != window_) return;
  const MouseStatus s = machine.mouse.State();
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Point o = ScreenToOutput(FitViewport(ow, oh, !fullScreen_), mouseW_, mouseH_, {s.x, s.y});
  SDL_WarpMouseInWindow(window_, o.x * ww / std::max(ow, 1), o.y * wh / std::max(oh, 1));
}

void SdlBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Redraw();
}

void SdlBackend::Present(const Display& display) {
  // Keeps the window responsive while the program works between waits.
  SDL_PumpEvents();
  mouseW_ = 640;
  mouseH_ = display.RenderHeight();
  if (!snapshot_.Update(display) && picture_) return;
  Upload(display);
  Redraw();
}

void SdlBackend::Upload(const Display& display) {
  const int w = display.RenderWidth(), h = display.RenderHeight();
  if (!picture_ || w != pictureW_ || h != pictureH_) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!picture_) return;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    pictureW_ = w, pictureH_ = h;
  }
  const std::vector<Rgb> pixels = display.Render();
  SDL_UpdateTexture(picture_, nullptr, pixels.data(), w * static_cast<int>(sizeof(Rgb)));
}

// The picture enlarged by the smallest whole factors that cover the viewport: scaled down from
// there with smoothing, every pixel keeps its sharp edges without the uneven rows that
// nearest-pixel scaling by 480/350 gives. Null when the viewport is an exact multiple (or the
// renderer cannot draw into textures).
SDL_Texture* SdlBackend::SharpTexture(const Viewport& v) {
  if (!targetsSupported_ || pictureW_ == 0) return nullptr;
  const int fx = (v.w + pictureW_ - 1) / pictureW_, fy = (v.h + pictureH_ - 1) / pictureH_;
  if (fx * pictureW_ == v.w && fy * pictureH_ == v.h) return nullptr;
  const int w = fx * pictureW_, h = fy * pictureH_;
  if (sharp_ && w == sharpW_ && h == sharpH_) return sharp_;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
  sharpW_ = sharp_ ? w : 0, sharpH_ = sharp_ ? h : 0;
  if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  return sharp_;
}

void SdlBackend::Redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture_) {
    const Viewport v = CurrentViewport();
    const SDL_Rect dst{v.x, v.y, v.w, v.h};
    SDL_Texture* sharp = SharpTexture(v);
    if (sharp && SDL_SetRenderTarget(renderer_, sharp) == 0) {
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, sharp, nullptr, &dst);
    } else {
      SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const WindowOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
