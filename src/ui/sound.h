#pragma once
// The program's three sound effects on the PC speaker or the FM synthesizer.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/backend.h"

#include "ui/ui.h"

namespace ui {

enum SoundNumber : int { kClickSound = 1, kBuzzSound = 2, kChimeSound = 3 };

// Plays sound n on the device chosen at start-up and notes it in the machine's journal.
// Numbers without a speaker tone list are silent on the speaker but play the single FM tone.
// Returns at once: the sound plays while the program goes on (see platform::Backend).
void PlaySound(Ui& ui, int n);

// One speaker tone: frequency and duration in ticks of the 18.2 Hz system clock.
struct ToneStep {
  int frequencyHz;
  double ticks;
};
// The tone list of sound n (empty for numbers other than 1, 2 and 3).
std::span<const ToneStep> SpeakerTones(int n);
// A duration in clock ticks as milliseconds (rounded, at least 1).
int TicksToMs(double ticks);

// The writes of a tone on channel 0: F-number from the frequency, the given block, key on.
void AppendFmTone(std::vector<platform::FmRegisterWrite>& writes, double frequency, int block);

}  // namespace ui
