// The sound unit: the square, wave and noise channels over half-frame and
// whole-frame blocks, their timing per output sample, the wave log replay
// and the mixes.
#include <vector>

#include "tests/gameboy/gb_machine_harness.h"

namespace {

class SoundTest : public GbMachineTest {
 protected:
  void StartIdle(bool stereo = false) {
    settings.stereo = stereo;
    ASSERT_TRUE(Start(IdleCartridge()));
    gbSoundGen.ch1Phase = gbSoundGen.ch2Phase = gbSoundGen.ch3Phase = 0;
    gbSoundGen.ch4Phase = 0;
    gbSoundGen.waveLineClock = 0;
    gbSoundGen.ch3Hold = false;
    gbSoundGen.ch3Enabled = false;
    waveLogCount = 0;
    frameLineCount = 0;
  }
  static void Write(uint16_t reg, uint8_t value) { HighPageWrite(reg, value); }
  static std::vector<uint8_t> HalfFrame(int n) {
    std::vector<uint8_t> out(static_cast<size_t>(n) * gbOutputChannels + 1, 0xAA);
    GbSoundHalfFrame(out.data(), n);
    out.pop_back();
    return out;
  }
  // Channel 1 at full volume on both sides, no length, frequency f.
  static void SquareTone(uint8_t duty, int f) {
    Write(0xFF25, 0x11);
    Write(0xFF10, 0x00);  // the sweep rate outlives a reset
    Write(0xFF11, duty);
    Write(0xFF12, 0xF0);
    Write(0xFF13, static_cast<uint8_t>(f));
    Write(0xFF14, static_cast<uint8_t>(0x80 | (f >> 8)));
  }
  // Channel 3 playing wave RAM at full level on both sides, no length.
  static void WaveTone(int f) {
    Write(0xFF25, 0x44);
    Write(0xFF1C, 0x20);
    Write(0xFF1D, static_cast<uint8_t>(f));
    Write(0xFF1E, static_cast<uint8_t>(f >> 8));  // no trigger
    gbSoundGen.ch3Enabled = true;
    waveLogCount = 0;
  }
  static int32_t Step(int f) { return 24932352 / (2048 - f); }
};

// Full volume (15 x 63 >> 4 = 59) on both sides through NR50 0x77, mono.
constexpr int kFullSquareMono = (59 * 7 + 59 * 7) >> 4;
constexpr int kFullWaveMono = (15 * 7 + 15 * 7) >> 1;

TEST_F(SoundTest, ChannelOneIsSilentAfterResetUntilItsFrequencyIsWritten) {
  StartIdle();
  Write(0xFF25, 0x11);
  Write(0xFF11, 0x80);
  Write(0xFF12, 0xF0);
  for (uint8_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
  EXPECT_EQ(gbSound.ch1On, 1);  // counted as on: length and volume are set
  Write(0xFF13, 0x00);
  std::vector<uint8_t> out = HalfFrame(372);
  EXPECT_EQ(out[0], kFullSquareMono);
}

TEST_F(SoundTest, DutyRowTwoAtFrequency1024Is128HzStartingHigh) {
  StartIdle();
  SquareTone(0x80, 1024);
  int rising = 0, highSamples = 0;
  uint8_t last = 0;
  for (int block = 0; block < 44100 / 372 + 1; block++) {
    for (uint8_t sample : HalfFrame(372)) {
      if (rising + highSamples == 0) {
        EXPECT_EQ(sample, kFullSquareMono);  // the first half is high
      }
      ASSERT_TRUE(sample == 0 || sample == kFullSquareMono);
      if (sample && !last) rising++;
      highSamples += sample != 0;
      last = sample;
      if (block * 372 + 372 > 44100) break;
    }
  }
  EXPECT_NEAR(rising, 128, 1);
  EXPECT_NEAR(highSamples, 44100 / 2, 200);
}

TEST_F(SoundTest, FirstHalfPeriodLengthFollowsThePhaseStep) {
  StartIdle();
  SquareTone(0x80, 1024);
  std::vector<uint8_t> out = HalfFrame(372);
  // High while the duty step (phase >> 20) is 0-3.
  int32_t lastHigh = ((4 << 20) - 1) / Step(1024);
  EXPECT_EQ(out[lastHigh], kFullSquareMono);
  EXPECT_EQ(out[lastHigh + 1], 0);
}

struct SweepCase {
  const char* name;
  uint8_t nr10;
  int start;
  int afterFirst, afterSecond;  // frequency after 372 and after 744 samples
};

TEST_F(SoundTest, SweepStepsEvery345Samples) {
  const SweepCase cases[] = {
      {"increase, shift 0 doubles", 0x10, 100, 200, 400},
      {"decrease, shift 0 reaches 0", 0x18, 100, 0, 0},
      {"increase, shift 1", 0x11, 100, 150, 225},
      {"decrease, shift 2", 0x1A, 100, 75, 57},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle();
    SquareTone(0x80, c.start);
    Write(0xFF10, c.nr10);  // time 1: rate 190, a step each 345 samples
    HalfFrame(372);
    EXPECT_EQ(gbSound.ch1Frequency, c.afterFirst);
    HalfFrame(372);
    EXPECT_EQ(gbSound.ch1Frequency, c.afterSecond);
    End();
  }
}

TEST_F(SoundTest, SweepPastTheTopSilencesTheChannelFromTheNextBlock) {
  StartIdle();
  SquareTone(0x80, 1500);
  Write(0xFF10, 0x10);
  std::vector<uint8_t> first = HalfFrame(372);
  EXPECT_EQ(gbSound.ch1Frequency, 3000);
  EXPECT_NE(first[0], 0);
  for (uint8_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
}

TEST_F(SoundTest, EnvelopeStepOneChangesTheVolumeAbout690SamplesApart) {
  struct Case { uint8_t nr12; int volumes[4]; } cases[] = {
      {0xF1, {15, 14, 14, 13}},
      {0x09, {0, 1, 1, 2}},
      {0x01, {0, 0, 0, 0}},  // clamped at 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nr12);
    StartIdle();
    SquareTone(0x80, 1024);
    Write(0xFF12, c.nr12);
    Write(0xFF14, 0x84);
    for (int block = 0; block < 4; block++) {
      HalfFrame(372);
      EXPECT_EQ(gbSound.ch1Volume, c.volumes[block]) << "after " << 372 * (block + 1) << " samples";
    }
    End();
  }
}

TEST_F(SoundTest, LengthCounterStopsTheChannel) {
  StartIdle();
  SquareTone(0x3F, 0);  // length 1 x 172 samples
  Write(0xFF14, 0xC0);  // length enabled, trigger
  std::vector<uint8_t> out = HalfFrame(372);
  EXPECT_NE(out[0], 0);
  for (int i = 172; i < 372; i++) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(gbSound.ch1Length, 0);
  EXPECT_EQ(gbSound.ch1On, 0);
}

// Channels 2 and 4 end on their length counters as channel 1 does: sound
// up to sample 171 of the block, exact silence from 172 on, and both the
// counter and the on flag at 0.
TEST_F(SoundTest, LengthCountersStopChannelsTwoAndFour) {
  struct Case {
    const char* name;
    uint8_t routing;                       // NR51
    uint16_t lengthReg, volumeReg, triggerReg;
    int32_t GbSoundRegs::*length;
    int32_t GbSoundRegs::*on;
  } cases[] = {
      {"channel 2", 0x22, 0xFF16, 0xFF17, 0xFF19, &GbSoundRegs::ch2Length, &GbSoundRegs::ch2On},
      {"channel 4", 0x88, 0xFF20, 0xFF21, 0xFF23, &GbSoundRegs::ch4Length, &GbSoundRegs::ch4On},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    End();  // the game of the case before
    StartIdle();
    Write(0xFF25, c.routing);
    Write(c.lengthReg, 0x3F);   // length 1 x 172 samples
    Write(c.volumeReg, 0xF0);   // full volume, no envelope
    Write(0xFF18, 0x00);        // channel 2 frequency low byte
    Write(0xFF22, 0x00);        // channel 4: the fastest noise
    Write(c.triggerReg, 0xC0);  // length enabled, trigger
    std::vector<uint8_t> out = HalfFrame(372);
    int loud = 0;
    for (int i = 0; i < 172; i++) loud += out[i] != 0;
    EXPECT_GT(loud, 0);
    for (int i = 172; i < 372; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(gbSound.*c.length, 0);
    EXPECT_EQ(gbSound.*c.on, 0);
  }
}

TEST_F(SoundTest, UnroutedChannelsDoNotAdvance) {
  StartIdle();
  Write(0xFF10, 0x10);
  Write(0xFF11, 0x00);
  Write(0xFF12, 0xF1);
  Write(0xFF13, 0x00);
  Write(0xFF14, 0xC4);
  Write(0xFF16, 0x00);
  Write(0xFF17, 0xF1);
  Write(0xFF19, 0xC4);
  Write(0xFF20, 0x00);
  Write(0xFF21, 0xF1);
  Write(0xFF23, 0xC0);
  Write(0xFF25, 0x00);
  GbSoundRegs before = gbSound;
  uint32_t phase1 = gbSoundGen.ch1Phase;
  for (int block = 0; block < 4; block++)
    for (uint8_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
  EXPECT_EQ(gbSound.ch1Length, before.ch1Length);
  EXPECT_EQ(gbSound.ch1Volume, before.ch1Volume);
  EXPECT_EQ(gbSound.ch1EnvelopeCount, before.ch1EnvelopeCount);
  EXPECT_EQ(gbSound.ch1SweepCount, before.ch1SweepCount);
  EXPECT_EQ(gbSound.ch1Frequency, before.ch1Frequency);
  EXPECT_EQ(gbSoundGen.ch1Phase, phase1);
  EXPECT_EQ(gbSound.ch2Length, before.ch2Length);
  EXPECT_EQ(gbSound.ch4Length, before.ch4Length);
  EXPECT_EQ(gbSound.ch4Volume, before.ch4Volume);
  Write(0xFF25, 0xFF);
  HalfFrame(372);
  EXPECT_NE(gbSound.ch1Length, before.ch1Length);
  EXPECT_NE(gbSound.ch2Length, before.ch2Length);
  EXPECT_NE(gbSound.ch4Length, before.ch4Length);
}

TEST_F(SoundTest, StereoRoutesAToTheFirstByteAndBToTheSecond) {
  struct Case { uint8_t nr51, nr50; bool first, second; } cases[] = {
      {0x01, 0x77, true, false}, {0x10, 0x77, false, true}, {0x11, 0x07, true, false}, {0x11, 0x70, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "NR51 " << int(c.nr51) << " NR50 " << int(c.nr50));
    StartIdle(true);
    SquareTone(0x80, 1024);
    Write(0xFF25, c.nr51);
    Write(0xFF24, c.nr50);
    std::vector<uint8_t> out = HalfFrame(371);
    ASSERT_EQ(out.size(), 742u);
    EXPECT_EQ(out[0], c.first ? (59 * 7) >> 3 : 0);
    EXPECT_EQ(out[1], c.second ? (59 * 7) >> 3 : 0);
    End();
  }
}

TEST_F(SoundTest, SoundOffWritesExactlyItsOwnSamplesOfSilence) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    StartIdle(stereo);
    SquareTone(0x80, 1024);
    Write(0xFF26, 0x00);
    std::vector<uint8_t> out(2000, 0xAA);
    GbSoundHalfFrame(out.data(), 300);
    size_t written = stereo ? 600 : 300;
    for (size_t i = 0; i < written; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[written], 0xAA);
    EXPECT_EQ(gbSound.ch1On, 0);
    End();
  }
}

TEST_F(SoundTest, NoiseTablesAreMaximalLengthSequences) {
  StartIdle();
  int ones7 = 0, ones15 = 0;
  for (int i = 0; i < 127; i++) {
    ASSERT_TRUE(NoiseTable7[i] == 63 || NoiseTable7[i] == 0);
    ones7 += NoiseTable7[i] == 63;
  }
  for (int i = 0; i < 32767; i++) ones15 += NoiseTable15[i] == 63;
  EXPECT_EQ(ones7, 64);
  EXPECT_EQ(NoiseTable7[127], NoiseTable7[0]);  // period 127
  EXPECT_EQ(NoiseTable15[32767], NoiseTable15[0]);  // period 32767
  EXPECT_EQ(ones15, 16384);
  EXPECT_EQ(NoiseTable7[0], 63);   // the registers start all ones
  EXPECT_EQ(NoiseTable15[0], 63);
  EXPECT_EQ(NoiseTable7[6], 63);
  EXPECT_EQ(NoiseTable7[7], 0);    // the first fed-back bit is 1 XOR 1
}

TEST_F(SoundTest, NoiseWidthChoosesTheTable) {
  StartIdle();
  std::memset(NoiseTable7, 0, kGbNoiseTable7Bytes);
  std::memset(NoiseTable15, 63, kGbNoiseTable15Bytes);
  Write(0xFF25, 0x88);
  Write(0xFF21, 0xF0);
  Write(0xFF23, 0x80);
  Write(0xFF22, 0x08);  // 7-bit register
  for (uint8_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
  Write(0xFF22, 0x00);  // 15-bit register
  for (uint8_t sample : HalfFrame(372)) ASSERT_EQ(sample, kFullSquareMono);
  EXPECT_EQ(gbSound.ch4On, 1);
}

TEST_F(SoundTest, WaveRecordAtLine100IsApplied474SamplesIn) {
  StartIdle();
  WaveTone(0x700);
  frameLineCount = 100;
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), 0xFF);
  ASSERT_EQ(waveLogCount, 16);
  std::vector<uint8_t> out(744, 0);
  GbWaveFrame(out.data(), 744);
  int due = (100 * 65536 + 13830) / 13831;  // first sample whose line is 100
  EXPECT_EQ(due, 474);
  for (int i = 0; i < due; i++) ASSERT_EQ(out[i], 0) << i;
  for (int i = due; i < 744; i++) ASSERT_EQ(out[i], kFullWaveMono) << i;
  EXPECT_EQ(waveLogCount, 0);
}

TEST_F(SoundTest, WaveWritesAfterATriggerWaitForOnePeriod) {
  StartIdle();
  WaveTone(0x700);
  Write(0xFF1B, 0x00);  // length reload 44032
  Write(0xFF1E, 0x87);  // trigger
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), 0xFF);
  std::vector<uint8_t> out(744, 0);
  GbWaveFrame(out.data(), 744);
  // The old (silent) samples play for one whole period of 32 steps first.
  int periodEnd = static_cast<int>((32u << 19) / Step(0x700)) + 1;
  int firstNew = periodEnd + 1;
  for (int i = 0; i < firstNew; i++) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(out[firstNew], kFullWaveMono);
  EXPECT_EQ(gbSound.ch3Length, 44032);  // reloaded by the trigger, no length counting
  EXPECT_EQ(gbSound.ch3On, 0);          // NR30 has not switched it on
}

TEST_F(SoundTest, WaveAdditionsSaturateInsteadOfWrapping) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    StartIdle(stereo);
    WaveTone(0x700);
    for (int i = 0; i < 16; i++) gbSoundGen.waveSamples[i] = 15, gbSoundGen.waveSamples[16 + i] = 15;
    int n = stereo ? 742 : 744;
    std::vector<uint8_t> out(static_cast<size_t>(n) * gbOutputChannels, 200);
    GbWaveFrame(out.data(), n);
    for (uint8_t sample : out) ASSERT_EQ(sample, 255);
    End();
  }
}

TEST_F(SoundTest, AllFourChannelsAtFullVolumeSaturateInTheFrame) {
  StartIdle();
  SquareTone(0x80, 1024);
  Write(0xFF25, 0xFF);
  Write(0xFF16, 0x80);
  Write(0xFF17, 0xF0);
  Write(0xFF18, 0x00);
  Write(0xFF19, 0x84);
  std::memset(NoiseTable15, 63, kGbNoiseTable15Bytes);
  Write(0xFF21, 0xF0);
  Write(0xFF23, 0x80);
  WaveTone(0x700);
  Write(0xFF25, 0xFF);
  for (int i = 0; i < 32; i++) gbSoundGen.waveSamples[i] = 15;
  std::vector<uint8_t> out(744);
  GbSoundHalfFrame(out.data(), 372);
  GbSoundHalfFrame(out.data() + 372, 372);
  EXPECT_EQ(out[0], (177 * 7 + 177 * 7) >> 4);  // the three generated channels
  GbWaveFrame(out.data(), 744);
  EXPECT_EQ(out[0], 255);  // 154 + 105 would wrap to 3
}

TEST_F(SoundTest, SoundOffStillReplaysTheLogButAddsNothing) {
  StartIdle();
  WaveTone(0x700);
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), static_cast<uint8_t>(0x12 + i));
  Write(0xFF26, 0x00);
  std::vector<uint8_t> out(744, 7);
  GbWaveFrame(out.data(), 744);
  for (uint8_t sample : out) ASSERT_EQ(sample, 7);
  EXPECT_EQ(gbSoundGen.waveSamples[0], 0x1);
  EXPECT_EQ(gbSoundGen.waveSamples[1], 0x2);
  EXPECT_EQ(gbSoundGen.waveSamples[31], (0x12 + 15) & 0x0F);
  EXPECT_EQ(waveLogCount, 0);
  EXPECT_EQ(gbSound.ch3On, 0);
}

TEST_F(SoundTest, HighWaveFrequencyAddsNothingButAppliesTheRecords) {
  StartIdle();
  WaveTone(2044);
  Write(0xFF30, 0xAB);
  std::vector<uint8_t> out(744, 9);
  GbWaveFrame(out.data(), 744);
  for (uint8_t sample : out) ASSERT_EQ(sample, 9);
  EXPECT_EQ(gbSoundGen.waveSamples[0], 0xA);
  EXPECT_EQ(gbSoundGen.waveSamples[1], 0xB);
}

TEST_F(SoundTest, WaveLevelShiftsFollowNr32) {
  struct Case { uint8_t nr32; int sample; } cases[] = {{0x00, 0}, {0x20, 12}, {0x40, 6}, {0x60, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.nr32));
    StartIdle();
    WaveTone(0x700);
    Write(0xFF1C, c.nr32);
    for (uint8_t& s : gbSoundGen.waveSamples) s = 12;
    std::vector<uint8_t> out(744, 0);
    GbWaveFrame(out.data(), 744);
    EXPECT_EQ(out[10], (c.sample * 7 * 2) >> 1);
    End();
  }
}

}  // namespace
