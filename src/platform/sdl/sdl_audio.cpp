#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/sound_synth.h"

namespace platform {
namespace {

// The sound library prints its complaints (no card, no default device) straight to standard
// error unless given a handler of its own; this one drops them.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// Loads the sound library before SDL does (SDL then shares the loaded one) and silences it.
void* QuietAlsa() {
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return nullptr;
  if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(lib, "snd_lib_error_set_handler")))
    set(&DropAlsaMessage);
  return lib;
}

void RestoreAlsa(void* lib) {
  if (!lib) return;
  if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(lib, "snd_lib_error_set_handler")))
    set(nullptr);
  dlclose(lib);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

std::vector<std::string> AudioDriversToTry(const std::vector<std::string>& compiled,
                                           SoundServers servers) {
  std::vector<std::string> drivers;
  for (const std::string& name : compiled) {
    if (name == "dummy" || name == "disk") continue;
    if (name == "pulseaudio" && !servers.pulse) continue;
    if (name == "sndio" && !servers.sndio) continue;
    drivers.push_back(name);
  }
  return drivers;
}

SoundServers ReachableSoundServers() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  SoundServers servers;
  std::vector<std::string> dirs;
  if (set("XDG_RUNTIME_DIR")) dirs.push_back(std::getenv("XDG_RUNTIME_DIR"));
  dirs.push_back("/run/user/" + std::to_string(getuid()));
  dirs.push_back("/run");  // a system-wide server
  servers.pulse = set("PULSE_SERVER") || std::any_of(dirs.begin(), dirs.end(), [](auto& dir) {
                    return Exists(dir + "/pulse/native");
                  });
  servers.sndio = set("AUDIODEVICE") || Exists("/tmp/sndio");
  return servers;
}

SdlAudio::SdlAudio(bool enabled, bool fm) {
  if (!enabled) return;
  quietAlsa_ = QuietAlsa();
  // A driver the user names is taken as it is; otherwise each in turn until a device opens.
  if (const char* asked = std::getenv("SDL_AUDIODRIVER"); asked && *asked) {
    initialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (initialised_ && !OpenDevice(fm)) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      initialised_ = false;
    }
    return;
  }
  std::vector<std::string> compiled;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) compiled.emplace_back(SDL_GetAudioDriver(i));
  for (const std::string& name : AudioDriversToTry(compiled, ReachableSoundServers())) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) continue;
    if (OpenDevice(fm)) {
      initialised_ = true;
      return;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudio::OpenDevice(bool fm) {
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
  if (device_ == 0) return false;
  synth_ = std::make_unique<SoundSynth>(have.freq, fm);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  RestoreAlsa(quietAlsa_);
}

void SdlAudio::Fill(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->synth_->Render(reinterpret_cast<int16_t*>(stream), bytes / 2);
}

void SdlAudio::SpeakerSound(std::span<const SpeakerTone> tones) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->QueueSound(tones);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::FmSound(std::span<const FmRegisterWrite> writes) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->QueueFmSound(writes);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace platform
