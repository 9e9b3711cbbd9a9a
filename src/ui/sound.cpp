#include "ui/sound.h"

#include <cmath>
#include <vector>

namespace ui {
namespace {

constexpr ToneStep kClickTones[] = {{777, 0.07}, {1238, 0.03}, {1438, 0.03}};
constexpr ToneStep kBuzzTones[] = {{100, 0.795}, {110, 0.795}, {338, 0.213}};
constexpr ToneStep kChimeTones[] = {
    {777, 0.07}, {1038, 0.03}, {1238, 0.03}, {1438, 0.03}, {1838, 0.02}};

constexpr double kTicksPerSecond = 18.2;
constexpr platform::FmRegisterWrite kFmKeyOff{0xB0, 0x00};

// The sound plays while the program goes on: nothing waits for its tones.
void PlaySpeaker(Ui& ui, int n) {
  std::vector<platform::SpeakerTone> tones;
  for (const ToneStep& step : SpeakerTones(n))
    tones.push_back({step.frequencyHz, TicksToMs(step.ticks)});
  ui.machine.SpeakerSound(tones);
}

// The chip's settling pauses after each key-off are the synthesizer's spacing of the writes.
void PlayFm(Ui& ui, int n) {
  std::vector<platform::FmRegisterWrite> writes{kFmKeyOff};
  if (n == kChimeSound) {
    AppendFmTone(writes, 877.8, 5);
    AppendFmTone(writes, 1277.5, 12);
  } else {
    AppendFmTone(writes, 1077.9, 4);
  }
  writes.push_back(kFmKeyOff);
  ui.machine.FmSound(writes);
}

}  // namespace

SoundDevice SoundDeviceForTail(std::string_view tail) {
  const size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return SoundDevice::kSpeaker;
  const std::string_view rest = tail.substr(start);
  return rest == "A" || rest == "a" ? SoundDevice::kFm : SoundDevice::kSpeaker;
}

std::span<const ToneStep> SpeakerTones(int n) {
  switch (n) {
    case kClickSound:
      return kClickTones;
    case kBuzzSound:
      return kBuzzTones;
    case kChimeSound:
      return kChimeTones;
    default:
      return {};
  }
}

int TicksToMs(double ticks) {
  const int ms = static_cast<int>(std::lround(ticks * 1000.0 / kTicksPerSecond));
  return ms < 1 ? 1 : ms;
}

void PlaySound(Ui& ui, int n) {
  ui.machine.journal.sounds.push_back(n);
  if (ui.soundDevice == SoundDevice::kFm)
    PlayFm(ui, n);
  else
    PlaySpeaker(ui, n);
}

void AppendFmTone(std::vector<platform::FmRegisterWrite>& writes, double frequency, int block) {
  const int fnum = static_cast<int>(frequency * 1.31);
  writes.emplace_back(0x60, 0xF0);
  writes.emplace_back(0xC0, 0x01);
  writes.emplace_back(0xA0, static_cast<uint8_t>(fnum & 0xFF));
  // An F-number above 1023 or a block above 7 runs into the neighbouring bits, as on the card.
  writes.emplace_back(0xB0, static_cast<uint8_t>(((fnum & 0xFF00) / 256) | (block * 4) | 0x20));
}

}  // namespace ui
