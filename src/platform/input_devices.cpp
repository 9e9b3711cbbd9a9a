#include "platform/input_devices.h"

#include <algorithm>

namespace platform {

std::string Keyboard::Read() {
  if (buffer_.empty()) return {};
  std::string key = std::move(buffer_.front());
  buffer_.pop_front();
  return key;
}

void Keyboard::Push(std::string key) {
  if (buffer_.size() < kCapacity) buffer_.push_back(std::move(key));
}

int MouseDriver::Reset() {
  if (!installed) return 0;
  shown_ = -1;
  minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 349;
  // The driver centres the pointer on a reset; the host pointer stays where the user put it,
  // so the next host movement brings the two together again.
  return 3;
}

void MouseDriver::Show() {
  if (installed && shown_ < 0) ++shown_;
}

void MouseDriver::Hide() {
  if (installed) --shown_;
}

MouseStatus MouseDriver::State() const {
  if (!installed) return {};
  return {buttons_, x_, y_};
}

void MouseDriver::MoveTo(int x, int y) {
  if (!installed) return;
  x_ = x, y_ = y;
  Clamp();
  warpPending = true;
}

void MouseDriver::SetHorizontalRange(int minX, int maxX) {
  if (!installed) return;
  minX_ = std::min(minX, maxX), maxX_ = std::max(minX, maxX);
  const int x = x_;
  Clamp();
  if (x_ != x) warpPending = true;
}

void MouseDriver::SetVerticalRange(int minY, int maxY) {
  if (!installed) return;
  minY_ = std::min(minY, maxY), maxY_ = std::max(minY, maxY);
  const int y = y_;
  Clamp();
  if (y_ != y) warpPending = true;
}

void MouseDriver::HostMove(int x, int y) {
  x_ = x, y_ = y;
  Clamp();
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
}

}  // namespace platform
