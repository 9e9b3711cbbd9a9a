#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/sound_synth.h"

namespace platform {

SdlAudio::SdlAudio(bool enabled, bool fm) {
  if (!enabled) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  // About 12 ms a buffer: short enough that a click follows its button press at once.
  want.samples = 512;
  want.callback = &SdlAudio::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return;  // no device: sound stays off
  synth_ = std::make_unique<SoundSynth>(have.freq, fm);
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Fill(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->synth_->Render(reinterpret_cast<int16_t*>(stream), bytes / 2);
}

void SdlAudio::Tone(int frequencyHz, int durationMs) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->QueueTone(frequencyHz, durationMs);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::FmWrite(uint8_t reg, uint8_t value) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->QueueFmWrite(reg, value);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace platform
