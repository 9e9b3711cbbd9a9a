/*
 * Checks which device a tail string selects, what a sound number sends to the speaker or the FM
 * chip, and how ticks become milliseconds. The fixture ties a Ui to a machine on the headless back
 * end, whose journal records tones, register writes and sound numbers. The playing tests clear the
 * journal, play one sound, then compare the records and the clock.
 */
#include "ui/sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace ui {
namespace {

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

class SoundTest : public ::testing::Test {
 protected:
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  Ui ui{machine};

  std::vector<std::pair<int, int>> Tones() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& t : machine.journal.tones) out.emplace_back(t.frequencyHz, t.durationMs);
    return out;
  }
};

TEST(SoundDevice, OnlyATailOfExactlyAChoosesFm) {
  // Leading spaces are skipped and either case is accepted, but a tab is not skipped, and anything
  // after the letter, even a space, means the speaker.
  const struct {
    const char* tail;
    SoundDevice device;
  } cases[] = {
      {"A", SoundDevice::kFm},       {" a", SoundDevice::kFm},      {"   A", SoundDevice::kFm},
      {"A ", SoundDevice::kSpeaker}, {"AB", SoundDevice::kSpeaker}, {"", SoundDevice::kSpeaker},
      {"  ", SoundDevice::kSpeaker}, {"B", SoundDevice::kSpeaker},  {"\tA", SoundDevice::kSpeaker},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SoundDeviceForTail(c.tail), c.device) << "tail \"" << c.tail << "\"";
}

TEST_F(SoundTest, SpeakerGetsTheToneListsWithoutWaitingForThem) {
  // Durations are clock ticks of 18.2 Hz in milliseconds.
  const struct {
    int n;
    std::vector<std::pair<int, int>> tones;
  } cases[] = {
      {1, {{777, 4}, {1238, 2}, {1438, 2}}},
      {2, {{100, 44}, {110, 44}, {338, 12}}},
      {3, {{777, 4}, {1038, 2}, {1238, 2}, {1438, 2}, {1838, 1}}},
      {5, {}},
      {0, {}},
  };
  // Sounds 5 and 0 send no tones yet are still journalled by number. The clock must stand still:
  // waiting out sound 1 would add 4 + 2 + 2 = 8 ms.
  for (const auto& c : cases) {
    machine.journal.Clear();
    const uint64_t start = machine.NowMs();
    PlaySound(ui, c.n);
    EXPECT_EQ(Tones(), c.tones) << "sound " << c.n;
    EXPECT_EQ(machine.NowMs(), start) << "sound " << c.n;
    EXPECT_EQ(machine.journal.sounds, std::vector<int>{c.n});
    EXPECT_TRUE(machine.journal.fmWrites.empty());
  }
}

TEST_F(SoundTest, FmWritesTheExactRegisterSequence) {
  // Bit 20h of register B0h is key-on, so 35h starts the note and the closing zero releases it.
  const Writes single = {{0xB0, 0x00}, {0x60, 0xF0}, {0xC0, 0x01},
                         {0xA0, 0x84}, {0xB0, 0x35}, {0xB0, 0x00}};
  // The second chime tone's block 12 runs into the key-on bit: B0h gets 36h.
  const Writes chime = {{0xB0, 0x00}, {0x60, 0xF0}, {0xC0, 0x01}, {0xA0, 0x7D}, {0xB0, 0x34},
                        {0x60, 0xF0}, {0xC0, 0x01}, {0xA0, 0x89}, {0xB0, 0x36}, {0xB0, 0x00}};
  ui.soundDevice = SoundDevice::kFm;
  const struct {
    int n;
    const Writes& writes;
  } cases[] = {{1, single}, {2, single}, {3, chime}, {5, single}};
  for (const auto& c : cases) {
    machine.journal.Clear();
    const uint64_t start = machine.NowMs();
    PlaySound(ui, c.n);
    EXPECT_EQ(machine.NowMs(), start) << "sound " << c.n;
    EXPECT_EQ(machine.journal.fmWrites, c.writes) << "sound " << c.n;
    EXPECT_TRUE(machine.journal.tones.empty());
    EXPECT_EQ(machine.journal.sounds, std::vector<int>{c.n});
  }
}

TEST(Ticks, ShortDurationsStayAudible) {
  // 0.795 / 18.2 s is 43.68 ms and comes out as 44; 0.001 ticks is about 0.055 ms and comes out as
  // 1, not 0.
  EXPECT_EQ(TicksToMs(18.2), 1000);
  EXPECT_EQ(TicksToMs(0.001), 1);
  EXPECT_EQ(TicksToMs(0.795), 44);
}

}  // namespace
}  // namespace ui
