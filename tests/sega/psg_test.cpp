#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sega/psg.h"

namespace {

class PsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PsgSetup(&state, 3580000, 44100);
    log = new PsgWriteLog{};
    log->frameLength = 59736;
  }
  void TearDown() override { delete log; }

  void Write(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) PsgWriteRegister(&state, b);
  }
  std::vector<uint8_t> Frame(int length, uint8_t stereo, int channels) {
    std::vector<uint8_t> out(length, 0xAA);
    PsgRenderFrame(&state, out.data(), length, stereo, channels, log);
    return out;
  }
  // Every tone and the noise silent.
  void SilenceAll() { Write({0x9F, 0xBF, 0xDF, 0xFF}); }

  PsgState state;
  PsgWriteLog* log;
};

TEST_F(PsgTest, SetupAndTheStepRule) {
  EXPECT_EQ(state.stepNumerator, 82711);
  EXPECT_EQ(state.noiseShift, 1u);
  EXPECT_EQ(state.clock, 3580000u);

  Write({0x80, 0x0F});  // period 0x0F0 = 240
  EXPECT_EQ(state.toneStep[0], 344);
  Write({0x8F});        // low bits now 15, step not yet recomputed
  EXPECT_EQ(state.periodLow[0], 15);
  EXPECT_EQ(state.toneStep[0], 344);
  Write({0x0F});        // period 255
  EXPECT_EQ(state.toneStep[0], 324);

  Write({0xAE, 0x0F});  // tone 1, period 254: 437 Hz
  EXPECT_EQ(state.toneStep[1], 325);
  Write({0xC1, 0x00});  // tone 2, period 1: held high
  EXPECT_EQ(state.toneStep[2], 0);
  EXPECT_EQ(state.tonePhase[2], 0x4000u);
  // A data byte after a latch of an attenuation or the noise is ignored.
  Write({0x90, 0x3F});
  EXPECT_EQ(state.toneStep[0], 324);
  EXPECT_EQ(state.toneAmplitude[0], 63);
}

TEST_F(PsgTest, PeriodZeroHoldsTheAmplitudeAndAttenuationSilences) {
  SilenceAll();
  Write({0x80, 0x00, 0x90});  // tone 0: period 0, attenuation 0
  for (uint8_t sample : Frame(744, 0xFF, 1)) ASSERT_EQ(sample, 63);
  Write({0x9F});
  for (uint8_t sample : Frame(744, 0xFF, 1)) ASSERT_EQ(sample, 0);
  Write({0x94});  // attenuation 4 -> 41
  for (uint8_t sample : Frame(744, 0xFF, 1)) ASSERT_EQ(sample, 41);
}

TEST_F(PsgTest, SquareWaveHasItsFrequency) {
  SilenceAll();
  Write({0x8E, 0x0F, 0x90});  // period 254
  int rising = 0;
  uint8_t last = 0;
  std::vector<uint8_t> samples;
  for (int frame = 0; frame < 60; frame++) {
    for (uint8_t s : Frame(744, 0xFF, 1)) {
      if (s && !last) rising++;
      last = s;
      samples.push_back(s);
    }
  }
  // 44640 samples at 44100 x 325 / 32768 Hz.
  EXPECT_NEAR(rising, 44640.0 * 325 / 32768, 1.5);
  for (uint8_t s : samples) ASSERT_TRUE(s == 0 || s == 63);
}

TEST_F(PsgTest, NoiseControlAndItsStepAtTheNextFrame) {
  SilenceAll();
  Write({0xE4});
  EXPECT_EQ(state.noiseControl, 0xE4);
  EXPECT_EQ(state.noiseFeedback, 0x14002u);
  EXPECT_EQ(state.noiseShift, 0x0F35u);
  EXPECT_EQ(state.noiseStep, 0);
  Frame(744, 0xFF, 1);
  EXPECT_EQ(state.noiseStep, 161);
  struct Case {
    uint8_t control;
    int32_t step;
    uint32_t feedback;
  };
  Write({0xC5, 0x10});  // tone 2 period 0x105 = 261 -> step 316
  const Case cases[] = {{0xE0, 161, 0x8000}, {0xE1, 80, 0x8000}, {0xE6, 40, 0x14002}, {0xE7, 632, 0x14002}};
  for (const Case& c : cases) {
    Write({c.control});
    Frame(744, 0xFF, 1);
    EXPECT_EQ(state.noiseStep, c.step) << int(c.control);
    EXPECT_EQ(state.noiseFeedback, c.feedback);
  }
  // The noise sounds at half the volume table, and 0xFF silences it.
  Write({0xE4, 0xF0});
  EXPECT_EQ(state.noiseAmplitude, 31);
  bool sounded = false;
  for (uint8_t s : Frame(744, 0xFF, 1)) {
    ASSERT_TRUE(s == 0 || s == 31);
    sounded |= s == 31;
  }
  EXPECT_TRUE(sounded);
  Write({0xFF});
  for (uint8_t s : Frame(744, 0xFF, 1)) ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, StereoRegisterPicksTheChannelsOfEachSide) {
  SilenceAll();
  Write({0x80, 0x00, 0x90});  // tone 0 constant 63
  const std::vector<uint8_t> stereo = Frame(1484, 0x0F, 2);
  for (size_t i = 0; i < stereo.size(); i += 2) {
    ASSERT_EQ(stereo[i], 63);
    ASSERT_EQ(stereo[i + 1], 0);
  }
  const std::vector<uint8_t> right = Frame(1484, 0x10, 2);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[1], 63);
  // Mono: a channel sounds when either side enables it.
  for (uint8_t s : Frame(744, 0x0F, 1)) ASSERT_EQ(s, 63);
  for (uint8_t s : Frame(744, 0x10, 1)) ASSERT_EQ(s, 63);
  for (uint8_t s : Frame(744, 0xEE, 1)) ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, LoggedWritesAreReplayedAtTheirStamps) {
  SilenceAll();
  Write({0x80, 0x00});  // tone 0 held high, still silent
  struct Case {
    uint32_t stamp;     // frame cycles still to run
    int firstLoud;      // first sample that carries the tone
  };
  const Case cases[] = {
      {59736 - 10, 0},    // within the first 256 cycles: before the first sample
      {59736 / 2, 371},   // the middle of the frame
      {100, 741},         // within the last 256 cycles: in the last samples
  };
  for (const Case& c : cases) {
    SilenceAll();
    log->count = 0;
    PsgLogWrite(log, c.stamp, 0x90);
    const std::vector<uint8_t> samples = Frame(744, 0xFF, 1);
    int first = -1;
    for (int i = 0; i < 744 && first < 0; i++) {
      if (samples[i]) first = i;
    }
    EXPECT_NEAR(first, c.firstLoud, 1) << c.stamp;
    EXPECT_EQ(samples[743], 63);
  }
  // Writes in log order: a later one in the same sample wins.
  SilenceAll();
  log->count = 0;
  PsgLogWrite(log, 59000, 0x90);
  PsgLogWrite(log, 59000, 0x9F);
  for (uint8_t s : Frame(744, 0xFF, 1)) ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, StateBytesKeepTheirOffsets) {
  Write({0x83, 0x21, 0xA5, 0x02, 0xC7, 0x01, 0xE5, 0x93, 0xB1, 0xD2, 0xF4});
  state.tonePhase[1] = 0x89ABCDEF;
  state.noisePhase = 0x11223344;
  state.noiseOutput = 1;
  uint8_t bytes[kPsgStateBytes];
  PsgStateToBytes(state, bytes);
  EXPECT_EQ(bytes[0], 7);  // register 7 latched last
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], 0x21);
  EXPECT_EQ(bytes[3], 5);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[5], 7);
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(bytes[7], 0xE5);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 46);
  EXPECT_EQ(bytes[10], 56);
  EXPECT_EQ(bytes[11], 51);
  EXPECT_EQ(bytes[12], 41 >> 1);
  uint32_t step0;
  std::memcpy(&step0, bytes + 16, 4);
  EXPECT_EQ(step0, 82711u / (3 + 16 * 0x21));
  const uint8_t phase1[4] = {0xEF, 0xCD, 0xAB, 0x89};
  EXPECT_EQ(std::memcmp(bytes + 36, phase1, 4), 0);
  const uint8_t k[4] = {0x17, 0x43, 0x01, 0x00};  // 82711
  EXPECT_EQ(std::memcmp(bytes + 48, k, 4), 0);
  const uint8_t feedback[4] = {0x02, 0x40, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(bytes + 60, feedback, 4), 0);

  PsgState copy;
  std::memset(&copy, 0x5A, sizeof copy);
  PsgStateFromBytes(&copy, bytes);
  uint8_t again[kPsgStateBytes];
  PsgStateToBytes(copy, again);
  EXPECT_EQ(std::memcmp(bytes, again, kPsgStateBytes), 0);
}

}  // namespace
