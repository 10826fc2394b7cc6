// The picture's look in the window (colour correction, the LCD grid, smooth
// scaling) against golden pictures of the demo cartridges at scale 3, and
// which games get which look.
#include "platform/picture_look.h"

#include <algorithm>
#include <cstring>

#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/save_files.h"
#include "shell/demo.h"
#include "shell/headless_run.h"
#include "shell/shell_fixture.h"
#include "support/golden_files.h"
#include "support/program_run.h"

namespace {

class PictureLookTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The demos' slot files go to the test's own save folder.
    saveFolder = SaveGamesFolder();
    MakeFolders(saveFolder);
  }
};

// The demo's picture (RGB565, as display memory holds it) after `frames`.
std::vector<uint16_t> DemoPicture(bool gameGear, int frames, int* width, int* height) {
  static std::vector<uint16_t> pixels;
  static int left;
  pixels.clear();
  left = frames;
  frameHook = [] {
    if (--left > 0) return;
    pixels.resize(static_cast<size_t>(pictureArea.width) * pictureArea.height);
    for (int y = 0; y < pictureArea.height; y++)
      std::memcpy(&pixels[static_cast<size_t>(y) * pictureArea.width],
                  frameBufferBase + (pictureArea.y + y) * rowPitch + pictureArea.x * 2, pictureArea.width * 2);
    quitRequested = true;
  };
  settings.useSound = 0;
  settings.throttle = 0;
  isGameGear = gameGear;
  const std::string gameBoy = DemoCartridgePath();
  LaunchGame(gameGear ? GameGearDemoPath() : gameBoy);
  frameHook = nullptr;
  *width = pictureArea.width;
  *height = pictureArea.height;
  return pixels;
}

TEST_F(PictureLookTest, CorrectedColoursAndTheGridMatchTheirGoldenPictures) {
  const struct {
    const char* golden;
    bool gameGear;
    PictureLook look;
  } cases[] = {
      {"look_gg_corrected_x3.png", true, {true, FilterSharp}},
      {"look_gbc_corrected_x3.png", false, {true, FilterSharp}},
      {"look_gg_grid_x3.png", true, {false, FilterLcdGrid}},
      {"look_gbc_corrected_grid_x3.png", false, {true, FilterLcdGrid}},
  };
  const std::string folder = (root / "shots").string() + "/";
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    int width = 0, height = 0;
    const std::vector<uint16_t> picture = DemoPicture(c.gameGear, 30, &width, &height);
    ASSERT_EQ(picture.size(), static_cast<size_t>(width) * height);
    PictureShot shot;
    shot.width = width * 3;
    shot.height = height * 3;
    LookedPicture(picture.data(), width, width, height, c.look, 3, &shot.rgb);
    const std::string path = folder + c.golden;
    ASSERT_TRUE(WritePng(path, shot));
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadWholeFile(path, &png));
    test_support::ExpectGoldenFile(c.golden, png,
                                   std::string("The ") + (c.gameGear ? "Game Gear" : "Game Boy (Color model)") +
                                       " demo cartridge after 30 frames, drawn at scale 3 with " +
                                       (c.look.correctColours ? "colour correction" : "the console's colours") +
                                       (c.look.filter == FilterLcdGrid ? " and the LCD grid" : ", sharp pixels") +
                                       " (PictureLookTest, tests/shell/picture_look_test.cpp).\n");
  }
}

TEST_F(PictureLookTest, MonochromePalettesMatchTheirGoldenPictures) {
  const uint32_t own[4] = {0xF8F0C8, 0xC8A060, 0x806040, 0x302018};  // the settings' own colours as they ship
  const struct {
    const char* golden;
    uint32_t model;
    uint32_t palette;
  } cases[] = {
      {"look_gb_grey_x3.png", 1, PaletteGrey},
      {"look_gb_green_x3.png", 1, PaletteGreen},
      {"look_gb_own_x3.png", 1, PaletteOwn},
      // A monochrome game on the Color (the automatic model) takes the palette too.
      {"look_gb_green_x3.png", 0, PaletteGreen},
  };
  const std::string folder = (root / "shots").string() + "/";
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    settings.gbModel = c.model;
    settings.monoPalette = c.palette;
    std::copy(own, own + 4, settings.monoShade);
    int width = 0, height = 0;
    const std::vector<uint16_t> picture = DemoPicture(false, 30, &width, &height);
    ASSERT_EQ(picture.size(), static_cast<size_t>(width) * height);
    PictureShot shot;
    shot.width = width * 3;
    shot.height = height * 3;
    LookedPicture(picture.data(), width, width, height, PictureLook{}, 3, &shot.rgb);
    const std::string path = folder + c.golden;
    ASSERT_TRUE(WritePng(path, shot));
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadWholeFile(path, &png));
    static const char* const kNames[] = {"grey", "green", "own (the settings' first four colours)"};
    test_support::ExpectGoldenFile(c.golden, png,
                                   std::string("The Game Boy demo cartridge (a monochrome game) after 30 "
                                               "frames, palette ") +
                                       kNames[c.palette] + ", drawn at scale 3 with sharp pixels; the same on the Game Boy and the "
                                       "Color models (PictureLookTest, tests/shell/picture_look_test.cpp).\n");
  }
}

TEST_F(PictureLookTest, CorrectionMixesTheChannelsAndKeepsWhiteAndBlack) {
  const struct {
    uint16_t rgb565;
    uint8_t want[3];
  } cases[] = {
      {0xFFFF, {240, 240, 240}},  // white: each mix capped at 960
      {0x0000, {0, 0, 0}},
      {0xF800, {201, 0, 46}},     // pure red lends some of itself to blue
      {0x07E0, {31, 186, 31}},    // green to red and blue alike
      {0x001F, {15, 62, 170}},    // blue lends most to green
  };
  for (const auto& c : cases) {
    uint8_t got[3];
    CorrectedColour(c.rgb565, got);
    EXPECT_EQ(got[0], c.want[0]) << std::hex << c.rgb565;
    EXPECT_EQ(got[1], c.want[1]) << std::hex << c.rgb565;
    EXPECT_EQ(got[2], c.want[2]) << std::hex << c.rgb565;
  }
}

TEST_F(PictureLookTest, TheGridIsForTheHandheldsAndCorrectionForTheColourScreens) {
  const struct {
    const char* what;
    bool segaMachine;
    int pictureWidth;
    uint32_t model;
    PictureFilter filter;
    bool corrected;
  } cases[] = {
      {"Game Gear", true, 160, 0, FilterLcdGrid, true},
      {"Master System", true, 256, 0, FilterSharp, false},
      {"Game Boy, automatic (the Color)", false, 160, 0, FilterLcdGrid, true},
      {"Game Boy Color", false, 160, 2, FilterLcdGrid, true},
      {"the monochrome Game Boy", false, 160, 1, FilterLcdGrid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isGameGear = c.segaMachine;
    pictureArea.width = c.pictureWidth;
    settings.gbModel = c.model;
    settings.pictureFilter = FilterLcdGrid;
    settings.colourCorrection = 1;
    PictureLook look = ChosenPictureLook();
    EXPECT_EQ(look.filter, c.filter);
    EXPECT_EQ(look.correctColours, c.corrected);
    settings.colourCorrection = 0;
    settings.pictureFilter = FilterSmooth;
    look = ChosenPictureLook();
    EXPECT_FALSE(look.correctColours) << "off by default";
    EXPECT_EQ(look.filter, FilterSmooth) << "smooth scaling for every picture";
  }
  isGameGear = false;
}

}  // namespace
