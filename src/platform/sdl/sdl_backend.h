#pragma once
// The window back end: the display adapter's picture in an SDL window with the proportions of
// a CRT, keyboard and mouse from the window, the real clock, and the speaker and FM chip on
// the audio device. It is the window module's (see platform/window.h): the program reaches it
// through OpenWindow, which loads the module first.

#include <memory>

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {

// Opens the window (and the audio device, where there is one; without it the program runs
// silently). Throws WindowError when there can be no window, also where SDL found no display
// and only a video driver that shows nothing (see display_check.h).
std::unique_ptr<Backend> MakeWindowBackend(const WindowOptions& options);

}  // namespace platform
