// The parts of the command line's runs that both the headless runner and
// the window use: the frame script, when it is wanted and when --frames has
// run out, and the picture kept for --screenshot.
#include "shell/headless_run.h"

#include <stb_image.h>

#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "platform/display.h"
#include "shell/shell_fixture.h"

namespace {

class HeadlessRunTest : public ShellTest {
 protected:
  void TearDown() override {
    frameHook = nullptr;
    pictureArea = PictureArea{};
    ShellTest::TearDown();
  }
};

TEST_F(HeadlessRunTest, ScriptIsWantedForFramesPressesOrStats) {
  struct Case {
    const char* what;
    int32_t frames;
    bool press, stats, wanted;
  } cases[] = {
      {"nothing asked", -1, false, false, false}, {"--frames", 120, false, false, true},
      {"--press", -1, true, false, true},         {"--stats", -1, false, true, true},
      {"all three", 5, true, true, true},
  };
  for (const Case& c : cases) {
    Options options;
    options.frames = c.frames;
    if (c.press) options.presses.push_back({1, 2, 0x08});
    options.stats = c.stats;
    EXPECT_EQ(WantsFrameScript(options), c.wanted) << c.what;
  }
}

TEST_F(HeadlessRunTest, FrameLimitIsReachedOnceTheLastFrameHasRun) {
  struct Case {
    int32_t frames, run;
    bool reached;
  } cases[] = {{-1, 0, false}, {-1, 100000, false}, {120, 0, false}, {120, 119, false}, {120, 120, true},
               {120, 121, true}, {1, 1, true}};
  for (const Case& c : cases) {
    Options options;
    options.frames = c.frames;
    EXPECT_EQ(FrameLimitReached(options, c.run), c.reached) << c.frames << " frames, " << c.run << " run";
  }
}

TEST_F(HeadlessRunTest, ScriptHoldsThePressesAndQuitsAfterTheFrames) {
  Options options;
  options.frames = 4;
  options.presses = {{1, 2, 0x08}, {2, 3, 0x10}};
  PadBits = 0x01;  // a key of the real keyboard
  InstallFrameScript(options);
  ASSERT_NE(frameHook, nullptr);
  EXPECT_EQ(ScriptedFrames(), 0);
  struct Step {
    uint32_t padBits;
    bool quit;
  } steps[] = {{0x09, false}, {0x19, false}, {0x11, false}, {0x01, true}, {0x01, true}};
  for (int i = 0; i < 5; i++) {
    frameHook();
    EXPECT_EQ(ScriptedFrames(), i + 1);
    EXPECT_EQ(PadBits, steps[i].padBits) << "frame " << i + 1;
    EXPECT_EQ(quitRequested, steps[i].quit) << "frame " << i + 1;
  }
}

TEST_F(HeadlessRunTest, PictureIsKeptAndWrittenAsPng) {
  SetDisplaySize(kDisplayWidth, kDisplayHeight);
  ReadDisplayGeometry();
  pictureArea = PictureArea{8, 38, 160, 144};
  FillDisplayRect(0, 0, kDisplayWidth, kDisplayHeight, 0x0000);
  FillDisplayRect(8, 38, 88, 182, 0xF800);     // the left half red
  FillDisplayRect(88, 38, 168, 182, 0x07FF);   // the right half cyan
  PictureShot shot;
  ASSERT_TRUE(CapturePicture(&shot));
  ASSERT_EQ(shot.width, 160);
  ASSERT_EQ(shot.height, 144);
  ASSERT_EQ(shot.rgb.size(), 160u * 144 * 3);
  auto at = [&](int x, int y) {
    const uint8_t* p = &shot.rgb[(y * 160 + x) * 3];
    return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(79, 143), 0xFF0000u);
  EXPECT_EQ(at(80, 0), 0x00FFFFu);
  EXPECT_EQ(at(159, 143), 0x00FFFFu);

  const std::string path = (root / "shot.png").string();
  ASSERT_TRUE(WritePng(path, shot));
  int width = 0, height = 0, channels = 0;
  uint8_t* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 144);
  EXPECT_TRUE(std::equal(shot.rgb.begin(), shot.rgb.end(), pixels));
  stbi_image_free(pixels);

  EXPECT_FALSE(WritePng((root / "none" / "shot.png").string(), shot)) << "no such folder";
  pictureArea.width = 0;
  EXPECT_FALSE(CapturePicture(&shot));
  EXPECT_FALSE(WritePng(path, PictureShot{})) << "nothing captured";
}

}  // namespace
