#pragma once
// The context every drawing, widget and sound call of the toolkit works in: the machine, the
// drawing page of the primitives, the shared message and prompt texts and the sound device
// chosen at start-up. One Ui lives as long as the program's screen does.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace ui {

// Where the sound effects go: the PC speaker, or the FM synthesizer card.
enum class SoundDevice { kSpeaker, kFm };

// The sound device for the program's command tail: FM when the tail, with leading blanks
// skipped and letters made upper case, is exactly "A"; the speaker otherwise.
SoundDevice SoundDeviceForTail(std::string_view tail);

struct Ui {
  explicit Ui(platform::Machine& m, SoundDevice device = SoundDevice::kSpeaker)
      : machine(m), soundDevice(device) {}

  platform::Machine& machine;

  // Byte offset of the drawing page inside each video plane (see SetDrawPage): 0 for page 0,
  // 32768 for page 1 of the 640 x 350 mode. The active page of the plain drawing statements
  // is always this page too.
  int drawPageBase = 0;

  // Read by ShowMessage and ShowStatus; callers assign it, then call.
  std::string message;
  // Set by a caller just before ShowMessage to keep the message up one more second; cleared
  // by ShowMessage.
  bool longMessage = false;
  // Read by ShowPrompt.
  std::string prompt;

  SoundDevice soundDevice;

  // How long a button stays drawn pressed.
  int pressDelayMs = 40;
  // One step of the pulsing marker of the waiting dialogs.
  int pulseDelayMs = 30;
  // Idle time of an input wait before the screen saver starts; 0 turns the saver off.
  int64_t saverIdleMs = 120000;

  // The mouse press a wait has already acted on (its buttons, and when), so that one click
  // is one answer: the next wait ignores it until the buttons are up (see ui/mouse.h).
  int takenButtons = 0;
  uint64_t takenAtMs = 0;
};

}  // namespace ui
