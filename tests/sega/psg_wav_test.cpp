// The sound generator's levels as the program records them: a Master System
// cartridge steps tone 0 through the attenuations, sounds the noise, and
// fades a tone with data bytes after one latch; the levels are measured
// from the --wav file of a headless run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sega/z80_code.h"
#include "tests/support/program_run.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace test_support;
using namespace sound_analysis;

// About ten frames of the Z80's time: 180 rounds of 256 DJNZ.
void Wait(Z80Code& code) { code.LdC(180).Raw({0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9}); }

std::vector<uint8_t> LevelsCartridge() {
  Z80Code code(0);
  code.Di();
  for (uint8_t b : {0x9F, 0xBF, 0xDF, 0xFF}) code.OutValue(0x7F, b);
  code.OutValue(0x7F, 0x88).OutValue(0x7F, 0x3E);  // tone 0, period 1000 (112 Hz)
  for (int k = 0; k <= 15; k++) {
    code.OutValue(0x7F, static_cast<uint8_t>(0x90 | k));
    Wait(code);
  }
  code.OutValue(0x7F, 0xE4).OutValue(0x7F, 0xF0);  // white noise, rate 0, attenuation 0
  Wait(code);
  code.OutValue(0x7F, 0xFF);  // silence between the noise and the tone
  Wait(code);
  code.OutValue(0x7F, 0x90);  // tone 0 at 0 by a latch, then data bytes alone
  Wait(code);
  code.OutValue(0x7F, 0x05);
  Wait(code);
  code.OutValue(0x7F, 0x0A);
  Wait(code);
  code.JrSelf();
  RomBuilder rom;
  rom.Place(code);
  return rom.image;
}

// A stretch of the recording at one level: its level in dB of a full-range
// quarter (8192), or silent.
struct Stretch {
  bool silent;
  double decibels;
  int frames;
};

// Frames of 744 samples grouped into stretches of the same level; frames
// that straddle a change stand alone and are left out.
std::vector<Stretch> Stretches(const std::vector<int16_t>& samples) {
  std::vector<Stretch> all;
  for (size_t at = 0; at + 744 <= samples.size(); at += 744) {
    const double rms = Rms(Centred(std::vector<int16_t>(samples.begin() + at, samples.begin() + at + 744)));
    const bool silent = rms < 1;
    const double db = silent ? 0 : Decibels(rms / 8192);
    if (!all.empty() && all.back().silent == silent && (silent || std::fabs(all.back().decibels - db) < 0.6)) {
      Stretch& last = all.back();
      last.decibels = (last.decibels * last.frames + db) / (last.frames + 1);
      last.frames++;
    } else {
      all.push_back(Stretch{silent, db, 1});
    }
  }
  std::vector<Stretch> kept;
  for (const Stretch& s : all) {
    if (s.frames >= 3) kept.push_back(s);
  }
  return kept;
}

class PsgWavTest : public ProgramTest {
 protected:
  PsgWavTest() : ProgramTest("psg_wav") {}
};

TEST_F(PsgWavTest, AttenuationStepsNoiseAndDataBytesAsRecorded) {
  const std::string rom = folder + "levels.sms";
  WriteBytes(rom, LevelsCartridge());
  ASSERT_EQ(RunProgram("--headless --frames 260 --wav " + Quote(folder + "out.wav") + " " + Quote(rom)), 0)
      << ErrorText();
  const std::vector<int16_t> samples = WavSamples(folder + "out.wav");
  ASSERT_EQ(samples.size(), 260u * 744);
  // The start is silent until the first write; then tone 0 at 0 to 14, off,
  // the noise, off, the tone at 0, 5 and 10.
  std::vector<Stretch> stretches = Stretches(samples);
  if (!stretches.empty() && stretches.front().silent) stretches.erase(stretches.begin());
  ASSERT_GE(stretches.size(), 21u);
  for (int k = 0; k <= 14; k++) ASSERT_FALSE(stretches[k].silent) << "attenuation " << k;
  EXPECT_NEAR(stretches[0].decibels, 0, 0.05) << "a tone at attenuation 0 swings a quarter of the range";
  for (int k = 1; k <= 14; k++) {
    EXPECT_NEAR(stretches[k].decibels - stretches[k - 1].decibels, -2, 0.25) << "step to attenuation " << k;
  }
  EXPECT_TRUE(stretches[15].silent) << "attenuation 15";
  ASSERT_FALSE(stretches[16].silent);
  EXPECT_NEAR(stretches[16].decibels, stretches[0].decibels, 1) << "the noise at 0 against the tone at 0";
  EXPECT_TRUE(stretches[17].silent);
  const double full = stretches[18].decibels;
  EXPECT_NEAR(full, stretches[0].decibels, 0.05);
  EXPECT_NEAR(stretches[19].decibels - full, -10, 0.25) << "a data byte 5 after the latch";
  EXPECT_NEAR(stretches[20].decibels - full, -20, 0.25) << "a data byte 10 after it";
}

}  // namespace
