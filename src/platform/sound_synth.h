#pragma once
// The PC's two sound sources as one mono sample stream: the speaker (square waves at the
// frequencies the interval timer can make, played one after the other from a queue) and,
// when wanted, the OPL2 FM chip (an emulator fed the program's register writes). The audio
// device pulls samples with Render; the program's side queues sounds and never waits for them,
// so a sound that comes while another still plays is dropped: a long run of work that sounds
// after every file hears one sound at a time instead of a queue that outlasts the work. Not
// thread-safe: the audio back end serialises the two sides.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/backend.h"

class Copl;

namespace platform {

class SoundSynth {
 public:
  // The speaker's queue is bounded so that a program that never pauses cannot grow it.
  static constexpr size_t kMaxQueuedTones = 256;
  // Samples between two FM register writes, about the settling time the chip needs (the
  // program's writes arrive together, but a key-on must sound before the key-off).
  static constexpr int kSamplesPerFmWrite = 2;
  // How long an FM sound counts as playing after its writes: about as long as the speaker's
  // click, so that quick key presses each sound.
  static constexpr int kFmSoundMs = 10;
  // Peak level of the speaker's square wave.
  static constexpr int16_t kSpeakerLevel = 5000;

  SoundSynth(int sampleRate, bool fm);
  ~SoundSynth();
  SoundSynth(const SoundSynth&) = delete;
  SoundSynth& operator=(const SoundSynth&) = delete;

  int SampleRate() const { return rate_; }
  bool HasFm() const { return fm_ != nullptr; }

  // A sound's tones on the speaker, unless the speaker still plays (then false: dropped).
  bool QueueSound(std::span<const SpeakerTone> tones);
  // A sound's register writes to the FM chip, unless an earlier FM sound still plays (then
  // false: dropped). Ignored without the chip.
  bool QueueFmSound(std::span<const FmRegisterWrite> writes);
  // Queues a speaker tone; a frequency the timer cannot make (below 19 Hz, or 0) is a rest.
  void QueueTone(int frequencyHz, int durationMs);
  // Queues a register write to the FM chip (ignored without one).
  void QueueFmWrite(uint8_t reg, uint8_t value);
  // Nothing queued and nothing sounding that needs computing.
  bool Idle() const;

  // The next `count` samples.
  void Render(int16_t* out, int count);

  // The frequency the speaker actually plays for a requested one: the timer divides its
  // 1193182 Hz clock by a whole number.
  static double SpeakerFrequency(int frequencyHz);

 private:
  struct Tone {
    double frequency;
    int64_t samplesLeft;
  };
  void RenderSpeaker(int32_t* mix, int count);
  void RenderFm(int32_t* mix, int count);

  int rate_;
  std::deque<Tone> tones_;
  double phase_ = 0;  // position in the square wave's period, 0 to 1
  std::unique_ptr<Copl> fm_;
  std::deque<std::pair<uint8_t, uint8_t>> fmWrites_;
  int untilNextWrite_ = 0;
  int64_t fmSoundLeft_ = 0;     // samples until the last FM sound counts as played
  int64_t fmQuietSamples_ = 0;  // how long the chip's output has been silent
  std::vector<int16_t> fmBuffer_;
  std::vector<int32_t> mix_;
};

}  // namespace platform
