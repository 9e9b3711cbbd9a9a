#pragma once
// The screen in the window: the picture of the display scaled sharp into the window's own
// pixels, with black bars around it. Only the rows that changed are drawn and sent to the
// window system, and nothing while the picture stands still.

#include <SDL.h>

#include <vector>

#include "platform/display.h"
#include "platform/picture_changes.h"
#include "platform/sdl/sharp_scaler.h"
#include "platform/sdl/viewport.h"

namespace platform {

class WindowPicture {
 public:
  explicit WindowPicture(SDL_Window* window) : window_(window) {}
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Shows what changed on the display since the previous call.
  void Present(const Display& display);
  // Draws the whole window again from the last picture (after a resize or an expose).
  void Redraw();
  // The picture's place in the window's pixels, and the window's size in pixels.
  Viewport Place() const;
  void OutputSize(int& w, int& h) const;

 private:
  // Draws the output rows of the marked source rows (all of them when `everything`).
  void Draw(const std::vector<uint8_t>& rows, bool everything);
  bool Fit(SDL_Surface* surface);

  SDL_Window* window_;
  PictureChanges changes_;
  std::vector<Rgb> picture_;
  int pictureW_ = 0, pictureH_ = 0;
  SharpScaler scaler_;
  SDL_Surface* canvas_ = nullptr;  // the scaled picture, viewport-sized
  Viewport placed_;
  int surfaceW_ = 0, surfaceH_ = 0;
};

}  // namespace platform
