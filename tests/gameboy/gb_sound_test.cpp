// The sound unit: the square, wave and noise channels over half-frame and
// whole-frame blocks, their timing per output sample, the wave log replay,
// the signed 16-bit mixes with the four channels weighed alike, and the
// band limit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/band_limited_steps.h"
#include "host/loops/game_run.h"
#include "tests/gameboy/gb_machine_harness.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace sound_analysis;

class SoundTest : public GbMachineTest {
 protected:
  void StartIdle(bool stereo = false) {
    settings.stereo = stereo;
    ASSERT_TRUE(Start(IdleCartridge()));
    gb.outputChannels = stereo ? 2 : 1;
    gb.soundGen.ch1Phase = gb.soundGen.ch2Phase = gb.soundGen.ch3Phase = 0;
    gb.soundGen.ch4Phase = 0;
    gb.soundGen.waveLineClock = 0;
    gb.soundGen.ch3Hold = false;
    gb.soundGen.ch3Enabled = false;
    gb.waveLogCount = 0;
    gb.frameLineCount = 0;
  }
  static void Write(uint16_t reg, uint8_t value) { HighPageWrite(reg, value); }
  static std::vector<int16_t> HalfFrame(int n) {
    std::vector<int16_t> out(static_cast<size_t>(n) * gb.outputChannels + 1, 0x5AA5);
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
  // Channel 3 playing wave RAM at full level on both sides, no length: as
  // a trigger leaves it, but with no trigger waiting in the log.
  static void WaveTone(int f) {
    Write(0xFF25, 0x44);
    Write(0xFF1C, 0x20);
    Write(0xFF1D, static_cast<uint8_t>(f));
    Write(0xFF1E, static_cast<uint8_t>(f >> 8));  // no trigger
    gb.soundGen.ch3Enabled = true;
    gb.sound.ch3Length = 256 * 172;
    gb.sound.ch3On = 1;
    gb.waveLogCount = 0;
  }
  static int32_t Step(int f) { return 24932352 / (2048 - f); }
};

// A channel at level 15 adds 15 half steps either side of silence on each
// side it is routed to, scaled by NR50 x 64: 6720 at 7, in stereo and in
// mono alike.
constexpr int kHigh = 6720, kLow = -6720;
// A change shows half-way half the band limit's width later.
constexpr int kDelay = kStepTaps / 2;
constexpr int kSettled = kStepTaps;  // samples after which a change is fully in

TEST_F(SoundTest, ChannelOneIsSilentAfterResetUntilItIsTriggered) {
  StartIdle();
  Write(0xFF25, 0x11);
  Write(0xFF11, 0x80);
  Write(0xFF12, 0xF0);
  Write(0xFF13, 0x00);
  for (int16_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
  EXPECT_EQ(HighPageRead(0xFF26) & 0x01, 0);
  Write(0xFF14, 0x80);
  EXPECT_EQ(HighPageRead(0xFF26) & 0x01, 1);
  std::vector<int16_t> out = HalfFrame(372);
  EXPECT_EQ(out[kSettled], kHigh);
}

TEST_F(SoundTest, DutyRowTwoAtFrequency1024Is128HzStartingHigh) {
  StartIdle();
  SquareTone(0x80, 1024);
  std::vector<int16_t> all;
  for (int block = 0; block < 44100 / 372 + 1; block++) {
    const std::vector<int16_t> out = HalfFrame(372);
    all.insert(all.end(), out.begin(), out.end());
  }
  all.resize(44100);
  EXPECT_EQ(all[kSettled], kHigh);  // the first half is high
  int highSamples = 0, flat = 0;
  for (int16_t sample : all) {
    highSamples += sample > 0;
    flat += sample == kHigh || sample == kLow;
  }
  EXPECT_NEAR(Frequency(Centred(all), kSettled), 44100.0 * Step(1024) / (8 << 20), 0.01);
  EXPECT_NEAR(highSamples, 44100 / 2, 200);
  EXPECT_GT(flat, 44100 * 9 / 10);  // the band limit only rounds the edges
}

TEST_F(SoundTest, FirstHalfPeriodLengthFollowsThePhaseStep) {
  StartIdle();
  SquareTone(0x80, 1024);
  std::vector<int16_t> out = HalfFrame(372);
  // High until the phase reaches duty step 4, 4 x 2^20 / step samples in;
  // the band-limited edge passes 128 half its width after that.
  const double edge = (4.0 * (1 << 20)) / Step(1024) + kDelay;
  int first = kSettled;
  while (out[first] >= 0) first++;
  EXPECT_NEAR(first, edge, 1);
}

struct SweepCase {
  const char* name;
  uint8_t nr10;
  int start;
  int afterFirst, afterSecond;  // frequency after 372 and after 744 samples
};

TEST_F(SoundTest, SweepStepsEvery345Samples) {
  const SweepCase cases[] = {
      {"increase, shift 0 changes nothing", 0x10, 100, 100, 100},
      {"decrease, shift 0 changes nothing", 0x18, 100, 100, 100},
      {"increase, shift 1", 0x11, 100, 150, 225},
      {"decrease, shift 2", 0x1A, 100, 75, 57},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle();
    SquareTone(0x80, c.start);
    Write(0xFF10, c.nr10);  // time 1: rate 190, a step each 345 samples
    HalfFrame(372);
    EXPECT_EQ(gb.sound.ch1Frequency, c.afterFirst);
    HalfFrame(372);
    EXPECT_EQ(gb.sound.ch1Frequency, c.afterSecond);
    End();
  }
}

// A sweep step past 2047 stops the channel from the next block on; with a
// shift of 0 the frequency stays, but the check is made all the same.
TEST_F(SoundTest, SweepPastTheTopSilencesTheChannelFromTheNextBlock) {
  struct Case {
    uint8_t nr10;
    int frequency;  // after the step
  } cases[] = {{0x11, 2250}, {0x10, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.nr10));
    StartIdle();
    SquareTone(0x80, 1500);
    Write(0xFF10, c.nr10);
    std::vector<int16_t> first = HalfFrame(372);
    EXPECT_EQ(gb.sound.ch1Frequency, c.frequency);
    EXPECT_EQ(first[kSettled], kHigh);
    EXPECT_EQ(HighPageRead(0xFF26) & 0x01, 0);
    std::vector<int16_t> next = HalfFrame(372);
    for (size_t i = kSettled; i < next.size(); i++) ASSERT_EQ(next[i], 0) << i;
    End();
  }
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
      EXPECT_EQ(gb.sound.ch1Volume, c.volumes[block]) << "after " << 372 * (block + 1) << " samples";
    }
    End();
  }
}

TEST_F(SoundTest, LengthCounterStopsTheChannel) {
  StartIdle();
  SquareTone(0x3F, 0);  // length 1 x 172 samples
  Write(0xFF14, 0xC0);  // length enabled, trigger
  std::vector<int16_t> out = HalfFrame(372);
  EXPECT_NE(out[kSettled], 0);
  for (int i = 172 + kSettled; i < 372; i++) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(gb.sound.ch1Length, 0);
  EXPECT_EQ(gb.sound.ch1On, 0);
}

// Channels 2 and 4 end on their length counters as channel 1 does: sound
// up to sample 171 of the block, exact silence once the band-limited end
// has passed, and both the counter and the on flag at 0.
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
    std::vector<int16_t> out = HalfFrame(372);
    int loud = 0;
    for (int i = 0; i < 172; i++) loud += out[i] != 0;
    EXPECT_GT(loud, 0);
    for (int i = 172 + kSettled; i < 372; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(gb.sound.*c.length, 0);
    EXPECT_EQ(gb.sound.*c.on, 0);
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
  GbSoundRegs before = gb.sound;
  uint32_t phase1 = gb.soundGen.ch1Phase;
  for (int block = 0; block < 4; block++)
    for (int16_t sample : HalfFrame(372)) ASSERT_EQ(sample, 0);
  // The length counters count all the same (their enable bits are set).
  EXPECT_EQ(gb.sound.ch1Length, before.ch1Length - 4 * 372);
  EXPECT_EQ(gb.sound.ch1Volume, before.ch1Volume);
  EXPECT_EQ(gb.sound.ch1EnvelopeCount, before.ch1EnvelopeCount);
  EXPECT_EQ(gb.sound.ch1SweepCount, before.ch1SweepCount);
  EXPECT_EQ(gb.sound.ch1Frequency, before.ch1Frequency);
  EXPECT_EQ(gb.soundGen.ch1Phase, phase1);
  EXPECT_EQ(gb.sound.ch2Length, before.ch2Length - 4 * 372);
  EXPECT_EQ(gb.sound.ch4Length, before.ch4Length - 4 * 372);
  EXPECT_EQ(gb.sound.ch4Volume, before.ch4Volume);
  Write(0xFF25, 0xFF);
  HalfFrame(372);
  EXPECT_NE(gb.sound.ch1Length, before.ch1Length);
  EXPECT_NE(gb.sound.ch2Length, before.ch2Length);
  EXPECT_NE(gb.sound.ch4Length, before.ch4Length);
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
    std::vector<int16_t> out = HalfFrame(371);
    ASSERT_EQ(out.size(), 742u);
    EXPECT_EQ(out[2 * kSettled], c.first ? kHigh : 0);
    EXPECT_EQ(out[2 * kSettled + 1], c.second ? kHigh : 0);
    End();
  }
}

TEST_F(SoundTest, SoundOffWritesExactlyItsOwnSamplesOfSilence) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    StartIdle(stereo);
    SquareTone(0x80, 1024);
    Write(0xFF26, 0x00);
    std::vector<int16_t> out(2000, 0x5AA5);
    GbSoundHalfFrame(out.data(), 300);
    size_t written = stereo ? 600 : 300;
    for (size_t i = 0; i < written; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[written], 0x5AA5);
    EXPECT_EQ(gb.sound.ch1On, 0);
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
  Write(0xFF22, 0x08);  // 7-bit register: always low
  HalfFrame(372);
  for (int16_t sample : HalfFrame(372)) ASSERT_EQ(sample, kLow);
  Write(0xFF22, 0x00);  // 15-bit register: always high
  HalfFrame(372);
  for (int16_t sample : HalfFrame(372)) ASSERT_EQ(sample, kHigh);
  EXPECT_EQ(gb.sound.ch4On, 1);
}

TEST_F(SoundTest, WaveRecordAtLine100IsApplied474SamplesIn) {
  StartIdle();
  WaveTone(0x700);
  gb.frameLineCount = 100;
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), 0xFF);
  ASSERT_EQ(gb.waveLogCount, 16);
  std::vector<int16_t> out(744, 0);
  GbWaveFrame(out.data(), 744);
  int due = (100 * 65536 + 13830) / 13831;  // first sample whose line is 100
  EXPECT_EQ(due, 474);
  // Samples of 0 (level -15) before it, of 15 after.
  for (int i = kSettled; i < due; i++) ASSERT_EQ(out[i], kLow) << i;
  for (int i = due + kSettled; i < 744; i++) ASSERT_EQ(out[i], kHigh) << i;
  int rise = due;
  while (out[rise] < 0) rise++;
  EXPECT_NEAR(rise, due + kDelay, 1);
  EXPECT_EQ(gb.waveLogCount, 0);
}

TEST_F(SoundTest, WaveWritesAfterATriggerWaitForOnePeriod) {
  StartIdle();
  WaveTone(0x700);
  Write(0xFF1B, 0x00);  // length reload 44032
  Write(0xFF1E, 0x87);  // trigger
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), 0xFF);
  std::vector<int16_t> out(744, 0);
  GbWaveFrame(out.data(), 744);
  // The old samples (0) play for one whole period of 32 steps first.
  int periodEnd = static_cast<int>((32u << 19) / Step(0x700)) + 1;
  int firstNew = periodEnd + 1;
  for (int i = kSettled; i < firstNew; i++) ASSERT_EQ(out[i], kLow) << i;
  int rise = kSettled;
  while (out[rise] < 0) rise++;
  EXPECT_NEAR(rise, firstNew + kDelay, 1);
  EXPECT_EQ(out[firstNew + kSettled], kHigh);
  EXPECT_EQ(gb.sound.ch3Length, 44032);  // reloaded by the trigger, no length counting
  EXPECT_EQ(gb.sound.ch3On, 0);          // NR30 has not switched it on
}

TEST_F(SoundTest, WaveAdditionsSaturateInsteadOfWrapping) {
  struct Case {
    uint8_t sample;
    int16_t before, after;
  } cases[] = {{15, 32000, 32767}, {0, -32000, -32768}};
  for (bool stereo : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (stereo ? "stereo " : "mono ") << int(c.sample));
      StartIdle(stereo);
      WaveTone(0x700);
      for (uint8_t& sample : gb.soundGen.waveSamples) sample = c.sample;
      int n = stereo ? 742 : 744;
      std::vector<int16_t> out(static_cast<size_t>(n) * gb.outputChannels, c.before);
      GbWaveFrame(out.data(), n);
      for (size_t i = kSettled * gb.outputChannels; i < out.size(); i++) ASSERT_EQ(out[i], c.after) << i;
      End();
    }
  }
}

TEST_F(SoundTest, AllFourChannelsAtFullVolumeAddAlike) {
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
  for (int i = 0; i < 32; i++) gb.soundGen.waveSamples[i] = 15;
  std::vector<int16_t> out(744);
  GbSoundHalfFrame(out.data(), 372);
  GbSoundHalfFrame(out.data() + 372, 372);
  // Each channel adds the same 6720: three of them, then the wave.
  EXPECT_EQ(out[kSettled], 3 * 6720);
  GbWaveFrame(out.data(), 744);
  EXPECT_EQ(out[kSettled], 4 * 6720);
}

TEST_F(SoundTest, SoundOffStillReplaysTheLogButAddsNothing) {
  StartIdle();
  WaveTone(0x700);
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), static_cast<uint8_t>(0x12 + i));
  Write(0xFF26, 0x00);
  std::vector<int16_t> out(744, 7);
  GbWaveFrame(out.data(), 744);
  for (int16_t sample : out) ASSERT_EQ(sample, 7);
  EXPECT_EQ(gb.soundGen.waveSamples[0], 0x1);
  EXPECT_EQ(gb.soundGen.waveSamples[1], 0x2);
  EXPECT_EQ(gb.soundGen.waveSamples[31], (0x12 + 15) & 0x0F);
  EXPECT_EQ(gb.waveLogCount, 0);
  EXPECT_EQ(gb.sound.ch3On, 0);
}

TEST_F(SoundTest, HighWaveFrequencyAddsNothingButAppliesTheRecords) {
  StartIdle();
  WaveTone(2044);
  Write(0xFF30, 0xAB);
  std::vector<int16_t> out(744, 9);
  GbWaveFrame(out.data(), 744);
  for (int16_t sample : out) ASSERT_EQ(sample, 9);
  EXPECT_EQ(gb.soundGen.waveSamples[0], 0xA);
  EXPECT_EQ(gb.soundGen.waveSamples[1], 0xB);
}

TEST_F(SoundTest, WaveLevelShiftsFollowNr32) {
  // Sample 12 shifted, against the middle of the range left at that shift:
  // 2 x 12 - 15, 2 x 6 - 7, 2 x 3 - 3 half steps; x 14 / 8 in mono.
  struct Case { uint8_t nr32; int level; } cases[] = {{0x00, 0}, {0x20, 4032}, {0x40, 2240}, {0x60, 1344}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.nr32));
    StartIdle();
    WaveTone(0x700);
    Write(0xFF1C, c.nr32);
    for (uint8_t& s : gb.soundGen.waveSamples) s = 12;
    std::vector<int16_t> out(744, 0);
    GbWaveFrame(out.data(), 744);
    EXPECT_EQ(out[kSettled], c.level);
    End();
  }
}

// A cartridge whose program makes the register writes given, in order, and
// then spins: the sound of the whole machine, frame by frame.
GbCartridge SoundCartridge(std::initializer_list<std::pair<uint8_t, uint8_t>> writes) {
  GbCartridge cart(GbCartridgeSpec{});
  GbCode code;
  code.Di();
  for (const auto& [reg, value] : writes) code.Io(reg, value);
  code.Spin();
  cart.Place(code);
  return cart;
}

// Channel 1, duty 50 %, volume 15, frequency f, on both sides.
GbCartridge PulseCartridge(int f) {
  return SoundCartridge({{0x26, 0x80}, {0x24, 0x77}, {0x25, 0x11}, {0x10, 0x00}, {0x11, 0x80}, {0x12, 0xF0},
                         {0x13, static_cast<uint8_t>(f)}, {0x14, static_cast<uint8_t>(0x80 | (f >> 8))}});
}

// Channel 3 at full level playing a square in wave RAM (16 samples of 15,
// 16 of 0) at frequency f, on both sides: the same pitch as PulseCartridge(f).
GbCartridge WaveCartridge(int f) {
  std::initializer_list<std::pair<uint8_t, uint8_t>> writes = {
      {0x26, 0x80}, {0x24, 0x77}, {0x25, 0x44}, {0x1A, 0x00}, {0x30, 0xFF}, {0x31, 0xFF}, {0x32, 0xFF},
      {0x33, 0xFF}, {0x34, 0xFF}, {0x35, 0xFF}, {0x36, 0xFF}, {0x37, 0xFF}, {0x38, 0x00}, {0x39, 0x00},
      {0x3A, 0x00}, {0x3B, 0x00}, {0x3C, 0x00}, {0x3D, 0x00}, {0x3E, 0x00}, {0x3F, 0x00}, {0x1A, 0x80},
      {0x1C, 0x20}, {0x1D, static_cast<uint8_t>(f)}, {0x1E, static_cast<uint8_t>(0x80 | (f >> 8))}};
  return SoundCartridge(writes);
}

class MachineSoundTest : public SoundTest {
 protected:
  // The blocks of `frames` frames as the frame loop hands them over.
  std::vector<int16_t> Frames(int frames) {
    std::vector<int16_t> all;
    for (int f = 0; f < frames; f++) {
      RunGameFrame();
      all.insert(all.end(), SoundBuffer, SoundBuffer + soundBlockLength);
    }
    return all;
  }
};

TEST_F(MachineSoundTest, SilenceIsZeroAndAFullSquareSwingsEvenlyAroundIt) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    settings.stereo = stereo;
    ASSERT_TRUE(Start(SoundCartridge({{0x26, 0x80}, {0x24, 0x77}, {0x25, 0xFF}})));
    for (int16_t sample : Frames(3)) ASSERT_EQ(sample, 0);
    End();

    ASSERT_TRUE(Start(PulseCartridge(1024)));  // 128 Hz
    const std::vector<int16_t> out = Frames(20);
    for (int side = 0; side < gb.outputChannels; side++) {
      const std::vector<double> x = Centred(out, gb.outputChannels, side);
      const std::vector<double> tone(x.begin() + 744, x.end());
      const double high = *std::max_element(tone.begin(), tone.end());
      const double low = *std::min_element(tone.begin(), tone.end());
      EXPECT_NEAR(high, -low, 1) << side;
      int above = 0, below = 0;
      for (double v : tone) above += v == kHigh, below += v == kLow;
      EXPECT_NEAR(above, below, 350) << side;  // within half a wave in 19 frames
      EXPECT_GT(above + below, static_cast<int>(tone.size()) * 9 / 10) << side;
    }
    End();
  }
}

// All four channels come through the same range: the wave channel at full
// level playing a square is as loud as channel 1 at volume 15.
TEST_F(MachineSoundTest, WaveAtFullLevelIsAsLoudAsAPulseAtVolume15) {
  ASSERT_TRUE(Start(PulseCartridge(1792)));  // 512 Hz
  const std::vector<double> pulse = Centred(Frames(10));
  End();
  ASSERT_TRUE(Start(WaveCartridge(1792 + 128)));  // the wave's 32 steps: 512 Hz too
  const std::vector<double> wave = Centred(Frames(10));
  // From the second frame on: the trigger in the first leaves channel 3 a
  // spent length until the next frame.
  const size_t from = 744 + kSettled;
  const double pulseLevel = Rms(pulse, from), waveLevel = Rms(wave, from);
  EXPECT_GT(pulseLevel, 5000);
  EXPECT_LT(std::fabs(Decibels(waveLevel / pulseLevel)), 1.0) << waveLevel << " against " << pulseLevel;
  EXPECT_NEAR(Frequency(wave, from), Frequency(pulse, from), 0.5);
}

// High notes keep the console's pitch: the pulse at 131072 / (2048 - f) Hz
// and the wave (32 steps) at 65536 / (2048 - f), measured from a second of
// samples at every register value from about 1.5 kHz up to those the output
// still carries.
TEST_F(MachineSoundTest, HighNotesKeepTheConsolesPitch) {
  struct Case {
    const char* channel;
    GbCartridge (*cartridge)(int);
    double hz;  // at 2048 - f = 1
    int first, last;
  } cases[] = {{"pulse", PulseCartridge, 131072, 1961, 2039}, {"wave", WaveCartridge, 65536, 2005, 2043}};
  for (const Case& c : cases) {
    double worst = 0;
    int worstF = 0;
    for (int f = c.first; f <= c.last; f++) {
      ASSERT_TRUE(Start(c.cartridge(f)));
      const std::vector<double> x = Centred(Frames(62));
      End();
      const double cents = Cents(Frequency(x, 2 * 744), c.hz / (2048 - f));
      if (!(std::fabs(cents) <= std::fabs(worst))) worst = cents, worstF = f;
    }
    EXPECT_LT(std::fabs(worst), 2.0) << c.channel << " at " << worstF;
  }
}

TEST_F(MachineSoundTest, HighSquareWaveIsBandLimited) {
  ASSERT_TRUE(Start(PulseCartridge(2015)));  // 3972 Hz
  const std::vector<int16_t> out = Frames(46);
  const std::vector<double> x = Centred(std::vector<int16_t>(out.begin() + 744, out.end()));
  const Aliasing aliasing = SquareAliasing(x, 44100.0 * Step(2015) / (8 << 20));
  EXPECT_LT(aliasing.total, -40);
  EXPECT_LT(aliasing.largest, -50);
}

// A pause closes the output and a resume opens it again with the Stereo
// setting of that moment: the resumed game writes that layout.
TEST_F(MachineSoundTest, ResumedGameWritesTheLayoutOfTheOutputOpenNow) {
  struct Case {
    bool before, after;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after ? "to stereo" : "to mono");
    settings.stereo = c.before;
    ASSERT_TRUE(Start(PulseCartridge(1792)));  // 512 Hz
    Frames(3);
    SoundClose();
    settings.stereo = c.after;
    SoundOpen(44100, 60, c.after ? 2 : 1);
    const std::vector<int16_t> out = Frames(4);
    EXPECT_EQ(gb.outputChannels, c.after ? 2 : 1);
    ASSERT_EQ(out.size(), 4u * (c.after ? 1484 : 744));
    if (c.after) {
      for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;  // pairs: both sides alike
    }
    // One sample per sample time: the tone at its pitch, not an octave off.
    const double hz = Frequency(Centred(out, c.after ? 2 : 1), kSettled);
    EXPECT_NEAR(hz, 131072.0 / (2048 - 1792), 1);
    End();
  }
}

}  // namespace
