// The program on fixture images written by the test: a Game Gear image and
// a Master System image in a ZIP archive, run headless with a screenshot, a
// WAV file and the debug console capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/sega/sega_programs.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

class CommandLineTest : public ProgramTest {
 protected:
  CommandLineTest() : ProgramTest("sega_command_line") {}
  // Runs the program headless on `rom`; returns its exit status.
  int Run(const std::string& rom, const std::string& extra = "") {
    return RunProgram("--headless --frames 600 --screenshot " + Quote(folder + "out.png") + " --wav " +
                      Quote(folder + "out.wav") + " --debug-console " + Quote(folder + "console.txt") + " " + extra +
                      " " + Quote(rom));
  }
  std::vector<int16_t> Samples() { return WavSamples(folder + "out.wav"); }
};

TEST_F(CommandLineTest, GameGearImageShowsItsPictureAndPlaysItsTones) {
  const std::string rom = folder + "scene.gg";
  WriteBytes(rom, sega_programs::SceneImage(true, false));
  ASSERT_EQ(Run(rom), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  // The checkerboard's red and green, the white squares, the magenta rims.
  int red = 0, green = 0, white = 0, magenta = 0;
  for (int y = 0; y < 144; y++) {
    for (int x = 0; x < 160; x++) {
      const uint32_t c = picture.At(x, y);
      red += c == 0xFF0000;
      green += c == 0x00FF00;
      white += c == 0xFFFFFF;
      magenta += c == 0xFF00FF;
    }
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(green, 500);
  EXPECT_GT(white, 500);
  EXPECT_GT(magenta, 100);

  const std::vector<int16_t> samples = Samples();
  ASSERT_GT(samples.size(), 600u * 700);
  // Two tones at attenuations 2 and 6, 5169 and 2058 either side of the
  // silence at 0: their sums and differences.
  std::map<int, int> levels;
  for (int16_t s : samples) levels[s]++;
  for (int level : {-7227, -3111, 3111, 7227}) EXPECT_GT(levels[level], 1000) << level;
  EXPECT_EQ(ReadBytes(folder + "console.txt"), std::vector<uint8_t>({'T', 'a', 'v', 'r', 'i', 'x', '\n'}));
  // The state of the run was saved under the image's own stem.
  bool saved = false;
  for (const auto& entry : fs::recursive_directory_iterator(folder + "data"))
    saved |= entry.path().filename().string().rfind("GameGear-", 0) == 0 && entry.path().extension() == ".sv0";
  EXPECT_TRUE(saved);
}

TEST_F(CommandLineTest, MasterSystemArchiveShowsTheWholePicture) {
  const std::string rom = folder + "scene.zip";
  // The ".sms" entry ahead of a ".gg" one: the file browser accepts the
  // archive for its Game Gear entry and the Sega loader takes the first.
  ASSERT_TRUE(WriteZip(rom, {{"scene.sms", sega_programs::SceneImage(false, false)},
                             {"other.gg", sega_programs::SceneImage(true, false)}}));
  ASSERT_EQ(Run(rom, "--stereo"), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 192);
  // The blank left column in the backdrop colour (sprite colour 16, dark blue).
  const uint32_t backdrop = picture.At(0, 0);
  EXPECT_EQ(backdrop, 0x0000A5u);
  for (int y = 0; y < 192; y++) {
    for (int x = 0; x < 8; x++) ASSERT_EQ(picture.At(x, y), backdrop) << x << "," << y;
  }
  int red = 0;
  for (int y = 0; y < 192; y++) {
    for (int x = 8; x < 256; x++) red += picture.At(x, y) == 0xFF0000;
  }
  EXPECT_GT(red, 1000);
  // Stereo: both sides carry the tones (the stereo register is 0xFF).
  const std::vector<int16_t> samples = Samples();
  ASSERT_GT(samples.size(), 600u * 1400);
  const SoundingSamples sounding = CountSoundingSamples(samples);
  EXPECT_GT(sounding.left, 10000);
  EXPECT_GT(sounding.right, 10000);
}

TEST_F(CommandLineTest, PlainSmsFilesAndSmsArchivesRunOnTheMasterSystem) {
  const struct {
    const char* name;
    bool archive;
  } cases[] = {{"scene.sms", false}, {"SCENE.SMS", false}, {"only.zip", true}};
  for (const auto& c : cases) {
    const std::string rom = folder + c.name;
    if (c.archive) {
      ASSERT_TRUE(WriteZip(rom, {{"readme.txt", {1, 2, 3}}, {"scene.sms", sega_programs::SceneImage(false, false)}}));
    } else {
      WriteBytes(rom, sega_programs::SceneImage(false, false));
    }
    fs::remove(folder + "out.png");
    ASSERT_EQ(RunProgram("--headless --frames 30 --screenshot " + Quote(folder + "out.png") + " " + Quote(rom)), 0)
        << c.name << ": " << ErrorText();
    const Picture picture = ReadPng(folder + "out.png");
    EXPECT_EQ(picture.width, 256) << c.name;
    EXPECT_EQ(picture.height, 192) << c.name;
  }
}

TEST_F(CommandLineTest, MissingImageExitsWithStatusOne) {
  EXPECT_EQ(Run(folder + "nothing.gg"), 1);
  EXPECT_FALSE(fs::exists(folder + "out.png"));
}

}  // namespace
