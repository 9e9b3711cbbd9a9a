#pragma once
// The window: the display adapter's picture in a window of the desktop, keyboard and mouse
// from it, the real clock, and the sounds on the audio device. It is built as a module of its
// own (SDL, its audio and the FM chip's emulator, with the few dozen libraries they bring),
// loaded when a window is first asked for, so that headless runs and the tools never map them.

#include <cstddef>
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

// No window could be opened (no display, no video driver, or the window module is missing).
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the window (and the audio device, where there is one; without it the program runs
// silently). Throws WindowError when there can be no window.
std::unique_ptr<Backend> OpenWindow(const WindowOptions& options);

// Finds the display the window will open on; throws WindowError with a one-line reason when
// there is none (see sdl/display_check.h).
void CheckWindowDisplay();

// What the window module hands the program: its entry point, kWindowModuleEntry, returns it.
// The version and the size of the options guard against a module of another build.
struct WindowModule {
  int version;
  size_t optionsSize;
  std::unique_ptr<Backend> (*open)(const WindowOptions& options);
  void (*checkDisplay)();
};
inline constexpr int kWindowModuleVersion = 1;
inline constexpr const char* kWindowModuleEntry = "tessaron_window_module";
inline constexpr const char* kWindowModuleFile = "tessaron-window.so";

}  // namespace platform
