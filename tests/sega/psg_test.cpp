// The sound generator: register writes, the chip's pitch and attenuation,
// band-limited signed 16-bit output, the replay of logged writes, and the
// saved layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/band_limited_steps.h"
#include "core/sega/psg.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace sound_analysis;

// Frequency of a tone of period n on the chip.
double ChipFrequency(int period) { return kPsgClockHz / (32.0 * period); }

class PsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PsgSetup(&state, kPsgClockHz, 44100);
    log = new PsgWriteLog{};
    log->frameLength = 59736;
  }
  void TearDown() override { delete log; }

  void Write(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) PsgWriteRegister(&state, b);
  }
  std::vector<int16_t> Frame(int length = 744, uint8_t stereo = 0xFF, int channels = 1) {
    std::vector<int16_t> out(length, 0x5AA5);
    PsgRenderFrame(&state, out.data(), length, stereo, channels, log);
    log->count = 0;
    return out;
  }
  std::vector<int16_t> Frames(int frames, int length = 744, uint8_t stereo = 0xFF, int channels = 1) {
    std::vector<int16_t> all;
    for (int f = 0; f < frames; f++) {
      const std::vector<int16_t> one = Frame(length, stereo, channels);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  }
  // Tone 0 alone at attenuation 0 with period n (latch, then data byte).
  void Tone(int period, int attenuation = 0) {
    Write({0x9F, 0xBF, 0xDF, 0xFF});
    Write({static_cast<uint8_t>(0x80 | (period & 0x0F)), static_cast<uint8_t>(period >> 4),
           static_cast<uint8_t>(0x90 | attenuation)});
  }

  PsgState state;
  PsgWriteLog* log;
};

TEST_F(PsgTest, RegisterWrites) {
  EXPECT_EQ(state.noiseShift, 1u);
  EXPECT_EQ(state.clock, static_cast<uint32_t>(kPsgClockHz));
  EXPECT_EQ(state.stepNumerator, 82701);  // the file's K for this clock
  for (int c = 0; c < 4; c++) EXPECT_EQ(state.attenuation[c], 15) << c;  // silent from the start

  Write({0x80, 0x0F});  // tone 0, period 0x0F0
  EXPECT_EQ(state.periodLow[0], 0);
  EXPECT_EQ(state.periodHigh[0], 0x0F);
  EXPECT_EQ(state.toneStep[0], 82701 / 240);
  Write({0x8F});        // a latch byte alone sets the low bits, and the period
  EXPECT_EQ(state.periodLow[0], 15);
  EXPECT_EQ(state.latchedRegister, 0);
  EXPECT_EQ(state.toneStep[0], 82701 / 255);
  Write({0x3F});        // data: the high bits of the latched tone
  EXPECT_EQ(state.periodHigh[0], 0x3F);
  Write({0xAE, 0x0F, 0xC1, 0x00});
  EXPECT_EQ(state.periodLow[1] + 16 * state.periodHigh[1], 254);
  EXPECT_EQ(state.periodLow[2] + 16 * state.periodHigh[2], 1);
  // Attenuations by latch bytes.
  Write({0x94, 0xB7, 0xDF, 0xF2});
  EXPECT_EQ(state.attenuation[0], 4);
  EXPECT_EQ(state.attenuation[1], 7);
  EXPECT_EQ(state.attenuation[2], 15);
  EXPECT_EQ(state.attenuation[3], 2);
  EXPECT_EQ(state.periodHigh[0], 0x3F);
  // Noise control restarts the register.
  Write({0xE4});
  EXPECT_EQ(state.noiseControl, 0xE4);
  EXPECT_EQ(state.noiseFeedback, 0x14002u);
  EXPECT_EQ(state.noiseShift, 0x0F35u);
  Write({0xE1});
  EXPECT_EQ(state.noiseFeedback, 0x8000u);
}

TEST_F(PsgTest, SilenceIsZeroAndAFullSquareSwingsAQuarterOfTheRange) {
  struct Case {
    int length, channels;
  } cases[] = {{744, 1}, {1484, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    PsgSetup(&state, kPsgClockHz, 44100);
    for (int16_t sample : Frame(c.length, 0xFF, c.channels)) ASSERT_EQ(sample, 0);
    Tone(254);
    Frame(c.length, 0xFF, c.channels);  // past the onset
    const std::vector<int16_t> out = Frame(c.length, 0xFF, c.channels);
    for (int side = 0; side < c.channels; side++) {
      const std::vector<double> x = Centred(out, c.channels, side);
      const double high = *std::max_element(x.begin(), x.end()), low = *std::min_element(x.begin(), x.end());
      EXPECT_NEAR(high, -low, 4) << side;  // rounding at each peak
      // 8192 either side, and up to an eighth of the swing more where the
      // band limit rings at the edges.
      EXPECT_GE(high, 8192) << side;
      EXPECT_LE(high, 8192 + 16384 / 8) << side;
    }
    // Silenced again: back to exactly 0 once the change has passed.
    Write({0x9F});
    Frame(c.length, 0xFF, c.channels);
    for (int16_t sample : Frame(c.length, 0xFF, c.channels)) ASSERT_EQ(sample, 0);
  }
}

// Every period the output can carry, measured from the samples: within a
// cent of the chip's 3579545 / (32 n) Hz.
TEST_F(PsgTest, EveryAudiblePeriodHasTheChipsFrequency) {
  double worst = 0;
  int worstPeriod = 0;
  for (int period = 6; period <= 1023; period++) {
    Tone(period);
    Frame();  // the half wave of the period before
    const std::vector<double> x = Centred(Frames(period > 300 ? 4 : 2));
    const double cents = Cents(Frequency(x, kStepTaps), ChipFrequency(period));
    if (std::fabs(cents) > std::fabs(worst)) worst = cents, worstPeriod = period;
  }
  EXPECT_LT(std::fabs(worst), 1.0) << "period " << worstPeriod;
}

TEST_F(PsgTest, PitchHoldsOverAMinute) {
  for (int period : {7, 254, 1023}) {
    SCOPED_TRACE(period);
    PsgSetup(&state, kPsgClockHz, 44100);
    Tone(period);
    const std::vector<double> x = Centred(Frames(3600));
    EXPECT_LT(std::fabs(Cents(Frequency(x, kStepTaps), ChipFrequency(period))), 0.01);
    // The last second alone: no drift between the start and the end.
    EXPECT_LT(std::fabs(Cents(Frequency(x, x.size() - 44100), ChipFrequency(period))), 0.1);
  }
}

TEST_F(PsgTest, PeriodsZeroAndOneHoldTheOutputHighAndShortOnesAreAboveTheBand) {
  struct Case {
    int period;
    int level;  // once settled
  } cases[] = {{0, 8192}, {1, 8192}, {2, 0}, {5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    PsgSetup(&state, kPsgClockHz, 44100);
    Tone(c.period);
    Frame();
    for (int16_t sample : Frame()) ASSERT_EQ(sample, c.level);
  }
}

// Each step 2 dB down, 15 silent: the level of a low square wave (its RMS
// is its amplitude) against 8192 x 10^(-k/10), the quietest steps too.
TEST_F(PsgTest, AttenuationStepsTwoDecibels) {
  const double full = 8192;
  for (int k = 0; k < 16; k++) {
    SCOPED_TRACE(k);
    PsgSetup(&state, kPsgClockHz, 44100);
    Tone(1000, k);
    Frame();
    const double level = Rms(Centred(Frames(4)));
    if (k == 15) {
      EXPECT_EQ(level, 0);
      continue;
    }
    EXPECT_NEAR(Decibels(level / full), -2.0 * k, 0.05);
  }
}

// White and periodic noise at attenuation 0 as loud as a tone at 0, and
// their steps as the tones'.
TEST_F(PsgTest, NoiseIsAsLoudAsATone) {
  for (uint8_t control : {0xE4, 0xE5, 0xE6, 0xE0}) {
    for (int k : {0, 6, 12}) {
      SCOPED_TRACE(testing::Message() << "control " << int(control) << " attenuation " << k);
      PsgSetup(&state, kPsgClockHz, 44100);
      Write({control, static_cast<uint8_t>(0xF0 | k)});
      Frame();
      EXPECT_NEAR(Decibels(Rms(Centred(Frames(10))) / 8192), -2.0 * k, 0.5);
    }
  }
}

// A data byte after the latch of an attenuation sets it: a fade written in
// two bytes a step, or one data byte a step after a single latch.
TEST_F(PsgTest, DataBytesAfterAVolumeLatchSetTheAttenuation) {
  struct Case {
    std::vector<uint8_t> bytes;
    int channel, attenuation;
  } cases[] = {
      {{0x9F, 0x03}, 0, 3},       {{0xB0, 0x0A}, 1, 10},      {{0xD5, 0x0F}, 2, 15},
      {{0xFF, 0x00}, 3, 0},       {{0x90, 0x21}, 0, 1},       // bits 4-5 of the data byte are not the volume's
      {{0x92, 0x04, 0x06, 0x08}, 0, 8},                       // one latch, then data bytes alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " to " << c.attenuation);
    PsgSetup(&state, kPsgClockHz, 44100);
    for (uint8_t b : c.bytes) PsgWriteRegister(&state, b);
    EXPECT_EQ(state.attenuation[c.channel], c.attenuation);
    for (int other = 0; other < 4; other++) {
      if (other != c.channel) {
        EXPECT_EQ(state.attenuation[other], 15) << other;
      }
    }
  }
  // Heard: tone 0 at 0, faded to 10 by a data byte during the frame.
  Tone(1000, 0);
  Frame();
  PsgLogWrite(log, 59736 / 2, 0x0A);
  Frame();
  const double level = Rms(Centred(Frames(4)));
  EXPECT_NEAR(Decibels(level / 8192), -20, 0.05);
}

// A tone's period changed by a latch byte alone sounds from the next flip
// of its output on, without waiting for a data byte.
TEST_F(PsgTest, ALatchByteAloneChangesThePitchAtOnce) {
  Tone(254);
  Frame();
  std::vector<double> before = Centred(Frames(3));
  PsgLogWrite(log, 59736 / 2, 0x82);  // period 242 from sample 372 on
  const std::vector<double> x = Centred(Frame());
  // The old half wave that is running ends first (at most 114 samples).
  before.insert(before.end(), x.begin(), x.begin() + 372);
  std::vector<double> after(x.begin() + 372 + 114 + kStepTaps, x.end());
  const std::vector<double> later = Centred(Frames(2));
  after.insert(after.end(), later.begin(), later.end());
  EXPECT_LT(std::fabs(Cents(Frequency(before, kStepTaps), ChipFrequency(254))), 1);
  EXPECT_LT(std::fabs(Cents(Frequency(after), ChipFrequency(242))), 1);
}

// Sampled sound played through the volume register of a tone held high:
// a game turns each sample into the attenuation of the nearest 2 dB step
// and writes it at 8 kHz. The output keeps the sample's shape: a 440 Hz
// sine comes out at its amplitude, without the harmonics of a bent curve.
TEST_F(PsgTest, SampledSoundThroughTheVolumeRegisterKeepsItsShape) {
  Tone(0, 15);  // held high, silent
  Frame();
  constexpr double kRate = 8000, kHz = 440;
  std::vector<double> x;
  double t = 0;  // output samples since the start
  for (int frame = 0; frame < 40; frame++) {
    for (; t < 744.0 * (frame + 1); t += 44100 / kRate) {
      const double wanted = 0.5 + 0.45 * std::sin(2 * M_PI * kHz * t / 44100);
      const int k = std::clamp(static_cast<int>(std::lround(-10 * std::log10(wanted))), 0, 14);
      const double inFrame = t - 744.0 * frame;
      PsgLogWrite(log, static_cast<uint32_t>(59736 - inFrame * 59736 / 744), static_cast<uint8_t>(0x90 | k));
    }
    const std::vector<double> part = Centred(Frame());
    x.insert(x.end(), part.begin(), part.end());
  }
  // The sine and its harmonics: a level curve other than the chip's bends
  // the sine and shows as the second and third harmonics.
  const size_t from = 744;
  auto amplitude = [&](double hz) {
    double c = 0, s = 0;
    for (size_t i = from; i < x.size(); i++) {
      const double w = 2 * M_PI * hz * static_cast<double>(i) / 44100;
      c += x[i] * std::cos(w);
      s += x[i] * std::sin(w);
    }
    return 2 * std::sqrt(c * c + s * s) / static_cast<double>(x.size() - from);
  };
  const double sine = amplitude(kHz);
  EXPECT_NEAR(sine, 8192 * 0.45, 256);  // the sine's own amplitude
  // About -30 dB here, from the steps' own rounding; a table other than
  // the chip's 2 dB steps (the older near-linear one gave -12 and -18 dB)
  // bends the sine far more.
  EXPECT_LT(Decibels(amplitude(2 * kHz) / sine), -25);
  EXPECT_LT(Decibels(amplitude(3 * kHz) / sine), -25);
}

TEST_F(PsgTest, NoiseShiftsAtTheChipsRates) {
  // Rates 0-2 shift every 32, 64 and 128 ticks; rate 3 once per tone 2
  // period. Periodic noise with one bit set toggles its output once per
  // 16 shifts.
  struct Case {
    uint8_t control;
    double shiftsPerSecond;
  } cases[] = {{0xE0, kPsgClockHz / 512.0}, {0xE1, kPsgClockHz / 1024.0}, {0xE2, kPsgClockHz / 2048.0},
               {0xE3, kPsgClockHz / (32.0 * 100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.control));
    PsgSetup(&state, kPsgClockHz, 44100);
    Write({0xC4, 0x06, 0xDF});  // tone 2 period 100, silent
    Write({c.control, 0xF0});
    state.noiseShift = 0x8000;  // one bit round the periodic register
    Frame();
    const std::vector<double> x = Centred(Frames(30));
    // The output toggles every 16 shifts: a square of shifts / 32 Hz.
    EXPECT_LT(std::fabs(Cents(Frequency(x, kStepTaps), c.shiftsPerSecond / 32)), 2);
  }
}

TEST_F(PsgTest, StereoRegisterPicksTheChannelsOfEachSide) {
  Write({0x9F, 0xBF, 0xDF, 0xFF});
  Write({0x80, 0x00, 0x90});  // tone 0 held high: 8192
  Frame(1484, 0x0F, 2);
  const std::vector<int16_t> stereo = Frame(1484, 0x0F, 2);
  for (size_t i = 0; i < stereo.size(); i += 2) {
    ASSERT_EQ(stereo[i], 8192);
    ASSERT_EQ(stereo[i + 1], 0);
  }
  Frame(1484, 0x10, 2);
  const std::vector<int16_t> right = Frame(1484, 0x10, 2);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[1], 8192);
  // Mono: a channel sounds when either side enables it.
  Frame(744, 0x0F, 1);
  for (int16_t s : Frame(744, 0x0F, 1)) ASSERT_EQ(s, 8192);
  for (int16_t s : Frame(744, 0x10, 1)) ASSERT_EQ(s, 8192);
  Frame(744, 0xEE, 1);
  for (int16_t s : Frame(744, 0xEE, 1)) ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, LoggedWritesTakeEffectAtTheirStamps) {
  Write({0x9F, 0xBF, 0xDF, 0xFF, 0x80, 0x00});  // tone 0 held high, still silent
  struct Case {
    uint32_t stamp;  // frame cycles still to run
  } cases[] = {{59736 - 10}, {59736 / 2}, {59736 / 3}, {100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    Write({0x9F});
    Frame();
    Frame();
    PsgLogWrite(log, c.stamp, 0x90);
    std::vector<int16_t> out = Frame();
    const std::vector<int16_t> next = Frame();
    out.insert(out.end(), next.begin(), next.end());
    // The step is half-way up half the kernel's width after the write's
    // place among the frame's 744 samples.
    const double at = (59736.0 - c.stamp) * 744 / 59736 + kStepTaps / 2.0;
    int halfway = 0;
    while (out[halfway] < 4096) halfway++;
    EXPECT_NEAR(halfway, at, 1);
    EXPECT_EQ(out.back(), 8192);
  }
  // Writes in log order: a later one at the same time wins.
  Write({0x9F});
  Frame();
  PsgLogWrite(log, 59000, 0x90);
  PsgLogWrite(log, 59000, 0x9F);
  for (int16_t s : Frames(2)) ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, HighSquareWaveIsBandLimited) {
  Tone(28);  // 3995 Hz
  Frame();
  const std::vector<double> x = Centred(Frames(45));
  const Aliasing aliasing = SquareAliasing(x, ChipFrequency(28));
  EXPECT_LT(aliasing.total, -40);
  EXPECT_LT(aliasing.largest, -50);
}

TEST_F(PsgTest, StateBytesKeepTheirOffsets) {
  Write({0x83, 0x21, 0xA5, 0x02, 0xC7, 0x01, 0xE5, 0x93, 0xB1, 0xD2, 0xFD});
  Frames(3);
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
  EXPECT_EQ(bytes[9], 46);   // the amplitude codes of attenuations 3, 1, 2
  EXPECT_EQ(bytes[10], 56);
  EXPECT_EQ(bytes[11], 51);
  EXPECT_EQ(bytes[12], 1);   // 13: 2, halved
  uint32_t step0, k;
  std::memcpy(&step0, bytes + 16, 4);
  std::memcpy(&k, bytes + 48, 4);
  EXPECT_EQ(k, 82701u);
  EXPECT_EQ(step0, 82701u / (3 + 16 * 0x21));
  const uint8_t feedback[4] = {0x02, 0x40, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(bytes + 60, feedback, 4), 0);

  // Loaded and saved again: the same bytes; the waits come back from the
  // phases to within one part in 16384 of a half wave.
  PsgState copy;
  std::memset(static_cast<void*>(&copy), 0x5A, sizeof copy);
  copy.tickTime = state.tickTime;  // the output's sample rate: the machine's, not the file's
  PsgStateFromBytes(&copy, bytes);
  uint8_t again[kPsgStateBytes];
  PsgStateToBytes(copy, again);
  EXPECT_EQ(std::memcmp(bytes, again, kPsgStateBytes), 0);
  const double halfWave = (3 + 16 * 0x21) * 16.0 * 44100;
  EXPECT_NEAR(copy.toneWait[0], state.toneWait[0], halfWave / 16384 + 1);
  EXPECT_EQ(copy.tonePhase[0] & 0x4000, state.tonePhase[0] & 0x4000);
  // Every attenuation comes back, the noise's 12 and 14 too, whose halved
  // codes are those of 13 and 15: byte 13 keeps them, and is 0 for the rest
  // as in older files. A file without it takes the quieter of the two.
  for (int a = 0; a < 16; a++) {
    state.attenuation[0] = state.attenuation[3] = static_cast<uint8_t>(a);
    PsgStateToBytes(state, bytes);
    EXPECT_EQ(bytes[13], a == 12 || a == 14 ? 0x80 | a : 0);
    PsgStateFromBytes(&copy, bytes);
    EXPECT_EQ(copy.attenuation[0], a);
    EXPECT_EQ(copy.attenuation[3], a);
    bytes[13] = 0;
    PsgStateFromBytes(&copy, bytes);
    EXPECT_EQ(copy.attenuation[3], a == 12 || a == 14 ? a + 1 : a);
  }
}

// A state file written by an older build, whose phases ran on as
// accumulators, plays on at its pitch and level.
TEST_F(PsgTest, OlderStateBytesPlay) {
  uint8_t bytes[kPsgStateBytes] = {};
  bytes[1] = 0x0E, bytes[2] = 0x0F;  // tone 0 period 254
  bytes[9] = 63, bytes[10] = 0, bytes[11] = 0, bytes[12] = 0;
  const uint8_t step[4] = {0x45, 0x01, 0x00, 0x00}, phase[4] = {0x00, 0x4F, 0x12, 0x00};
  std::memcpy(bytes + 16, step, 4);
  std::memcpy(bytes + 32, phase, 4);
  const uint8_t k[4] = {0x17, 0x43, 0x01, 0x00}, shift[4] = {0x01, 0, 0, 0};
  const uint8_t feedback[4] = {0x00, 0x80, 0, 0}, clock[4] = {0x60, 0xA0, 0x36, 0x00};  // 3580000
  std::memcpy(bytes + 48, k, 4);
  std::memcpy(bytes + 52, shift, 4);
  std::memcpy(bytes + 60, feedback, 4);
  std::memcpy(bytes + 64, clock, 4);
  PsgStateFromBytes(&state, bytes);
  EXPECT_EQ(state.attenuation[0], 0);
  EXPECT_EQ(state.attenuation[1], 15);
  EXPECT_EQ(state.attenuation[3], 15);
  // Bits 0-13 of the phase, 0xF00 of 16384, say how far the half wave has run.
  EXPECT_NEAR(state.toneWait[0], (16384 - 0xF00) / 16384.0 * 254 * 16 * 44100, 1);
  Frame();
  const std::vector<double> x = Centred(Frames(4));
  EXPECT_LT(std::fabs(Cents(Frequency(x), 3580000 / (32.0 * 254))), 1);
  EXPECT_NEAR(Rms(x), 8192, 384);
}

}  // namespace
