/*
 * Turns the display's changed rows into window pixels in two steps: rendering into picture_, then
 * scaling into canvas_, which is copied onto the window surface. Present and Redraw both end in
 * Draw, which calls Fit first so that canvas and scaler match the surface. A new picture size or a
 * new fit repaints everything; otherwise only the changed bands are sent.
 */
#include "platform/sdl/window_picture.h"

#include <algorithm>

namespace platform {

WindowPicture::~WindowPicture() {
  if (canvas_) SDL_FreeSurface(canvas_);
}

void WindowPicture::OutputSize(int& w, int& h) const {
  w = h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  w = std::max(w, 1), h = std::max(h, 1);
}

Viewport WindowPicture::Place() const {
  int w, h;
  OutputSize(w, h);
  return FitViewport(w, h);
}

void WindowPicture::Present(const Display& display) {
  const std::vector<uint8_t>& rows = changes_.Update(display);
  if (!changes_.Any()) return;
  const bool resized = display.RenderWidth() != pictureW_ || display.RenderHeight() != pictureH_;
  pictureW_ = display.RenderWidth(), pictureH_ = display.RenderHeight();
  display.RenderRows(picture_, resized ? std::vector<uint8_t>{} : rows);
  Draw(rows, resized);
}

void WindowPicture::Redraw() {
  if (!picture_.empty()) Draw({}, true);
}

// Makes the canvas and the scaler fit the window surface; true when they were made anew.
bool WindowPicture::Fit(SDL_Surface* surface) {
  const Viewport v = FitViewport(surface->w, surface->h);
  // The surface size is compared too, since the viewport alone can miss a resize: 640 x 480 and
  // 641 x 480 both give a 640 x 480 picture at 0, 0.
  if (canvas_ && v == placed_ && surface->w == surfaceW_ && surface->h == surfaceH_ &&
      scaler_.SourceWidth() == pictureW_ && scaler_.SourceHeight() == pictureH_)
    return false;
  placed_ = v, surfaceW_ = surface->w, surfaceH_ = surface->h;
  if (!canvas_ || canvas_->w != v.w || canvas_->h != v.h) {
    if (canvas_) SDL_FreeSurface(canvas_);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, v.w, v.h, 32, SDL_PIXELFORMAT_RGB888);
  }
  scaler_.Configure(pictureW_, pictureH_, v.w, v.h);
  return true;
}

void WindowPicture::Draw(const std::vector<uint8_t>& rows, bool everything) {
  // Fetched for each draw because a resize invalidates the old surface; SDL owns it, so it is not
  // freed here.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // Fit stands first so that || cannot skip it.
  everything = Fit(surface) || everything;
  if (!canvas_) return;
  const std::vector<uint8_t> all(static_cast<size_t>(pictureH_), 1);
  const auto bands = scaler_.Draw(picture_.data(), everything ? all : rows,
                                  static_cast<uint32_t*>(canvas_->pixels), canvas_->pitch / 4);
  if (everything) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect dst{placed_.x, placed_.y, placed_.w, placed_.h};
    SDL_BlitSurface(canvas_, nullptr, surface, &dst);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> sent;
  // Bands are canvas rows, end excluded: with placed_.y at 60, band 10 to 14 fills window rows 70
  // to 73.
  for (const auto& [first, end] : bands) {
    SDL_Rect src{0, first, placed_.w, end - first};
    SDL_Rect dst{placed_.x, placed_.y + first, placed_.w, end - first};
    SDL_BlitSurface(canvas_, &src, surface, &dst);
    // The blit has clipped dst to the surface by now.
    sent.push_back(dst);
  }
  if (!sent.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
}

}  // namespace platform
