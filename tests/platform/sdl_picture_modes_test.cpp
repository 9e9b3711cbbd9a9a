// The picture viewer's screens in the window: 320 x 200 and 640 x 480 fill the same 4:3
// frame as the 640 x 350 screen, on SDL's dummy video driver.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/machine.h"
#include "platform/sdl/sdl_backend.h"

namespace platform {
namespace {

uint32_t WindowPixel(SDL_Surface* s, int x, int y) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
  uint8_t r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

TEST(WindowPictureModes, EveryGraphicsModeFillsTheFourByThreeFrame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  WindowOptions options;
  options.scale = 1;
  std::unique_ptr<Machine> machine;
  try {
    machine = std::make_unique<Machine>(MakeWindowBackend(options));
  } catch (const WindowError& e) {
    GTEST_SKIP() << e.what();
  }
  SDL_Window* window = nullptr;
  for (uint32_t id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  for (int mode : {kMode13, kMode12, kMode10}) {
    Display& d = machine->display;
    d.SetMode(mode);
    // Left half red, right half blue (the same indices in the 16- and 256-colour modes).
    for (int y = 0; y < d.Height(); ++y)
      for (int x = 0; x < d.Width(); ++x) d.Page(0)[y * d.Width() + x] = x < d.Width() / 2 ? 4 : 1;
    machine->Present();
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->w != 640 || s->h != 480 || s->format->BytesPerPixel != 4)
      GTEST_SKIP() << "no software window surface to look at";
    EXPECT_EQ(WindowPixel(s, 0, 0), 0xAA0000u) << mode;
    EXPECT_EQ(WindowPixel(s, 318, 479), 0xAA0000u) << mode;
    EXPECT_EQ(WindowPixel(s, 321, 0), 0x0000AAu) << mode;
    EXPECT_EQ(WindowPixel(s, 639, 479), 0x0000AAu) << mode;
  }
}

}  // namespace
}  // namespace platform
