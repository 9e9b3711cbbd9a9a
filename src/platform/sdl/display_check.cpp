/*
 * Looks for a video driver that really shows a window, by opening and closing SDL's video with one
 * candidate after another. CheckDisplay takes a driver named in the environment as the only
 * candidate; otherwise it filters the compiled drivers and leaves the hint on the first that
 * opens. When nothing opens it throws the reason as a WindowError.
 */
#include "platform/sdl/display_check.h"

#include <SDL.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sdl/sdl_backend.h"

namespace platform {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first, since strncasecmp would otherwise accept a mere prefix; a view
  // also need not end in a zero byte.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool Names(std::string_view list, std::string_view driver) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    // Without a comma, substr takes the whole rest. In "x11, dummy" the second entry matches only
    // once its space is trimmed.
    if (SameName(Trimmed(list.substr(0, comma)), driver)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as not set.
  return value && *value ? value : nullptr;
}

}  // namespace

bool RefusesVideoDriver(std::string_view driver, std::string_view requested) {
  // The evdev driver reads input devices and has no screen at all.
  const bool showsNothing =
      SameName(driver, "offscreen") || SameName(driver, "dummy") || SameName(driver, "evdev");
  return showsNothing && !Names(requested, driver);
}

std::string NoDisplayMessage(const char* x11Display, const char* waylandDisplay) {
  std::string why;
  if (!x11Display && !waylandDisplay)
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  else if (x11Display && waylandDisplay)
    why =
        std::string("cannot open DISPLAY=") + x11Display + " or WAYLAND_DISPLAY=" + waylandDisplay;
  else if (x11Display)
    why = std::string("cannot open DISPLAY=") + x11Display;
  else
    why = std::string("cannot open WAYLAND_DISPLAY=") + waylandDisplay;
  return "no display found (" + why + "); tsfile --headless --script FILE runs without one";
}

std::vector<std::string> VideoDriversToTry(const std::vector<std::string>& compiled,
                                           bool x11Display, bool waylandDisplay) {
  std::vector<std::string> drivers;
  for (const std::string& name : compiled) {
    // With nothing requested, each driver that shows nothing is refused.
    if (RefusesVideoDriver(name, "")) continue;
    if (SameName(name, "x11") && !x11Display) continue;
    if (SameName(name, "wayland") && !waylandDisplay) continue;
    drivers.push_back(name);
  }
  return drivers;
}

namespace {

// Opens and closes the video with the driver of the hint (SDL's own choice when unset);
// true when it opened one that shows something.
bool VideoOpens(const char* requested) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Must be read before the subsystem is closed, after which there is no current driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool good = driver && !RefusesVideoDriver(driver, requested ? requested : "");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return good;
}

bool WaylandSocketPresent() {
  const char* runtime = Env("XDG_RUNTIME_DIR");
  // wayland-0 is the socket name Wayland clients use by default when WAYLAND_DISPLAY is not set.
  return runtime && access((std::string(runtime) + "/wayland-0").c_str(), F_OK) == 0;
}

}  // namespace

void CheckDisplay() {
  const char* x11 = Env("DISPLAY");
  const char* wayland = Env("WAYLAND_DISPLAY");
  // No other driver is tried when the requested one fails. "dummy" passes here, because the
  // request names it.
  if (const char* requested = Env("SDL_VIDEODRIVER")) {
    if (VideoOpens(requested)) return;
    throw WindowError(NoDisplayMessage(x11, wayland));
  }
  std::vector<std::string> compiled;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) compiled.emplace_back(SDL_GetVideoDriver(i));
  for (const std::string& name :
       VideoDriversToTry(compiled, x11 != nullptr, wayland != nullptr || WaylandSocketPresent())) {
    // The override priority lets each round replace the hint of the one before.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (VideoOpens(nullptr)) return;  // the hint stays: the window opens there too
  }
  // Takes back the hint of the last driver that failed.
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  throw WindowError(NoDisplayMessage(x11, wayland));
}

}  // namespace platform
