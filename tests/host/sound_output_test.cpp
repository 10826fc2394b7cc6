#include "host/sound_output.h"

#include <gtest/gtest.h>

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

  // One frame of samples, every byte `value`, as a producer writes it.
  void Produce(uint8_t value) {
    std::memset(SoundBuffer, value, static_cast<size_t>(soundBlockLength));
    pendingBytes = soundBlockLength;
  }
  uint8_t RingByte(int ring, int offset = 0) { return SoundBuffer[(ring + 1) * soundBlockLength + offset]; }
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
    EXPECT_EQ(pendingBytes, 0);
    EXPECT_EQ(nextHeader, 0);
    // The whole 17-block buffer is there and zero-filled (ASan checks the
    // bounds); 12648 and 25228 bytes.
    int32_t total = 17 * c.length;
    EXPECT_EQ(total, c.channels == 1 ? 12648 : 25228);
    for (int32_t i = 0; i < total; i++) ASSERT_EQ(SoundBuffer[i], 0) << i;
    SoundClose();
    EXPECT_EQ(SoundBuffer, nullptr);
  }
}

TEST_F(SoundOutputTest, RingIsFilledInOrderAndABusyRingKeepsThenDropsTheBlock) {
  SoundOpen(44100, 60, 1);
  for (int frame = 0; frame < 16; frame++) {
    Produce(static_cast<uint8_t>(frame + 1));
    SoundHandOff(false);
    EXPECT_EQ(pendingBytes, 0) << frame;
    EXPECT_EQ(nextHeader, (frame + 1) & 15);
    EXPECT_EQ(RingByte(frame), frame + 1);
    EXPECT_EQ(RingByte(frame, soundBlockLength - 1), frame + 1);
  }

  // All 16 still playing: the first hand-off keeps the block...
  Produce(17);
  SoundHandOff(false);
  EXPECT_EQ(pendingBytes, soundBlockLength);
  EXPECT_EQ(RingByte(0), 1);
  // ...and a buffer that finished during the frame wait takes it.
  ASSERT_TRUE(WaveOutFinishQueued(0));
  SoundHandOff(true);
  EXPECT_EQ(pendingBytes, 0);
  EXPECT_EQ(RingByte(0), 17);
  EXPECT_EQ(nextHeader, 1);

  // Still all busy at the second hand-off: the block is dropped.
  Produce(18);
  SoundHandOff(false);
  EXPECT_EQ(pendingBytes, soundBlockLength);
  SoundHandOff(true);
  EXPECT_EQ(pendingBytes, 0);
  EXPECT_EQ(nextHeader, 1);
  EXPECT_EQ(RingByte(1), 2);

  // A later buffer that is free is not used out of turn.
  ASSERT_TRUE(WaveOutFinishQueued(4));  // ring buffer 5
  Produce(19);
  SoundHandOff(false);
  SoundHandOff(true);
  EXPECT_EQ(nextHeader, 1);
  EXPECT_EQ(RingByte(5), 6);
  EXPECT_EQ(RingByte(1), 2);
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
  EXPECT_EQ(pendingBytes, 0);
  EXPECT_EQ(nextHeader, 0);
  EXPECT_FALSE(WaveOutFinishQueued(0));
  EXPECT_EQ(RingByte(0), 0);
}

TEST_F(SoundOutputTest, ClosedOutputClearsPendingAndReopenStartsWithAnEmptyRing) {
  pendingBytes = 100;
  SoundHandOff(true);
  EXPECT_EQ(pendingBytes, 0);

  SoundOpen(44100, 60, 1);
  for (int frame = 0; frame < 3; frame++) {
    Produce(1);
    SoundHandOff(false);
  }
  SoundClose();  // pause: the device returns every queued buffer
  EXPECT_FALSE(WaveOutFinishQueued(0));
  SoundOpen(44100, 60, 1);
  EXPECT_EQ(nextHeader, 0);
  for (int frame = 0; frame < 16; frame++) {
    Produce(2);
    SoundHandOff(true);
    ASSERT_EQ(pendingBytes, 0);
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
