#pragma once
// The keyboard buffer and the mouse driver (the functions of INT 33h) as the program sees
// them. The back ends feed both; the program reads them without blocking.

#include <deque>
#include <string>

namespace platform {

class Keyboard {
 public:
  // The BIOS type-ahead buffer holds 15 keys; further keys are dropped.
  static constexpr size_t kCapacity = 15;

  bool Available() const { return !buffer_.empty(); }
  bool Full() const { return buffer_.size() >= kCapacity; }
  // Non-blocking read: the next key string, or "" when none is waiting.
  std::string Read();
  const std::string* Peek() const { return buffer_.empty() ? nullptr : &buffer_.front(); }
  void Push(std::string key);
  void Clear() { buffer_.clear(); }

 private:
  std::deque<std::string> buffer_;
};

// The rectangle the driver keeps the pointer in (functions 7 and 8), inclusive.
struct MouseWindowRect {
  int minX = 0, minY = 0, maxX = 639, maxY = 349;
  bool operator==(const MouseWindowRect&) const = default;
};

struct MouseStatus {
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int x = 0, y = 0;
};

class MouseDriver {
 public:
  static constexpr int kLeft = 1, kRight = 2, kMiddle = 4;

  // Whether a driver is installed at all (the INT 33h vector is set).
  bool installed = true;

  // Function 0: resets the driver: pointer hidden, centred, full-screen window. Returns the
  // number of buttons (0 when no driver is installed).
  int Reset();
  void Show();                                  // function 1
  void Hide();                                  // function 2
  MouseStatus State() const;                    // function 3
  void MoveTo(int x, int y);                    // function 4
  void SetHorizontalRange(int minX, int maxX);  // function 7
  void SetVerticalRange(int minY, int maxY);    // function 8
  bool PointerVisible() const { return installed && shown_ >= 0; }
  MouseWindowRect Window() const { return {minX_, minY_, maxX_, maxY_}; }

  // Back-end side: the host pointer moved or its buttons changed (screen pixels).
  void HostMove(int x, int y);
  // clicks: how many presses in quick succession this one completes (2 for a double click).
  void HostButtons(int mask, int clicks = 1) {
    if (mask & ~buttons_) clicks_ = clicks;
    buttons_ = mask;
  }
  // Of the latest press: 2 or more when it was the second press of a double click.
  int PressClicks() const { return clicks_; }
  // Set when the program moved the pointer (or a new window took it in), so a window back end
  // can warp the host pointer.
  bool warpPending = false;

 private:
  void Clamp();
  int x_ = 320, y_ = 175, buttons_ = 0, clicks_ = 1;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 349;
  int shown_ = -1;  // the driver's internal cursor flag: visible when 0
};

}  // namespace platform
