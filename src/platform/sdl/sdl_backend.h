#pragma once
// The window back end: the display adapter's picture in an SDL window with the proportions of
// a CRT, keyboard and mouse from the window, the real clock, and the speaker and FM chip on
// the audio device.

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

struct WindowOptions {
  bool noSound = false;  // opens no audio device at all
  bool fm = false;       // runs the FM chip's emulator (the sounds go to the FM synthesizer)
  // The window's size in multiples of 640 x 480; 0 takes the largest that fits the desktop.
  int scale = 0;
  bool fullScreen = false;
  std::string title = "Tessaron";
  // The window's icon, w x h pixels 0xAARRGGBB row by row; none when empty.
  struct Icon {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
  } icon;
  // Where the one line goes that says the sound is off for want of a device (none: unsaid).
  std::ostream* diagnostics = nullptr;
};

// No window could be opened (no display, no video driver).
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the window (and the audio device, where there is one; without it the program runs
// silently). Throws WindowError when there can be no window, also where SDL found no display
// and only a video driver that shows nothing (see display_check.h).
std::unique_ptr<Backend> MakeWindowBackend(const WindowOptions& options);

}  // namespace platform
