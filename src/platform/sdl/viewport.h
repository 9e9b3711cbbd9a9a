#pragma once
// Where the picture goes in the window. Every screen mode is shown with the 4:3 aspect of a
// CRT (640 x 350 and 320 x 200 are stretched as the monitor stretched them), as large as fits
// (a window of a whole multiple of 640 x 480 is filled), centred with black bars around it.

#include "platform/input_devices.h"

namespace platform {

struct Viewport {
  int x = 0, y = 0, w = 640, h = 480;
  bool operator==(const Viewport&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

constexpr int kFrameWidth = 640, kFrameHeight = 480;

// The picture's rectangle in an output of outW x outH pixels: the largest 4:3 rectangle that
// fits, in the middle.
Viewport FitViewport(int outW, int outH);

// An output pixel as a pixel of a screen of screenW x screenH shown in the viewport; points
// on the bars are taken to the nearest edge of the screen.
Point OutputToScreen(const Viewport& v, int screenW, int screenH, Point output);
// The output pixel at the middle of a screen pixel (so that OutputToScreen gives it back).
Point ScreenToOutput(const Viewport& v, int screenW, int screenH, Point screen);

// Whether the host pointer is held inside the mouse driver's window, as the PC's pointer was.
// The main screen's waits keep the pointer off a thin border of the screen: holding the host
// pointer there would keep it from ever leaving the program's window, so only a window that
// leaves out more than such a border (a dialog's, a list's) holds it.
bool HoldsHostPointer(const MouseWindowRect& window, int screenW, int screenH);
// The output pixels whose screen pixels lie inside the window: the middles of its corner
// pixels and everything between.
Viewport HeldArea(const Viewport& v, const MouseWindowRect& window, int screenW, int screenH);

}  // namespace platform
