// The sound generator as a game drives it: Z80 programs write the sound
// port during the frames, and the frames' samples are measured.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/sega/machine.h"
#include "core/sega/psg.h"
#include "tests/sega/sega_fixture.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace sound_analysis;

class PsgMachineTest : public SegaMachineTest {
 protected:
  // Runs `frames` frames of the program at 0, one channel of sound each.
  std::vector<double> Run(const Z80Code& program, int frames) {
    RomBuilder rom;
    rom.Place(program);
    StartMachine(true, rom.image);
    std::vector<int16_t> all;
    for (int f = 0; f < frames; f++) {
      SegaEmulateFrame();
      std::vector<int16_t> block(744);
      PsgRenderFrame(&sega.psg, block.data(), 744, sega.ggStereo, 1, &sega.psgWriteLog);
      all.insert(all.end(), block.begin(), block.end());
    }
    return Centred(all);
  }
};

// Silences the other channels, then tone 0 at period n and attenuation 0.
Z80Code ToneProgram(int period) {
  Z80Code code(0);
  code.Di();
  for (uint8_t b : {0xBF, 0xDF, 0xFF}) code.OutValue(0x7F, b);
  code.OutValue(0x7F, static_cast<uint8_t>(0x80 | (period & 0x0F)));
  code.OutValue(0x7F, static_cast<uint8_t>(period >> 4));
  code.OutValue(0x7F, 0x90);
  return code;
}

// A game that writes no sound is silent at 0 from its first frame, in
// mono and in stereo: starting it makes no step.
TEST_F(PsgMachineTest, AGameWithoutSoundIsSilentFromItsFirstFrame) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    RomBuilder rom;
    rom.Place(Z80Code(0).Di().JrSelf());
    StartMachine(true, rom.image);
    for (int f = 0; f < 3; f++) {
      SegaEmulateFrame();
      std::vector<int16_t> block(744 * channels, 0x5AA5);
      PsgRenderFrame(&sega.psg, block.data(), static_cast<int>(block.size()), sega.ggStereo, channels, &sega.psgWriteLog);
      for (int16_t sample : block) ASSERT_EQ(sample, 0);
    }
    SegaMachineFree();
  }
}

TEST_F(PsgMachineTest, TonePeriodsHaveTheChipsFrequencies) {
  for (int period : {6, 28, 100, 254, 255, 511, 700, 1023}) {
    SCOPED_TRACE(period);
    Z80Code code = ToneProgram(period);
    code.JrSelf();
    const std::vector<double> x = Run(code, 8);
    const double chip = kPsgClockHz / (32.0 * period);
    EXPECT_LT(std::fabs(Cents(Frequency(x, 744), chip)), 1.0) << Frequency(x, 744) << " Hz against " << chip;
    SegaMachineFree();
  }
}

// A sweep that writes only latch bytes (the high bits stay the same): each
// of the 13 steps, about a frame apart, sounds at its own pitch.
TEST_F(PsgMachineTest, ASweepOfLatchBytesAloneSoundsEveryStep) {
  Z80Code code = ToneProgram(0x0FF);
  for (int low = 0x0E; low >= 0x02; low--) {
    // About a frame: 18 x (256 DJNZ of 13 cycles and the loop's own).
    code.LdC(18).Raw({0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9});
    code.OutValue(0x7F, static_cast<uint8_t>(0x80 | low));
  }
  code.JrSelf();
  const std::vector<double> x = Run(code, 16);
  // The periods the waves between rising crossings have, and how often.
  std::map<int, int> periods;
  double last = -1;
  for (size_t i = 1; i < x.size(); i++) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = static_cast<double>(i - 1) - x[i - 1] / (x[i] - x[i - 1]);
      if (last >= 0) periods[static_cast<int>(std::lround((t - last) / sound_analysis::kSampleRate * kPsgClockHz / 32))]++;
      last = t;
    }
  }
  for (int period = 0x0F2; period <= 0x0FF; period++) EXPECT_GE(periods[period], 4) << std::hex << period;
}

}  // namespace
