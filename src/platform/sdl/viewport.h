#pragma once
// Where the picture goes in the window. Every screen mode is shown with the 4:3 aspect of a
// CRT (640 x 350 and 320 x 200 are stretched as the monitor stretched them), on a whole
// multiple of a 640 x 480 frame in a window, as large as fits in full screen, and centred
// with black bars around it.

namespace platform {

struct Viewport {
  int x = 0, y = 0, w = 640, h = 480;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

constexpr int kFrameWidth = 640, kFrameHeight = 480;

// The picture's rectangle in an output of outW x outH pixels. With wholeMultiples the
// largest multiple of the frame that fits; an output smaller than one frame (and full
// screen, without wholeMultiples) gets the largest 4:3 rectangle that fits.
Viewport FitViewport(int outW, int outH, bool wholeMultiples);

// An output pixel as a pixel of a screen of screenW x screenH shown in the viewport; points
// on the bars are taken to the nearest edge of the screen.
Point OutputToScreen(const Viewport& v, int screenW, int screenH, Point output);
// The output pixel at the middle of a screen pixel (so that OutputToScreen gives it back).
Point ScreenToOutput(const Viewport& v, int screenW, int screenH, Point screen);

}  // namespace platform
