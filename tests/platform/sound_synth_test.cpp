#include "platform/sound_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 48000;

std::vector<int16_t> Render(SoundSynth& synth, int samples) {
  std::vector<int16_t> out(static_cast<size_t>(samples), 12345);
  synth.Render(out.data(), samples);
  return out;
}

// Sign changes in [from, to): twice the number of periods of a tone.
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

bool AllZero(const std::vector<int16_t>& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (s[i] != 0) return false;
  return true;
}

TEST(Speaker, PlaysTheTimersFrequencies) {
  EXPECT_NEAR(SoundSynth::SpeakerFrequency(777), 1193182.0 / 1535, 1e-9);
  EXPECT_NEAR(SoundSynth::SpeakerFrequency(1438), 1193182.0 / 829, 1e-9);
  EXPECT_GT(SoundSynth::SpeakerFrequency(19), 0);
  EXPECT_EQ(SoundSynth::SpeakerFrequency(18), 0);  // beyond the 16-bit divisor: silence
  EXPECT_EQ(SoundSynth::SpeakerFrequency(0), 0);
}

TEST(Speaker, TonesPlayInOrderForTheirDurations) {
  SoundSynth synth(kRate, false);
  synth.QueueTone(500, 100);   // 4800 samples, 50 periods
  synth.QueueTone(0, 50);      // a rest: 2400 samples
  synth.QueueTone(2000, 100);  // 4800 samples, 200 periods
  EXPECT_FALSE(synth.Idle());
  // Rendered in uneven pieces, as an audio device asks for them.
  std::vector<int16_t> s;
  for (int piece : {1000, 7, 4096, 5000, 2897}) {
    const auto part = Render(synth, piece);
    s.insert(s.end(), part.begin(), part.end());
  }
  ASSERT_EQ(s.size(), 13000u);
  for (size_t i = 0; i < 4800; ++i) ASSERT_EQ(std::abs(s[i]), SoundSynth::kSpeakerLevel) << i;
  EXPECT_NEAR(Crossings(s, 0, 4800), 100, 1);
  EXPECT_TRUE(AllZero(s, 4800, 7200));
  EXPECT_NEAR(Crossings(s, 7200, 12000), 400, 1);
  EXPECT_TRUE(AllZero(s, 12000, 13000));
  EXPECT_TRUE(synth.Idle());
}

TEST(Speaker, ShortTonesOfTheClickSoundAreNotLost) {
  SoundSynth synth(kRate, false);
  for (auto [hz, ms] : {std::pair{777, 4}, {1238, 2}, {1438, 2}}) synth.QueueTone(hz, ms);
  const auto s = Render(synth, 600);
  EXPECT_NE(s[0], 0);
  EXPECT_NE(s[383], 0);  // 8 ms of sound
  EXPECT_TRUE(AllZero(s, 384, 600));
}

TEST(Speaker, ASoundThatComesWhileAnotherPlaysIsDropped) {
  SoundSynth synth(kRate, false);
  const SpeakerTone buzz[] = {{100, 44}, {110, 44}, {338, 12}};  // 4800 samples
  const SpeakerTone click[] = {{777, 4}, {1238, 2}, {1438, 2}};
  EXPECT_TRUE(synth.QueueSound(buzz));
  // A long run sounds after every file: the later sounds do not pile up behind the first.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(synth.QueueSound(click));
  Render(synth, 4799);
  EXPECT_FALSE(synth.QueueSound(click));  // the buzz's last sample is still to come
  Render(synth, 1);
  EXPECT_TRUE(synth.Idle());
  // Once it has played, the next sound plays whole.
  EXPECT_TRUE(synth.QueueSound(click));
  const auto s = Render(synth, 600);
  EXPECT_NE(s[383], 0);
  EXPECT_TRUE(AllZero(s, 384, 600));
}

// The register writes of the program's single FM tone and of its two-tone chime.
const std::vector<std::pair<uint8_t, uint8_t>> kSingleTone = {
    {0xB0, 0x00}, {0x60, 0xF0}, {0xC0, 0x01}, {0xA0, 0x84}, {0xB0, 0x35}, {0xB0, 0x00}};
const std::vector<std::pair<uint8_t, uint8_t>> kChime = {
    {0xB0, 0x00}, {0x60, 0xF0}, {0xC0, 0x01}, {0xA0, 0x7D}, {0xB0, 0x34},
    {0x60, 0xF0}, {0xC0, 0x01}, {0xA0, 0x89}, {0xB0, 0x36}, {0xB0, 0x00}};

TEST(FmChip, TheProgramsWritesSoundAndFadeAfterTheKeyOff) {
  for (const auto* writes : {&kSingleTone, &kChime}) {
    SoundSynth synth(kRate, true);
    ASSERT_TRUE(synth.HasFm());
    EXPECT_TRUE(AllZero(Render(synth, 1000), 0, 1000));  // nothing before a key-on
    // All writes arrive at once, as they do from the program; the key-on must still sound.
    for (auto [reg, value] : *writes) synth.QueueFmWrite(reg, value);
    const auto s = Render(synth, 2 * kRate);
    EXPECT_GT(Rms(s, 0, kRate / 20), 500) << writes->size();
    EXPECT_LT(Rms(s, 3 * kRate / 2, 2 * kRate), 20) << writes->size();
    // The chip went quiet: it is no longer computed.
    Render(synth, kRate);
    EXPECT_TRUE(synth.Idle());
  }
}

TEST(FmChip, AHeldKeySoundsAtThePitchOfItsRegisters) {
  // A0h = 84h, B0h = 35h: F-number 184h in block 5, 388 x 49716 / 2^15 = 589 Hz. (The
  // program's key-off right after it writes B0h = 0, which also drops the pitch to block 0.)
  SoundSynth synth(kRate, true);
  for (size_t i = 0; i + 1 < kSingleTone.size(); ++i)
    synth.QueueFmWrite(kSingleTone[i].first, kSingleTone[i].second);
  Render(synth, 100);
  const auto s = Render(synth, kRate / 10);
  EXPECT_NEAR(Crossings(s, 0, s.size()), 2 * 58.9, 4);
}

TEST(FmChip, WithoutTheChipWritesAreIgnored) {
  SoundSynth synth(kRate, false);
  EXPECT_FALSE(synth.HasFm());
  for (auto [reg, value] : kSingleTone) synth.QueueFmWrite(reg, value);
  EXPECT_TRUE(synth.Idle());
  EXPECT_TRUE(AllZero(Render(synth, 2000), 0, 2000));
}

TEST(FmChip, ASoundThatComesWhileAnotherPlaysIsDropped) {
  SoundSynth synth(kRate, true);
  EXPECT_TRUE(synth.QueueFmSound(kChime));
  EXPECT_FALSE(synth.QueueFmSound(kSingleTone));
  // The chime's writes and its short hold: then the next sound is taken.
  const int held = static_cast<int>(kChime.size()) * SoundSynth::kSamplesPerFmWrite +
                   SoundSynth::kFmSoundMs * kRate / 1000;
  Render(synth, held - 1);
  EXPECT_FALSE(synth.QueueFmSound(kSingleTone));
  Render(synth, 1);
  EXPECT_TRUE(synth.QueueFmSound(kSingleTone));
  // Without the chip nothing is taken.
  SoundSynth speakerOnly(kRate, false);
  EXPECT_FALSE(speakerOnly.QueueFmSound(kSingleTone));
}

TEST(FmChip, MixesWithTheSpeaker) {
  SoundSynth synth(kRate, true);
  synth.QueueTone(1000, 10);
  for (auto [reg, value] : kSingleTone) synth.QueueFmWrite(reg, value);
  const auto s = Render(synth, 480);
  int offLevel = 0;
  for (int16_t v : s) offLevel += std::abs(v) != SoundSynth::kSpeakerLevel;
  EXPECT_GT(offLevel, 400);  // the FM tone moves the square wave's levels
}

}  // namespace
}  // namespace platform
