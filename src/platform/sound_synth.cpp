#include "platform/sound_synth.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

constexpr double kTimerClock = 1193182.0;
// The emulator (an OPL3 in its OPL2-compatible mode) writes left and right samples.
constexpr int kFmChannels = 2;
// Output at or below this level counts as silence.
constexpr int kQuietLevel = 8;

// What the chip holds when the program starts. The file manager writes only channel 0's
// frequency, key and connection and its modulator's attack and decay; the rest of the voice is
// whatever the card was left with. A chip fresh from reset has release rate 0 and would hold a
// note for ever after its key-off, so this card comes up with a short bell on channel 0, as a
// sound driver would have left it.
constexpr std::pair<uint8_t, uint8_t> kPowerUpVoice[] = {
    {0x20, 0x01},  // modulator: frequency multiple 1, non-sustaining envelope
    {0x40, 0x04},  // modulator: output level -3 dB
    {0x60, 0xF0},  // modulator: attack 15, decay 0
    {0x80, 0x06},  // modulator: sustain level 0, release rate 6 (fades in about half a second)
    {0x23, 0x01},  // carrier: frequency multiple 1
    {0x43, 0x3F},  // carrier: output level -47 dB, next to nothing
    {0x63, 0xF0},  // carrier: attack 15, decay 0
    {0x83, 0x0F},  // carrier: fastest release
};

int16_t Clip(int32_t v) {
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace

SoundSynth::SoundSynth(int sampleRate, bool fm) : rate_(sampleRate) {
  if (!fm) return;
  fm_ = std::make_unique<CNemuopl>(sampleRate);
  fm_->init();
  for (const auto& [reg, value] : kPowerUpVoice) fm_->write(reg, value);
  fmQuietSamples_ = sampleRate;  // no key is on yet
}

SoundSynth::~SoundSynth() = default;

double SoundSynth::SpeakerFrequency(int frequencyHz) {
  // Below 19 Hz the divisor does not fit the timer's 16 bits; above 20 kHz nobody hears it.
  if (frequencyHz < 19 || frequencyHz > 20000) return 0;
  const int divisor = static_cast<int>(kTimerClock / frequencyHz);
  return kTimerClock / divisor;
}

bool SoundSynth::QueueSound(std::span<const SpeakerTone> tones) {
  if (!tones_.empty()) return false;
  for (const SpeakerTone& tone : tones) QueueTone(tone.frequencyHz, tone.durationMs);
  return true;
}

bool SoundSynth::QueueFmSound(std::span<const FmRegisterWrite> writes) {
  if (!fm_ || !fmWrites_.empty() || fmSoundLeft_ > 0) return false;
  for (const auto& [reg, value] : writes) QueueFmWrite(reg, value);
  fmSoundLeft_ = static_cast<int64_t>(writes.size()) * kSamplesPerFmWrite +
                 static_cast<int64_t>(kFmSoundMs) * rate_ / 1000;
  return true;
}

void SoundSynth::QueueTone(int frequencyHz, int durationMs) {
  if (durationMs <= 0 || tones_.size() >= kMaxQueuedTones) return;
  tones_.push_back(
      {SpeakerFrequency(frequencyHz), static_cast<int64_t>(durationMs) * rate_ / 1000});
}

void SoundSynth::QueueFmWrite(uint8_t reg, uint8_t value) {
  if (fm_) fmWrites_.emplace_back(reg, value);
}

bool SoundSynth::Idle() const {
  return tones_.empty() && fmWrites_.empty() && (!fm_ || fmQuietSamples_ >= rate_);
}

void SoundSynth::Render(int16_t* out, int count) {
  int done = 0;
  while (done < count) {
    if (!fmWrites_.empty() && untilNextWrite_ == 0) {
      fm_->write(fmWrites_.front().first, fmWrites_.front().second);
      fmWrites_.pop_front();
      untilNextWrite_ = kSamplesPerFmWrite;
      fmQuietSamples_ = 0;
    }
    int chunk = count - done;
    if (!fmWrites_.empty()) chunk = std::min(chunk, untilNextWrite_);
    mix_.assign(static_cast<size_t>(chunk), 0);
    RenderSpeaker(mix_.data(), chunk);
    RenderFm(mix_.data(), chunk);
    for (int i = 0; i < chunk; ++i) out[done + i] = Clip(mix_[i]);
    untilNextWrite_ = std::max(0, untilNextWrite_ - chunk);
    fmSoundLeft_ = std::max<int64_t>(0, fmSoundLeft_ - chunk);
    done += chunk;
  }
}

void SoundSynth::RenderSpeaker(int32_t* mix, int count) {
  int i = 0;
  while (i < count && !tones_.empty()) {
    Tone& tone = tones_.front();
    const int n = static_cast<int>(std::min<int64_t>(count - i, tone.samplesLeft));
    if (tone.frequency > 0) {
      const double step = tone.frequency / rate_;
      for (int k = 0; k < n; ++k) {
        mix[i + k] += phase_ < 0.5 ? kSpeakerLevel : -kSpeakerLevel;
        phase_ += step;
        if (phase_ >= 1) phase_ -= 1;
      }
    }
    i += n;
    tone.samplesLeft -= n;
    if (tone.samplesLeft <= 0) tones_.pop_front();
  }
  if (tones_.empty()) phase_ = 0;  // the next tone starts on a fresh period
}

void SoundSynth::RenderFm(int32_t* mix, int count) {
  // Once the chip has been silent for a second without new writes its envelopes have
  // settled: computing more silence would only cost time.
  if (!fm_ || (fmWrites_.empty() && fmQuietSamples_ >= rate_)) return;
  fmBuffer_.resize(static_cast<size_t>(count) * kFmChannels);
  fm_->update(fmBuffer_.data(), count);
  bool quiet = true;
  for (int i = 0; i < count; ++i) {
    const int32_t s = (fmBuffer_[2 * i] + fmBuffer_[2 * i + 1]) / 2;
    mix[i] += s;
    if (std::abs(s) > kQuietLevel) quiet = false;
  }
  fmQuietSamples_ = quiet ? fmQuietSamples_ + count : 0;
}

}  // namespace platform
