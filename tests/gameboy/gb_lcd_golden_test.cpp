// Whole pictures of the LCD renderer: fixture cartridges (background and
// scrolling, the window's start rule, overlapping sprites in both modes,
// LCDC bit 0 in both modes) run headless by the program, each screenshot
// compared pixel by pixel with the expected image kept in tests/golden/
// (gb_lcd_<scene>.png). scripts/update_golden.sh writes them anew after a
// change that alters a picture on purpose; look at them before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/support/golden_files.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct RegisterWrite {
  int line;  // written once LY reads this line; 144 starts each frame
  uint8_t reg, value;
};

struct SpriteEntry {
  int entry, x, y;
  uint8_t tile, attributes;
};

struct Scene {
  std::string name;
  bool colour = false;
  uint8_t lcdc = 0x91;
  uint8_t scx = 0, scy = 0, wy = 0, wx = 0;
  bool quietBackground = false;  // mostly colour 0, so the sprites stand out
  std::vector<SpriteEntry> sprites;
  std::vector<RegisterWrite> writes;  // in the order they come in a frame, from line 144 on
  int frames = 12;                    // the screenshot is of the last
  std::string flags;                  // more of the command line
};

// Tile 0 blank, 1 a diagonal ramp, 2 a check of colours 1 and 2, 3 solid,
// 4 a frame, 5 a ball, 6 an arrow (not symmetric, so flips show).
std::vector<uint8_t> Tiles() {
  std::vector<uint8_t> tiles(16 * 7, 0);
  auto put = [&](int tile, int row, int pixel, int colour) {
    if (colour & 1) tiles[16 * tile + 2 * row] |= static_cast<uint8_t>(0x80 >> pixel);
    if (colour & 2) tiles[16 * tile + 2 * row + 1] |= static_cast<uint8_t>(0x80 >> pixel);
  };
  static const char* const kBall[8] = {"..123...", ".12332..", "1233332.", "2333333.",
                                       "2333331.", ".23331..", "..221...", "........"};
  static const char* const kArrow[8] = {"3.......", "33......", "323.....", "3223....",
                                        "32223...", "3213....", "31......", "3......."};
  for (int r = 0; r < 8; r++) {
    for (int i = 0; i < 8; i++) {
      put(1, r, i, ((i + r) / 2) & 3);
      put(2, r, i, ((i + r) & 1) ? 1 : 2);
      put(3, r, i, 3);
      put(4, r, i, (r == 0 || r == 7 || i == 0 || i == 7) ? 3 : 1);
      put(5, r, i, kBall[r][i] == '.' ? 0 : kBall[r][i] - '0');
      put(6, r, i, kArrow[r][i] == '.' ? 0 : kArrow[r][i] - '0');
    }
  }
  return tiles;
}

GbCartridge SceneCartridge(const Scene& scene) {
  GbCartridgeSpec spec;
  spec.title = "LCD " + scene.name.substr(0, 11);
  spec.cgbFlag = scene.colour ? 0x80 : 0x00;
  GbCartridge cart(spec);

  constexpr uint16_t kTiles = 0x1000, kBgMap = 0x2000, kWindowMap = 0x2400, kSprites = 0x2800;
  constexpr uint16_t kAttributes = 0x2900, kWindowAttributes = 0x2D00, kPalettes = 0x3100;
  const std::vector<uint8_t> tiles = Tiles();
  cart.Place(kTiles, tiles);
  std::vector<uint8_t> bgMap(1024), windowMap(1024), attributes(1024), windowAttributes(1024);
  for (int i = 0; i < 1024; i++) {
    const int x = i & 31, y = i >> 5;
    bgMap[i] = static_cast<uint8_t>(scene.quietBackground ? (x % 4 == 1 ? 2 : 0) : 1 + (x + 2 * y) % 4);
    windowMap[i] = static_cast<uint8_t>(y == 0 || x == 0 ? 4 : 2);
    attributes[i] = static_cast<uint8_t>(((x / 3 + y) & 7) | ((x % 7 == 3) ? 0x20 : 0) | ((y % 5 == 2) ? 0x80 : 0));
    windowAttributes[i] = static_cast<uint8_t>(((x + y) & 3) + 4);
  }
  cart.Place(kBgMap, bgMap);
  cart.Place(kWindowMap, windowMap);
  cart.Place(kAttributes, attributes);
  cart.Place(kWindowAttributes, windowAttributes);
  std::vector<uint8_t> oam(160, 0);
  for (const SpriteEntry& s : scene.sprites) {
    oam[4 * s.entry] = static_cast<uint8_t>(s.y + 16);
    oam[4 * s.entry + 1] = static_cast<uint8_t>(s.x + 8);
    oam[4 * s.entry + 2] = s.tile;
    oam[4 * s.entry + 3] = s.attributes;
  }
  cart.Place(kSprites, oam);
  std::vector<uint8_t> palettes(128);
  for (int w = 0; w < 64; w++) {
    const int p = (w / 4) & 7, c = w & 3;
    const int red = (31 - c * 9 + p * 3) & 31, green = (c * 8 + p * 2) & 31, blue = (p * 4 + c * 3) & 31;
    const uint16_t word = static_cast<uint16_t>(red | green << 5 | blue << 10);
    palettes[2 * w] = static_cast<uint8_t>(word);
    palettes[2 * w + 1] = static_cast<uint8_t>(word >> 8);
  }
  cart.Place(kPalettes, palettes);

  GbCode code;
  code.Di().LdSp(0xFFFE).Io(0x40, 0x00);  // LCD off while video memory is filled
  code.Copy(0x8000, kTiles, static_cast<uint16_t>(tiles.size()));
  code.Copy(0x9800, kBgMap, 1024).Copy(0x9C00, kWindowMap, 1024);
  code.Copy(0xFE00, kSprites, 160);
  if (scene.colour) {
    code.Io(0x4F, 1).Copy(0x9800, kAttributes, 1024).Copy(0x9C00, kWindowAttributes, 1024).Io(0x4F, 0);
    code.Io(0x68, 0x80).Stream(0x69, kPalettes, 64).Io(0x6A, 0x80).Stream(0x6B, kPalettes + 64, 64);
  } else {
    code.Io(0x47, 0xE4).Io(0x48, 0xD2).Io(0x49, 0x1B);
  }
  code.Io(0x42, scene.scy).Io(0x43, scene.scx).Io(0x4A, scene.wy).Io(0x4B, scene.wx);
  code.Io(0x40, scene.lcdc);
  const uint16_t frame = code.Here();
  for (const RegisterWrite& w : scene.writes) {
    const uint16_t wait = code.Here();
    code.LdhFrom(0x44).Cp(static_cast<uint8_t>(w.line)).JrNz(wait);
    code.Io(w.reg, w.value);
  }
  if (scene.writes.empty()) code.Spin();
  else code.Jp(frame);
  cart.Place(code);
  return cart;
}

// Overlaps of every kind: smaller X over a lower entry, equal X, flips and
// palettes, sprites behind the background, and a chain along one line.
std::vector<SpriteEntry> OverlappingSprites() {
  std::vector<SpriteEntry> s = {
      {5, 40, 20, 5, 0x00},  {2, 44, 20, 6, 0x10}, {9, 36, 22, 3, 0x01},   // smaller X over lower entries
      {12, 60, 50, 5, 0x02}, {4, 60, 52, 6, 0x13},                         // equal X: the lower entry
      {0, 100, 80, 6, 0x20}, {39, 96, 83, 6, 0x44}, {20, 98, 86, 5, 0x15},  // flips, palettes
      {7, 20, 110, 3, 0x80}, {8, 24, 112, 5, 0x00}, {30, 140, 108, 5, 0x80},  // behind the background
  };
  // A chain of ten along line 130, entries out of order.
  const int chain[10] = {17, 3, 25, 11, 38, 1, 33, 14, 27, 6};
  for (int k = 0; k < 10; k++)
    s.push_back({chain[k], 10 + 6 * k, 128 + (k & 1) * 3, static_cast<uint8_t>(5 + (k & 1)),
                 static_cast<uint8_t>((k & 7) | ((k & 2) ? 0x10 : 0))});
  return s;
}

std::vector<Scene> Scenes() {
  std::vector<Scene> scenes;
  {
    Scene s;
    s.name = "background";
    s.lcdc = 0x91;
    s.scx = 3;
    s.scy = 5;
    // Scrolled again halfway down; the frame begins as it started.
    s.writes = {{144, 0x43, 3}, {144, 0x42, 5}, {72, 0x43, 125}, {72, 0x42, 200}};
    scenes.push_back(s);
  }
  {
    Scene s;
    s.name = "window";
    s.lcdc = 0xF1;  // window from map 0x9C00, tiles at 0x8000, background
    s.wy = 100;
    s.wx = 47;
    s.writes = {
        {144, 0x4A, 100}, {144, 0x40, 0xF1},
        {30, 0x4A, 20},    // below LY already: no window from here
        {110, 0x4A, 110},  // met on line 110: the window starts
        {118, 0x4A, 200},  // raised again: it stays
        {125, 0x40, 0xD1}, {130, 0x40, 0xF1},  // off for five lines, then on at its next row
    };
    scenes.push_back(s);
  }
  for (bool colour : {false, true}) {
    Scene s;
    s.name = colour ? "sprites_colour" : "sprites_mono";
    s.colour = colour;
    s.lcdc = 0x93;
    s.scx = 1;
    s.quietBackground = true;
    s.sprites = OverlappingSprites();
    scenes.push_back(s);
  }
  for (bool colour : {false, true}) {
    Scene s;
    s.name = colour ? "lcdc0_colour" : "lcdc0_mono";
    s.colour = colour;
    s.lcdc = 0xF3;
    s.wy = 0;
    s.wx = 87;
    s.quietBackground = true;
    s.sprites = OverlappingSprites();
    s.writes = {{144, 0x40, 0xF3}, {40, 0x40, 0xF2}, {100, 0x40, 0xF3}};  // bit 0 clear on lines 40-99
    scenes.push_back(s);
  }
  // Eleven sprites across line 60: the console draws the first ten in OAM
  // order; with "no sprite limit" all eleven.
  for (bool noLimit : {false, true}) {
    Scene s;
    s.name = noLimit ? "sprites_no_limit" : "sprites_limit";
    s.lcdc = 0x93;
    s.quietBackground = true;
    for (int k = 0; k < 11; k++) s.sprites.push_back({10 + k, 8 + 13 * k, 56, 5, static_cast<uint8_t>(k & 1 ? 0x10 : 0)});
    if (noLimit) s.flags = "--no-sprite-limit ";
    scenes.push_back(s);
  }
  // The LCD switched on part way through the second frame (the first and
  // more go by while video memory is filled): that frame shows nothing (the
  // LCD-off colour), the next the rest of the LCD's first frame as nothing
  // and its second from the top.
  for (int frames : {2, 3}) {
    Scene s;
    s.name = "lcd_on_frame" + std::to_string(frames);
    s.lcdc = 0x91;
    s.frames = frames;
    scenes.push_back(s);
  }
  return scenes;
}

class GbLcdGoldenTest : public ProgramTest {
 protected:
  GbLcdGoldenTest() : ProgramTest("gb_lcd_golden") {}
};

TEST_F(GbLcdGoldenTest, FixturePicturesMatchTheExpectedImages) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const std::string rom = folder + scene.name + (scene.colour ? ".gbc" : ".gb");
    const std::string shot = folder + scene.name + ".png";
    WriteBytes(rom, SceneCartridge(scene).image);
    const std::string frames = std::to_string(scene.frames);
    ASSERT_EQ(RunProgram("--headless " + scene.flags + "--frames " + frames + " --screenshot " + Quote(shot) + " " + Quote(rom)), 0)
        << ErrorText();
    const std::string golden = "gb_lcd_" + scene.name + ".png";
    if (UpdatingGoldenFiles()) {
      WriteGolden(golden, ReadBytes(shot),
                  "Screenshot of the LCD scene \"" + scene.name + "\" of GbLcdGoldenTest (tests/gameboy/gb_lcd_golden_test.cpp), " +
                      "its cartridge built by SceneCartridge, run headless for " + frames + " frames:\n  tavrix --headless " +
                      scene.flags + "--frames " + frames + " " +
                      "--screenshot " + scene.name + ".png " + scene.name + (scene.colour ? ".gbc" : ".gb") +
                      "\nMade by that test; scripts/update_golden.sh makes it again.\n");
      continue;
    }
    const Picture want = ReadPng(GoldenPath(golden));
    const Picture got = ReadPng(shot);
    ASSERT_EQ(want.width, 160) << "no expected image at " << GoldenPath(golden);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < want.height; y++) {
      for (int x = 0; x < want.width; x++) {
        if (got.At(x, y) == want.At(x, y)) continue;
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
  }
}

}  // namespace
