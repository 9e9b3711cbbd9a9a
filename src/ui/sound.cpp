#include "ui/sound.h"

#include <cmath>

namespace ui {
namespace {

constexpr ToneStep kClickTones[] = {{777, 0.07}, {1238, 0.03}, {1438, 0.03}};
constexpr ToneStep kBuzzTones[] = {{100, 0.795}, {110, 0.795}, {338, 0.213}};
constexpr ToneStep kChimeTones[] = {
    {777, 0.07}, {1038, 0.03}, {1238, 0.03}, {1438, 0.03}, {1838, 0.02}};

constexpr double kTicksPerSecond = 18.2;
// The FM chip's key-off pause: 244 writes to the index port, well under a millisecond.
constexpr int kFmPauseMs = 1;

void PlaySpeaker(Ui& ui, int n) {
  for (const ToneStep& step : SpeakerTones(n))
    ui.machine.Tone(step.frequencyHz, TicksToMs(step.ticks));
}

void FmKeyOff(Ui& ui) {
  FmWrite(ui, 0xB0, 0x00);
  ui.machine.Pause(kFmPauseMs);
}

void PlayFm(Ui& ui, int n) {
  FmKeyOff(ui);
  if (n == kChimeSound) {
    FmTone(ui, 877.8, 5);
    FmTone(ui, 1277.5, 12);
  } else {
    FmTone(ui, 1077.9, 4);
  }
  FmKeyOff(ui);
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

void FmWrite(Ui& ui, uint8_t reg, uint8_t value) {
  ui.machine.FmWrite(reg, value);
}

void FmTone(Ui& ui, double frequency, int block) {
  const int fnum = static_cast<int>(frequency * 1.31);
  FmWrite(ui, 0x60, 0xF0);
  FmWrite(ui, 0xC0, 0x01);
  FmWrite(ui, 0xA0, static_cast<uint8_t>(fnum & 0xFF));
  // An F-number above 1023 or a block above 7 runs into the neighbouring bits, as on the card.
  FmWrite(ui, 0xB0, static_cast<uint8_t>(((fnum & 0xFF00) / 256) | (block * 4) | 0x20));
}

}  // namespace ui
