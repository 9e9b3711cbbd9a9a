#pragma once
// The sound output of the window back end: the speaker and FM synthesis on an SDL audio
// device. Without a device (or with sound turned off) every call does nothing, so a machine
// without audio runs the program just the same.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform {

class SoundSynth;

// Which sound servers may be there to talk to.
struct SoundServers {
  bool pulse = false, sndio = false;
};
// The audio drivers to try, in SDL's order: a sound server's only where one may be reached
// (without one, PulseAudio's client leaves files behind in the user's home and sndio's
// complains on standard error), and never the drivers that play nothing or write files.
std::vector<std::string> AudioDriversToTry(const std::vector<std::string>& compiled,
                                           SoundServers servers);
// PulseAudio (or a server speaking its protocol): PULSE_SERVER set, or its socket in the
// runtime directory. sndio: AUDIODEVICE set, or its socket folder.
SoundServers ReachableSoundServers();

class SdlAudio {
 public:
  // Opens the default output device when `enabled`; `fm` adds the FM chip's emulator.
  SdlAudio(bool enabled, bool fm);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Whether a device is open and playing.
  bool Active() const { return device_ != 0; }
  // See Backend::SpeakerSound and Backend::FmSound.
  void SpeakerSound(std::span<const SpeakerTone> tones);
  void FmSound(std::span<const FmRegisterWrite> writes);

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);
  bool OpenDevice(bool fm);

  uint32_t device_ = 0;
  bool initialised_ = false;
  void* quietAlsa_ = nullptr;  // the sound library, kept loaded with its messages turned off
  std::unique_ptr<SoundSynth> synth_;
};

}  // namespace platform
