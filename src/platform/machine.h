#pragma once
// The PC the program runs on: display adapter, keyboard, mouse driver, clock and sound,
// over one back end. Every layer above reaches the hardware through this object.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/input_devices.h"

namespace platform {

// Thrown by an input wait once the user closed the window or the script ended: the program
// unwinds to its top level and makes its normal exit.
struct QuitRequested {};

// What happened since the previous state dump, for the headless state JSON and for tests.
struct Journal {
  std::vector<std::string> messages;  // texts shown by the message boxes
  std::vector<int> sounds;            // sound numbers played
  std::vector<std::string> commands;  // command lines handed to the command interpreter
  using Tone = SpeakerTone;
  std::vector<Tone> tones;                // speaker tones, also those of dropped sounds
  std::vector<FmRegisterWrite> fmWrites;  // FM register, value
  void Clear() { *this = Journal{}; }
};

class Machine {
 public:
  explicit Machine(std::unique_ptr<Backend> backend);

  Display display;
  Keyboard keyboard;
  MouseDriver mouse;
  Journal journal;
  // Off with --no-sound: sounds are recorded but not played. Either way a sound never holds
  // up the program: its tones play while the work goes on.
  bool soundEnabled = true;
  // Set while a list waits for input (the main screen, the directory picker, the drive list):
  // there the mouse wheel moves its cursor or highlight. See WheelMovesCursor.
  bool wheelMovesCursor = false;

  uint64_t NowMs() { return backend_->NowMs(); }
  // Shows the screen, then waits for input (see Backend::WaitInput).
  bool WaitInput(int64_t timeoutMs);
  // Shows the screen, then pauses (see Backend::Pause).
  void Pause(int64_t ms, bool keyEnds = false);
  void Present() { backend_->Present(display); }
  // A long job's look at the input between two of its steps: when the back end says one is
  // due, the screen is shown and the input waiting is taken without waiting (WaitInput(0));
  // otherwise nothing happens. True when an input event was delivered.
  bool Glance();
  // A sound on the speaker: its tones one after the other, started without waiting for them.
  void SpeakerSound(std::span<const SpeakerTone> tones);
  void Tone(int frequencyHz, int durationMs);  // a sound of one tone
  // A sound on the FM chip: its register writes in order.
  void FmSound(std::span<const FmRegisterWrite> writes);
  // The back end's wheel: `rows` notches away from the user (negative: towards), each an Up
  // (Down) key while wheelMovesCursor is set, else nothing. True when a key was typed.
  bool MouseWheel(int rows);
  bool IsHeadless() const { return backend_->IsHeadless(); }
  // The window's title (UTF-8): handed to the back end when it changes, and kept for the
  // state JSON.
  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  Backend& backend() { return *backend_; }

  // What runs in the text console ("" when nothing does), for the state JSON.
  std::string consoleProgram;

  // The program's state for the headless `state` command; set by the application.
  std::function<nlohmann::json()> stateProvider;
  // The state JSON: the provider's fields, the journal since the previous dump (which is then
  // cleared), the window title and the screen mode; in the text mode also the console: what runs in
  // it and the 25 rows of text as Unicode.
  nlohmann::json DumpState();

 private:
  std::unique_ptr<Backend> backend_;
  std::string title_;
};

// While one lives, the mouse wheel types Up and Down keys; the setting before comes back after.
class WheelMovesCursor {
 public:
  explicit WheelMovesCursor(Machine& m) : machine_(m), before_(m.wheelMovesCursor) {
    machine_.wheelMovesCursor = true;
  }
  ~WheelMovesCursor() { machine_.wheelMovesCursor = before_; }
  WheelMovesCursor(const WheelMovesCursor&) = delete;
  WheelMovesCursor& operator=(const WheelMovesCursor&) = delete;

 private:
  Machine& machine_;
  bool before_;
};

}  // namespace platform
