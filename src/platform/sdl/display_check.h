#pragma once
// Whether there is a display for the window. Where SDL finds none it falls back to video
// drivers that show nothing (offscreen, dummy, evdev): a window there would run unseen for ever, so
// the program refuses them unless SDL_VIDEODRIVER asks for one by name.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for a driver that shows nothing and that `requested` (the value of SDL_VIDEODRIVER: a
// name or a comma-separated list, any case) does not name.
bool RefusesVideoDriver(std::string_view driver, std::string_view requested);

// The video drivers worth trying, in SDL's order, where nothing was asked for: those of the
// window systems that can be there (a display named, or Wayland's socket present; probing
// an absent one prints complaints) and none that shows nothing.
std::vector<std::string> VideoDriversToTry(const std::vector<std::string>& compiled,
                                           bool x11Display, bool waylandDisplay);

// The one-line reason that there is no window, from DISPLAY and WAYLAND_DISPLAY (null when
// not set).
std::string NoDisplayMessage(const char* x11Display, const char* waylandDisplay);

// Finds the display: opens and closes SDL's video once, leaving the driver that worked as the
// one the window will use. Throws WindowError with NoDisplayMessage when there is no display,
// or only a driver that shows nothing.
void CheckDisplay();

}  // namespace platform
