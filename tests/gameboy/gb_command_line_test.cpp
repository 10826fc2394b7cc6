// The program on Game Boy fixture images written by the test: a monochrome
// and a colour image (the latter also inside a ZIP archive) run headless for
// 600 frames with a screenshot and a WAV file, and the serial capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

class GbCommandLineTest : public ProgramTest {
 protected:
  GbCommandLineTest() : ProgramTest("gb_command_line") {}
  int Run(const std::string& rom, const std::string& extra = "") {
    return RunProgram("--headless --frames 600 --screenshot " + Quote(folder + "out.png") + " --wav " +
                      Quote(folder + "out.wav") + " " + extra + " " + Quote(rom));
  }
  std::vector<int16_t> Samples() { return WavSamples(folder + "out.wav"); }
  bool Saved(const std::string& name) { return fs::exists(folder + "data/tavrix/SAVED_GAMES/" + name); }
};

TEST_F(GbCommandLineTest, MonochromeImageDrawsInFourGreysAndSounds) {
  const std::string rom = folder + "busy.gb";
  WriteBytes(rom, BusyCartridge(false).image);
  ASSERT_EQ(Run(rom), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  const std::set<uint32_t> colours = picture.Colours();
  EXPECT_GE(colours.size(), 3u);
  EXPECT_LE(colours.size(), 4u);
  EXPECT_TRUE(colours.count(0x000000));
  // The window's top edge (frame tiles, colour 3: black) from column 80 on line 88.
  int black = 0;
  for (int x = 80; x < 160; x++) black += picture.At(x, 88) == 0x000000;
  EXPECT_GT(black, 60);

  const std::vector<int16_t> samples = Samples();
  EXPECT_EQ(samples.size(), 600u * 744);
  const std::set<int16_t> levels(samples.begin(), samples.end());
  EXPECT_GT(levels.size(), 10u);
  EXPECT_TRUE(Saved(SaveStemOf("BUSY MONO", BusyCartridge(false).image) + ".sv0"));
}

TEST_F(GbCommandLineTest, ColourImageFromAnArchivePlaysInStereo) {
  const std::string rom = folder + "busy.zip";
  ASSERT_TRUE(WriteZip(rom, {{"busy.gbc", BusyCartridge(true).image}}));
  ASSERT_EQ(Run(rom, "--stereo"), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  const std::set<uint32_t> colours = picture.Colours();
  EXPECT_GT(colours.size(), 16u);

  const std::vector<int16_t> samples = Samples();
  EXPECT_EQ(samples.size(), 600u * 1484);
  const SoundingSamples sounding = CountSoundingSamples(samples);
  EXPECT_GT(sounding.left, 10000);
  EXPECT_GT(sounding.right, 10000);
  EXPECT_TRUE(Saved(SaveStemOf("BUSY COLOUR", BusyCartridge(true).image) + ".sv0"));
}

TEST_F(GbCommandLineTest, SerialCaptureTakesEveryByteSent) {
  GbCartridge cart;
  GbCode code;
  code.Di();
  for (char c : std::string("Tavrix\n")) code.Io(0x01, static_cast<uint8_t>(c)).Io(0x02, 0x81);
  code.Io(0x01, 'X').Io(0x02, 0x01);  // no transfer started: not sent
  code.Spin();
  cart.Place(code);
  const std::string rom = folder + "serial.gb";
  WriteBytes(rom, cart.image);
  ASSERT_EQ(Run(rom, "--serial '" + folder + "serial.txt'"), 0) << ErrorText();
  EXPECT_EQ(ReadBytes(folder + "serial.txt"), std::vector<uint8_t>({'T', 'a', 'v', 'r', 'i', 'x', '\n'}));
}

TEST_F(GbCommandLineTest, MissingImageExitsWithStatusOne) {
  EXPECT_EQ(Run(folder + "nothing.gbc"), 1);
  EXPECT_NE(ErrorText().find("Unable to load game ROM image"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder + "out.png"));
}

}  // namespace
