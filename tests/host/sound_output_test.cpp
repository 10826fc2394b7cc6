#include "host/sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/app_state.h"
#include "platform/wave_out.h"

namespace {

class SoundOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    WaveOutHoldBuffers(true);
  }
  void TearDown() override {
    SoundClose();
    WaveOutHoldBuffers(false);
    settings = Settings{};
  }

  // One frame of samples, every one `value`, as a producer writes it.
  void Produce(int16_t value) {
    std::fill_n(SoundBuffer, soundBlockLength, value);
    pendingSamples = soundBlockLength;
  }
  int16_t RingSample(int ring, int offset = 0) { return SoundBuffer[(ring + 1) * soundBlockLength + offset]; }
};

TEST_F(SoundOutputTest, BlockLengthAndBufferSize) {
  struct Case {
    int channels;
    int32_t length;
  } cases[] = {{1, 744}, {2, 1484}};
  for (const Case& c : cases) {
    EXPECT_EQ(SoundBlockLength(44100, 60, c.channels), c.length);
    SoundOpen(44100, 60, c.channels);
    ASSERT_NE(SoundBuffer, nullptr);
    EXPECT_EQ(soundBlockLength, c.length);
    EXPECT_EQ(pendingSamples, 0);
    EXPECT_EQ(nextHeader, 0);
    // The whole 17-block buffer is there and silent (ASan checks the
    // bounds); 12648 and 25228 samples.
    int32_t total = 17 * c.length;
    EXPECT_EQ(total, c.channels == 1 ? 12648 : 25228);
    for (int32_t i = 0; i < total; i++) ASSERT_EQ(SoundBuffer[i], 0) << i;
    SoundClose();
    EXPECT_EQ(SoundBuffer, nullptr);
  }
}

// The held "device" finishes buffers out of turn, so that ring buffers 0
// and 1 stay busy while the queue stays short.
TEST_F(SoundOutputTest, RingIsFilledInOrderAndABusyRingKeepsThenDropsTheBlock) {
  SoundOpen(44100, 60, 1);
  for (int frame = 0; frame < 16; frame++) {
    Produce(static_cast<int16_t>(-1000 * (frame + 1)));
    SoundHandOff(false);
    EXPECT_EQ(pendingSamples, 0) << frame;
    EXPECT_EQ(nextHeader, (frame + 1) & 15);
    EXPECT_EQ(RingSample(frame), -1000 * (frame + 1));
    EXPECT_EQ(RingSample(frame, soundBlockLength - 1), -1000 * (frame + 1));
    if (frame >= 2) {
      ASSERT_TRUE(WaveOutFinishQueued(2));
    }
  }

  // Ring buffer 0 still playing: the first hand-off keeps the block...
  Produce(17);
  SoundHandOff(false);
  EXPECT_EQ(pendingSamples, soundBlockLength);
  EXPECT_EQ(RingSample(0), -1000);
  // ...and a buffer that finished during the frame wait takes it.
  ASSERT_TRUE(WaveOutFinishQueued(0));
  SoundHandOff(true);
  EXPECT_EQ(pendingSamples, 0);
  EXPECT_EQ(RingSample(0), 17);
  EXPECT_EQ(nextHeader, 1);

  // Ring buffer 1 still busy at the second hand-off: the block is dropped.
  uint32_t dropped = soundDroppedBlocks;
  Produce(18);
  SoundHandOff(false);
  EXPECT_EQ(pendingSamples, soundBlockLength);
  SoundHandOff(true);
  EXPECT_EQ(pendingSamples, 0);
  EXPECT_EQ(nextHeader, 1);
  EXPECT_EQ(RingSample(1), -2000);
  EXPECT_EQ(soundDroppedBlocks, dropped + 1);

  // A later buffer that is free (2) is not used out of turn.
  Produce(19);
  SoundHandOff(false);
  SoundHandOff(true);
  EXPECT_EQ(nextHeader, 1);
  EXPECT_EQ(RingSample(2), -3000);
  EXPECT_EQ(RingSample(1), -2000);
  EXPECT_EQ(soundDroppedBlocks, dropped + 2);
}

// However free the ring, no more than 60 ms of sound is queued ahead of the
// player: a block that would go past it waits for the second hand-off, then
// is dropped (as when throttle is off and frames come faster than the device
// plays them).
TEST_F(SoundOutputTest, TheQueueHoldsAtMostSixtyMilliseconds) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    SoundOpen(44100, 60, channels);
    EXPECT_EQ(soundBlockSamples, channels == 1 ? 744 : 742);
    EXPECT_EQ(soundQueueLimit, 2646);
    for (int frame = 0; frame < 3; frame++) {
      Produce(1);
      SoundHandOff(true);
      ASSERT_EQ(pendingSamples, 0) << frame;
    }
    EXPECT_EQ(SoundQueuedSamples(), 3 * soundBlockSamples);
    uint32_t dropped = soundDroppedBlocks;
    Produce(2);
    SoundHandOff(false);
    EXPECT_EQ(pendingSamples, soundBlockLength) << "a fourth block would be more than 60 ms";
    SoundHandOff(true);
    EXPECT_EQ(soundDroppedBlocks, dropped + 1);
    EXPECT_EQ(nextHeader, 3);
    ASSERT_TRUE(WaveOutFinishQueued(0));
    Produce(3);
    SoundHandOff(false);
    EXPECT_EQ(pendingSamples, 0);
    EXPECT_EQ(RingSample(3), 3);
    SoundClose();
    EXPECT_EQ(SoundQueuedSamples(), -1);
  }
}

// With throttle off (fast-forward) frames come faster than the device plays:
// the queue keeps no more than a throttled frame leaves behind it.
TEST_F(SoundOutputTest, UnthrottledFramesQueueNoMoreThanThrottledOnes) {
  settings.throttle = 0;
  SoundOpen(44100, 60, 1);
  int32_t most = soundQueueTarget + soundBlockSamples;
  ASSERT_LT(most, 3 * soundBlockSamples);
  for (int frame = 0; frame < 2; frame++) {
    Produce(1);
    SoundHandOff(true);
    ASSERT_EQ(pendingSamples, 0) << frame;
  }
  uint32_t dropped = soundDroppedBlocks;
  Produce(2);
  SoundHandOff(false);
  SoundHandOff(true);
  EXPECT_EQ(soundDroppedBlocks, dropped + 1);
  EXPECT_LE(SoundQueuedSamples(), most);
  settings.throttle = 1;
  Produce(3);
  SoundHandOff(false);
  EXPECT_EQ(pendingSamples, 0) << "throttled, the 60 ms limit holds again";
}

TEST_F(SoundOutputTest, NothingPendingWritesNothing) {
  SoundOpen(44100, 60, 2);
  SoundHandOff(false);
  SoundHandOff(true);
  EXPECT_EQ(nextHeader, 0);
  EXPECT_FALSE(WaveOutFinishQueued(0));
}

TEST_F(SoundOutputTest, SoundOffAllocatesButNeverWrites) {
  settings.useSound = 0;
  SoundOpen(44100, 60, 1);
  ASSERT_NE(SoundBuffer, nullptr);
  Produce(7);
  SoundHandOff(false);
  EXPECT_EQ(pendingSamples, 0);
  EXPECT_EQ(nextHeader, 0);
  EXPECT_FALSE(WaveOutFinishQueued(0));
  EXPECT_EQ(RingSample(0), 0);
  EXPECT_EQ(SoundQueuedSamples(), -1) << "the pacing keeps time by the clock";
}

TEST_F(SoundOutputTest, ClosedOutputClearsPendingAndReopenStartsWithAnEmptyRing) {
  pendingSamples = 100;
  SoundHandOff(true);
  EXPECT_EQ(pendingSamples, 0);

  SoundOpen(44100, 60, 1);
  for (int frame = 0; frame < 3; frame++) {
    Produce(1);
    SoundHandOff(false);
  }
  SoundClose();  // pause: the device returns every queued buffer
  EXPECT_FALSE(WaveOutFinishQueued(0));
  SoundOpen(44100, 60, 1);
  EXPECT_EQ(nextHeader, 0);
  EXPECT_EQ(SoundQueuedSamples(), 0);
  for (int frame = 0; frame < 16; frame++) {
    Produce(2);
    SoundHandOff(true);
    ASSERT_EQ(pendingSamples, 0);
    ASSERT_TRUE(WaveOutFinishQueued(0));
  }
  EXPECT_EQ(nextHeader, 0);
}

// Switching sound off while open must still close the device it opened.
TEST_F(SoundOutputTest, CloseUndoesWhatOpenDidEvenIfTheSettingChanged) {
  SoundOpen(44100, 60, 1);
  Produce(3);
  SoundHandOff(false);
  settings.useSound = 0;
  SoundClose();
  EXPECT_FALSE(WaveOutFinishQueued(0)) << "the buffer is still queued on a freed block";
}

}  // namespace

namespace {

// The player's volume scales the swing around silence (0) of the samples
// handed to the device; the machine's own block stays as it made it.
TEST_F(SoundOutputTest, VolumeScalesTheSwingAroundSilence) {
  const struct {
    uint32_t percent;
    int16_t made;
    int16_t handed;
  } cases[] = {
      {100, 25600, 25600}, {100, -32768, -32768}, {50, 25600, 12800}, {50, -25600, -12800},
      {25, -32768, -8192}, {0, 32767, 0},         {0, -32768, 0},
  };
  SoundOpen(44100, 60, 1);
  for (int i = 0; i < static_cast<int>(std::size(cases)); i++) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.percent);
    settings.volume = c.percent;
    Produce(c.made);
    SoundHandOff(false);
    EXPECT_EQ(RingSample(i), c.handed);
    EXPECT_EQ(RingSample(i, soundBlockLength - 1), c.handed);
    EXPECT_EQ(SoundBuffer[0], c.made);
    ASSERT_TRUE(WaveOutFinishQueued(0));  // played: the queue stays short
  }
}

}  // namespace
