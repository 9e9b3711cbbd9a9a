#pragma once
// The sound output of the window back end: the speaker and FM synthesis on an SDL audio
// device. Without a device (or with sound turned off) every call does nothing, so a machine
// without audio runs the program just the same.

#include <cstdint>
#include <memory>

namespace platform {

class SoundSynth;

class SdlAudio {
 public:
  // Opens the default output device when `enabled`; `fm` adds the FM chip's emulator.
  SdlAudio(bool enabled, bool fm);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Whether a device is open and playing.
  bool Active() const { return device_ != 0; }
  void Tone(int frequencyHz, int durationMs);
  void FmWrite(uint8_t reg, uint8_t value);

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  bool subsystem_ = false;
  std::unique_ptr<SoundSynth> synth_;
};

}  // namespace platform
