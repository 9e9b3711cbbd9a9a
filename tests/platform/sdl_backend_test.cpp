#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/sdl/display_check.h"
#include "platform/sdl/sdl_audio.h"

namespace platform {
namespace {

// The window back end on SDL's dummy video and audio drivers, with events pushed into its
// queue as the window system would deliver them. No display or sound card is needed.
class WindowBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowOptions options;
    options.scale = 1;
    options.fm = true;
    try {
      machine_ = std::make_unique<Machine>(MakeWindowBackend(options));
    } catch (const WindowError& e) {
      GTEST_SKIP() << e.what();
    }
    // Whatever the window system sent on opening is not what these tests are about.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  static void Key(SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y;
    SDL_PushEvent(&e);
  }
  static void Button(bool down, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x, e.button.y = y;
    SDL_PushEvent(&e);
  }
  static void Quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }

  // Every wait has a time limit, so that a fault fails the test instead of hanging it.
  static constexpr int64_t kLimitMs = 5000;
  std::unique_ptr<Machine> machine_;
};

TEST_F(WindowBackend, KeyPressesAndTextReachTheKeyboardBuffer) {
  Key(SDLK_F1);
  Key(SDLK_a, KMOD_LCTRL);
  Text("a");                    // the text of the Ctrl press: not typed
  Key(SDLK_RETURN, KMOD_LALT);  // full screen, not a key
  Key(SDLK_e);
  Text("\xC3\xA9");  // é
  Key(SDLK_RETURN);
  const char* expected[] = {"\0\x3B", "\x01", "\x82", "\r"};
  const size_t lengths[] = {2, 1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(machine_->WaitInput(kLimitMs)) << i;
    EXPECT_EQ(machine_->keyboard.Read(), std::string(expected[i], lengths[i])) << i;
  }
  EXPECT_FALSE(machine_->WaitInput(0));
}

TEST_F(WindowBackend, MouseEventsArriveInScreenPixels) {
  machine_->Present();  // the 640 x 350 screen in the 640 x 480 window
  Motion(320, 240);
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(machine_->mouse.State().x, 320);
  EXPECT_EQ(machine_->mouse.State().y, 175);

  Button(true, SDL_BUTTON_LEFT, 639, 479);
  Button(true, SDL_BUTTON_RIGHT, 639, 479);
  Button(false, SDL_BUTTON_LEFT, 0, 0);
  // Each change of the buttons ends a wait of its own, so a quick click is never lost.
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(machine_->mouse.State().buttons, MouseDriver::kLeft);
  EXPECT_EQ(machine_->mouse.State().x, 639);
  EXPECT_EQ(machine_->mouse.State().y, 349);
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(machine_->mouse.State().buttons, MouseDriver::kLeft | MouseDriver::kRight);
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(machine_->mouse.State().buttons, MouseDriver::kRight);
  EXPECT_EQ(machine_->mouse.State().x, 0);

  // In mode 13h the driver's space is 640 x 200.
  machine_->display.SetMode(kMode13);
  machine_->mouse.SetVerticalRange(0, 199);
  machine_->Present();
  Motion(320, 240);
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(machine_->mouse.State().x, 320);
  EXPECT_EQ(machine_->mouse.State().y, 100);
}

TEST_F(WindowBackend, KeyEndsAKeyPauseAndStaysBuffered) {
  Key(SDLK_ESCAPE);
  const uint64_t start = machine_->NowMs();
  machine_->Pause(60000, true);
  EXPECT_LT(machine_->NowMs() - start, 30000u);
  ASSERT_NE(machine_->keyboard.Peek(), nullptr);
  EXPECT_EQ(*machine_->keyboard.Peek(), "\x1b");
}

TEST_F(WindowBackend, ClosingTheWindowEndsTheNextInputWait) {
  Quit();
  const uint64_t start = machine_->NowMs();
  machine_->Pause(60000, false);  // ends early, without throwing
  EXPECT_LT(machine_->NowMs() - start, 30000u);
  EXPECT_THROW(machine_->WaitInput(kLimitMs), QuitRequested);
  EXPECT_THROW(machine_->WaitInput(-1), QuitRequested);
}

TEST_F(WindowBackend, PresentsEveryModeAndPlaysSound) {
  for (int mode : {kMode10, kMode12, kMode13, kModeText}) {
    machine_->display.SetMode(mode);
    machine_->Present();
    machine_->Present();  // unchanged
  }
  machine_->display.Cell(0, 0).ch = 'X';
  machine_->Present();
  machine_->Tone(777, 4);
  const FmRegisterWrite write{0xA0, 0x84};
  machine_->FmSound({&write, 1});
  EXPECT_EQ(machine_->journal.tones.size(), 1u);
  EXPECT_FALSE(machine_->IsHeadless());
}

// The window's pixels as the dummy driver keeps them (its renderer draws in software into the
// window's surface).
struct WindowPixels {
  SDL_Surface* surface = nullptr;
  explicit WindowPixels(SDL_Window* w) : surface(w ? SDL_GetWindowSurface(w) : nullptr) {}
  uint32_t At(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    uint8_t r, g, b;
    SDL_GetRGB(v, surface->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }
};

SDL_Window* TheWindow() {
  for (uint32_t id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

TEST_F(WindowBackend, PresentShowsTheScreenWithTheCrtAspectAndBars) {
  Display& d = machine_->display;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) d.Page(0)[y * 640 + x] = x < 320 ? 4 : 1;
  machine_->Present();
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  {
    const WindowPixels px(window);
    if (!px.surface || px.surface->w != 640 || px.surface->format->BytesPerPixel != 4)
      GTEST_SKIP() << "no software window surface to look at";
    EXPECT_EQ(px.At(0, 0), 0xAA0000u);
    EXPECT_EQ(px.At(319, 479), 0xAA0000u);  // 350 rows fill all 480
    EXPECT_EQ(px.At(639, 479), 0x0000AAu);
  }
  // A larger window shows the largest 4:3 picture that fits, with black around it, and the
  // edge between the halves stays sharp.
  SDL_SetWindowSize(window, 1000, 800);
  EXPECT_FALSE(machine_->WaitInput(0));  // the window's resize redraws it
  const WindowPixels px(window);
  ASSERT_EQ(px.surface->w, 1000);
  EXPECT_EQ(px.At(0, 24), 0x000000u);
  EXPECT_EQ(px.At(0, 25), 0xAA0000u);
  EXPECT_EQ(px.At(499, 400), 0xAA0000u);
  EXPECT_EQ(px.At(500, 400), 0x0000AAu);
  EXPECT_EQ(px.At(999, 774), 0x0000AAu);
  EXPECT_EQ(px.At(500, 775), 0x000000u);
}

// Paints the whole window surface in one colour, behind the back end's back.
void Paint(SDL_Window* window, uint8_t r, uint8_t g, uint8_t b) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
}

TEST_F(WindowBackend, PresentDrawsOnlyTheRowsThatChanged) {
  Display& d = machine_->display;
  machine_->Present();
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  const WindowPixels px(window);
  if (!px.surface || px.surface->w != 640 || px.surface->format->BytesPerPixel != 4)
    GTEST_SKIP() << "no software window surface to look at";
  Paint(window, 0, 0x55, 0);
  machine_->Present();  // nothing changed: nothing drawn
  EXPECT_EQ(px.At(100, 100), 0x005500u);
  d.Page(1)[100] = 15;  // the hidden page is not shown
  machine_->Present();
  EXPECT_EQ(px.At(100, 0), 0x005500u);
  // Screen row 175 is window rows 240 (and a blend into 239 or 241): those alone are drawn.
  d.Page(0)[175 * 640 + 10] = 15;
  machine_->Present();
  EXPECT_EQ(px.At(10, 240), 0xFFFFFFu);
  EXPECT_EQ(px.At(11, 240), 0x000000u);  // the rest of the row is drawn again too
  for (int y : {0, 200, 237, 243, 479}) EXPECT_EQ(px.At(10, y), 0x005500u) << y;
  // A palette change shows every row anew.
  d.Palette()[0] = 1;
  machine_->Present();
  EXPECT_EQ(px.At(100, 100), 0x0000AAu);
  EXPECT_EQ(px.At(639, 479), 0x0000AAu);
}

TEST_F(WindowBackend, TheWheelMovesTheCursorOnlyWhereTheProgramAsksForIt) {
  const auto wheel = [](int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  };
  wheel(1, false);
  EXPECT_FALSE(machine_->WaitInput(0));
  EXPECT_FALSE(machine_->keyboard.Available());
  machine_->wheelMovesCursor = true;
  wheel(1, false);   // away from the user: up
  wheel(-2, false);  // two notches down
  wheel(1, true);    // a flipped wheel's notch "up" is down
  const std::string up = ExtendedKey(scan::kUp), down = ExtendedKey(scan::kDown);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(machine_->WaitInput(kLimitMs)) << i;
  for (const std::string& key : {up, down, down, down}) EXPECT_EQ(machine_->keyboard.Read(), key);
  EXPECT_FALSE(machine_->keyboard.Available());
}

TEST_F(WindowBackend, ANewMouseWindowTakesThePointerInAndAsksForAWarp) {
  machine_->Present();
  MouseDriver& mouse = machine_->mouse;
  mouse.Reset();
  mouse.Show();
  mouse.SetHorizontalRange(1, 630);
  mouse.SetVerticalRange(1, 330);
  Motion(639, 479);  // into the border the main screen's waits leave out
  ASSERT_TRUE(machine_->WaitInput(kLimitMs));
  EXPECT_EQ(mouse.State().x, 630);
  EXPECT_EQ(mouse.State().y, 330);
  // The driver's pointer is taken into a dialog's window, and the host pointer with it.
  mouse.SetHorizontalRange(163, 408);
  mouse.SetVerticalRange(150, 240);
  EXPECT_TRUE(mouse.warpPending);
  EXPECT_FALSE(machine_->WaitInput(0));
  EXPECT_FALSE(mouse.warpPending);
  EXPECT_EQ(mouse.State().x, 408);
  EXPECT_EQ(mouse.State().y, 240);
}

TEST_F(WindowBackend, PointerVisibilityFollowsTheDriver) {
  EXPECT_FALSE(machine_->mouse.PointerVisible());
  EXPECT_FALSE(machine_->WaitInput(0));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  machine_->mouse.Show();
  machine_->mouse.MoveTo(100, 100);  // no warp without the pointer in the window
  EXPECT_FALSE(machine_->WaitInput(0));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  EXPECT_FALSE(machine_->mouse.warpPending);
}

TEST(DisplayCheck, DriversThatShowNothingAreRefusedUnlessAskedFor) {
  const struct {
    const char* driver;
    const char* requested;
    bool refused;
  } cases[] = {
      {"x11", "", false},        {"wayland", "", false},
      {"kmsdrm", "", false},     {"offscreen", "", true},
      {"dummy", "", true},       {"offscreen", "x11", true},
      {"dummy", "dummy", false}, {"offscreen", "x11, Offscreen", false},
      {"dummy", "dummyx", true}, {"evdev", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RefusesVideoDriver(c.driver, c.requested), c.refused)
        << c.driver << " asked " << c.requested;
}

TEST(DisplayCheck, OnlyTheWindowSystemsThatCanBeThereAreTried) {
  const std::vector<std::string> compiled = {"x11",       "wayland", "KMSDRM",
                                             "offscreen", "dummy",   "evdev"};
  const struct {
    bool x11, wayland;
    std::vector<std::string> tried;
  } cases[] = {
      {true, true, {"x11", "wayland", "KMSDRM"}},
      {true, false, {"x11", "KMSDRM"}},
      {false, true, {"wayland", "KMSDRM"}},
      {false, false, {"KMSDRM"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VideoDriversToTry(compiled, c.x11, c.wayland), c.tried) << c.x11 << c.wayland;
}

TEST(DisplayCheck, TheMessageSaysWhatWasMissingAndHowToRunWithoutADisplay) {
  const struct {
    const char* x11;
    const char* wayland;
    const char* why;
  } cases[] = {
      {nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {":7", nullptr, "cannot open DISPLAY=:7"},
      {nullptr, "wayland-0", "cannot open WAYLAND_DISPLAY=wayland-0"},
  };
  for (const auto& c : cases) {
    const std::string m = NoDisplayMessage(c.x11, c.wayland);
    EXPECT_NE(m.find(c.why), std::string::npos) << m;
    EXPECT_NE(m.find("--headless --script FILE"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

TEST(AudioDrivers, SoundServersAreTriedOnlyWhereOneMayAnswer) {
  const std::vector<std::string> compiled = {"pulseaudio", "alsa", "sndio", "pipewire",
                                             "dsp",        "disk", "dummy"};
  const struct {
    SoundServers servers;
    std::vector<std::string> tried;
  } cases[] = {
      {{false, false}, {"alsa", "pipewire", "dsp"}},
      {{true, false}, {"pulseaudio", "alsa", "pipewire", "dsp"}},
      {{false, true}, {"alsa", "sndio", "pipewire", "dsp"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AudioDriversToTry(compiled, c.servers), c.tried)
        << c.servers.pulse << c.servers.sndio;
}

}  // namespace
}  // namespace platform
