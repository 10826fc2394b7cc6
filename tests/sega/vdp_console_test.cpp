// Programs that ask the VDP what the console answers: sprites a line and the
// overflow bit, status bit 6 beside line interrupts, the sprite pattern base
// of register 6 and the table bases of registers 2 and 5, each read back by
// the program through the status port; and whole pictures of the sprite
// pattern base and of a line with nine sprites, with and without every
// sprite drawn, kept as golden images (tests/golden/sms_vdp_*.png).
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "tests/sega/sega_fixture.h"
#include "tests/sega/sega_programs.h"
#include "tests/support/golden_files.h"

namespace {

using namespace test_support;

constexpr uint16_t kStatusSeen = 0xC000;  // the status bits read over the last whole frame
constexpr uint16_t kFramesSeen = 0xC001;
constexpr uint16_t kPaletteAt = 0x1000, kLowPatternsAt = 0x1040, kHighPatternsAt = 0x10A0;
constexpr uint16_t kYBytesAt = 0x1100, kPairsAt = 0x1140, kNamesAt = 0x1200;

struct Sprite {
  uint8_t y, x, pattern;
};

// What a program sets up before it turns the display on.
struct Scene {
  uint8_t reg0 = 0x06;              // mode 4
  uint8_t reg2 = 0xFF, reg5 = 0xFF, reg6 = 0xFF;
  uint8_t reg10 = 0xFF;
  // Where the program writes the tables: where registers 2 and 5 put them.
  uint16_t nameTable = 0x3800, spriteTable = 0x3F00;
  std::vector<Sprite> sprites;      // in table order, then the end marker
  bool tiles = false;               // name table filled with tile 1 (else tile 0, blank)
};

// Patterns 1-3 under each base: from 0x0000 a green checkerboard, a yellow
// frame and nothing; from 0x2000 a white square with a red rim, a red bar
// and a solid white block (the one two sprites collide with).
std::vector<uint8_t> Patterns(bool high) {
  std::vector<uint8_t> out;
  for (int pattern = 1; pattern <= 3; pattern++) {
    for (int r = 0; r < 8; r++) {
      int row[8];
      for (int k = 0; k < 8; k++) {
        const bool rim = r == 0 || r == 7 || k == 0 || k == 7;
        if (!high) {
          row[k] = pattern == 1 ? (((k ^ r) & 1) ? 3 : 0) : pattern == 2 ? (rim ? 4 : 0) : 0;
        } else {
          row[k] = pattern == 1 ? (rim ? 2 : 1) : pattern == 2 ? (r >= 3 && r <= 4 ? 2 : 0) : 1;
        }
      }
      sega_programs::PatternRow(out, row);
    }
  }
  return out;
}

// Background: colour 0 navy, colour 1 grey; sprites: 17 white, 18 red, 19
// green, 20 yellow.
std::vector<uint8_t> Palette(bool gameGear) {
  const uint16_t gg[32] = {0x0400, 0x0888, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0x0000, 0x0FFF, 0x000F, 0x00F0, 0x00FF};
  const uint8_t ms[32] = {0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3F, 0x03, 0x0C, 0x0F};
  std::vector<uint8_t> out(64, 0);
  for (int i = 0; i < 32; i++) {
    if (gameGear) {
      out[2 * i] = static_cast<uint8_t>(gg[i]);
      out[2 * i + 1] = static_cast<uint8_t>(gg[i] >> 8);
    } else {
      out[i] = ms[i];
    }
  }
  return out;
}

// The program: the scene's registers, colours, patterns (the same three
// under both bases), names and sprites; then the display on with no
// interrupt taken, and for ever: every status read of a frame ORed
// together, stored at kStatusSeen when the frame flag comes, and the frames
// counted.
std::vector<uint8_t> Program(bool gameGear, const Scene& scene) {
  RomBuilder rom(0x8000);
  rom.Place(Z80Code(0x0000).Di().Im1().LdSp(0xDFF0).Jp(sega_programs::kSetup));
  const uint16_t spriteTable = scene.spriteTable, nameTable = scene.nameTable;
  Z80Code setup(sega_programs::kSetup);
  setup.VdpRegister(0, scene.reg0)
      .VdpRegister(1, 0x00)
      .VdpRegister(2, scene.reg2)
      .VdpRegister(5, scene.reg5)
      .VdpRegister(6, scene.reg6)
      .VdpRegister(7, 0x00)
      .VdpRegister(8, 0x00)
      .VdpRegister(9, 0x00)
      .VdpRegister(10, scene.reg10)
      .VdpAddress(0x0000, 0xC0).SendBlock(kPaletteAt, 64, 0xBE)
      .VdpAddress(0x0020, 0x40).SendBlock(kLowPatternsAt, 96, 0xBE)
      .VdpAddress(0x2020, 0x40).SendBlock(kHighPatternsAt, 96, 0xBE);
  if (scene.tiles) {
    setup.VdpAddress(nameTable, 0x40);
    for (int block = 0; block < 7; block++) setup.SendBlock(kNamesAt, 256, 0xBE);
  }
  setup.VdpAddress(spriteTable, 0x40).SendBlock(kYBytesAt, 64, 0xBE)
      .VdpAddress(static_cast<uint16_t>(spriteTable + 128), 0x40).SendBlock(kPairsAt, 128, 0xBE)
      .VdpRegister(1, 0x40);  // display on, no interrupts
  const uint16_t frame = setup.Here();
  setup.LdB(0);
  // IN A,(0xBF); OR B; LD B,A; AND 0x80; JR Z back to the IN
  setup.In(0xBF).Raw({0xB0, 0x47, 0xE6, 0x80, 0x28, static_cast<uint8_t>(-8)});
  setup.Raw({0x78}).LdATo(kStatusSeen)  // LD A,B
      .LdAFrom(kFramesSeen).Raw({0x3C}).LdATo(kFramesSeen)
      .Jp(frame);
  rom.Place(setup);

  std::vector<uint8_t> yBytes(64, 0xD0), pairs(128, 0);
  for (size_t i = 0; i < scene.sprites.size(); i++) {
    yBytes[i] = scene.sprites[i].y;
    pairs[2 * i] = scene.sprites[i].x;
    pairs[2 * i + 1] = scene.sprites[i].pattern;
  }
  std::vector<uint8_t> names(256);
  for (size_t i = 0; i < names.size(); i++) names[i] = i % 2 == 0 ? 1 : 0;  // tile 1, no attributes
  rom.Place(kPaletteAt, Palette(gameGear))
      .Place(kLowPatternsAt, Patterns(false))
      .Place(kHighPatternsAt, Patterns(true))
      .Place(kYBytesAt, yBytes)
      .Place(kPairsAt, pairs)
      .Place(kNamesAt, names);
  return rom.image;
}

// Nine sprites side by side on lines 51-58, the first at the left edge of
// the Master System picture (most of them outside the Game Gear's).
std::vector<Sprite> NineOnALine() {
  std::vector<Sprite> sprites;
  for (int i = 0; i < 9; i++) sprites.push_back({50, static_cast<uint8_t>(8 + 24 * i), 1});
  return sprites;
}

// Sprites of patterns 1 and 2 in a row, and two solid blocks (pattern 3) on
// top of each other: they collide when the base gives them pixels.
std::vector<Sprite> PatternBaseSprites() {
  std::vector<Sprite> sprites;
  for (int i = 0; i < 6; i++) sprites.push_back({70, static_cast<uint8_t>(64 + 16 * i), static_cast<uint8_t>(1 + i % 2)});
  sprites.push_back({100, 120, 3});
  sprites.push_back({100, 124, 3});
  return sprites;
}

class VdpConsoleTest : public SegaMachineTest {
 protected:
  // Runs the scene's program for four frames; what it read from the status
  // port over the last whole one.
  uint8_t StatusSeen(bool gameGear, const Scene& scene, bool everySprite = false) {
    StartMachine(gameGear, Program(gameGear, scene));
    MachineOptions options;
    options.noSpriteLimit = everySprite;
    Face().setOptions(options);
    for (int f = 0; f < 4; f++) Face().runFrame(0, PictureBuffer{display.data() + kOrigin, kPitch}, SoundSink{});
    EXPECT_GE(sega.SmsMemory[kFramesSeen], 2) << "the program did not see its frames";
    return sega.SmsMemory[kStatusSeen];
  }
};

TEST_F(VdpConsoleTest, ProgramsReadTheStatusTheConsoleGives) {
  struct Case {
    const char* name;
    Scene scene;
    bool everySprite;
    uint8_t bits;  // of 0x60: overflow and collision
  };
  std::vector<Sprite> eight = NineOnALine();
  eight.pop_back();
  std::vector<Sprite> nineStacked = NineOnALine();
  // Each a line or three lower than another: lines 54-58 cross all nine.
  for (size_t i = 0; i < nineStacked.size(); i++) nineStacked[i].y = static_cast<uint8_t>(50 + i % 4);
  std::vector<Sprite> nineApart = NineOnALine();
  nineApart[8].y = 60;  // below the others: never nine on one line
  const Case cases[] = {
      {"eight on a line", {.sprites = eight}, false, 0x00},
      {"nine on a line", {.sprites = NineOnALine()}, false, 0x40},
      {"nine on a line, every sprite drawn", {.sprites = NineOnALine()}, true, 0x40},
      {"nine whose rows overlap on some lines", {.sprites = nineStacked}, false, 0x40},
      {"nine never on one line", {.sprites = nineApart}, false, 0x00},
      // Line interrupts every 4 lines, never taken: bit 6 stays clear.
      {"line interrupts pending", {.reg0 = 0x16, .reg10 = 3, .sprites = eight}, false, 0x00},
      {"pattern base 0x2000 with register 6 = 0x04", {.reg6 = 0x04, .sprites = PatternBaseSprites()}, false, 0x20},
      {"pattern base 0x2000 with register 6 = 0xFF", {.reg6 = 0xFF, .sprites = PatternBaseSprites()}, false, 0x20},
      {"pattern base 0x0000 with register 6 = 0xFB", {.reg6 = 0xFB, .sprites = PatternBaseSprites()}, false, 0x00},
      {"pattern base 0x0000 with register 6 = 0x00", {.reg6 = 0x00, .sprites = PatternBaseSprites()}, false, 0x00},
      // Register 5: bits 1-6 place the sprite table, whatever the others.
      {"sprite table at 0x1A00 (register 5 = 0x35)",
       {.reg5 = 0x35, .spriteTable = 0x1A00, .sprites = PatternBaseSprites()}, false, 0x20},
      {"sprite table at 0x1A00 (register 5 = 0xB4)",
       {.reg5 = 0xB4, .spriteTable = 0x1A00, .sprites = PatternBaseSprites()}, false, 0x20},
  };
  for (bool gameGear : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(gameGear ? "Game Gear, " : "Master System, ") + c.name);
      EXPECT_EQ(StatusSeen(gameGear, c.scene, c.everySprite) & 0x60, c.bits);
    }
  }
}

// Register 2's bits 1-3 place the name table, whatever the others: the
// program's tiles (tile 1, a checkerboard) show where it wrote them.
TEST_F(VdpConsoleTest, NameTableFollowsRegisterTwo) {
  for (const auto& [reg2, at] : {std::pair<uint8_t, uint16_t>{0xF5, 0x1000}, {0x05, 0x1000}, {0xFF, 0x3800},
                                 {0x0B, 0x2800}, {0x07, 0x1800}}) {
    SCOPED_TRACE(reg2);
    StatusSeen(false, {.reg2 = reg2, .nameTable = at, .sprites = {}, .tiles = true});
    EXPECT_NE(Pixel(1, 0), Pixel(0, 0)) << "no checkerboard in the picture";
  }
}

// The whole Master System picture of a scene against its golden image.
void ExpectGoldenPicture(const std::string& name, const std::vector<uint8_t>& display, int origin, int pitch,
                         const std::string& how) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 192; y++) {
    for (int x = 0; x < 256; x++) {
      const uint32_t pixel = display[origin + y * pitch + 2 * x] | (display[origin + y * pitch + 2 * x + 1] << 8);
      const uint32_t red = pixel >> 11, green = (pixel >> 5) & 0x3F, blue = pixel & 0x1F;
      rgb.push_back(static_cast<uint8_t>(red << 3 | red >> 2));
      rgb.push_back(static_cast<uint8_t>(green << 2 | green >> 4));
      rgb.push_back(static_cast<uint8_t>(blue << 3 | blue >> 2));
    }
  }
  if (UpdatingGoldenFiles()) {
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
      auto* bytes = static_cast<std::vector<uint8_t>*>(context);
      bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_png_to_func(append, &png, 256, 192, 3, rgb.data(), 256 * 3));
    WriteGolden(name, png,
                "The Master System picture of " + how +
                    ", the fourth frame of its program (Program() of tests/sega/vdp_console_test.cpp) run through the "
                    "machine's face. Made by VdpConsoleTest; scripts/update_golden.sh makes it again.\n");
    return;
  }
  int width = 0, height = 0, channels = 0;
  uint8_t* golden = stbi_load(GoldenPath(name).c_str(), &width, &height, &channels, 3);
  ASSERT_NE(golden, nullptr) << "no golden image " << GoldenPath(name);
  const std::vector<uint8_t> want(golden, golden + 3 * width * height);
  stbi_image_free(golden);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 192);
  int differing = 0, first = -1;
  for (size_t i = 0; i < want.size(); i += 3) {
    if (want[i] == rgb[i] && want[i + 1] == rgb[i + 1] && want[i + 2] == rgb[i + 2]) continue;
    if (differing++ == 0) first = static_cast<int>(i / 3);
  }
  EXPECT_EQ(differing, 0) << name << ": first at (" << first % 256 << ", " << first / 256 << ")";
}

TEST_F(VdpConsoleTest, WholePicturesMatchTheirGoldenImages) {
  struct Picture {
    const char* file;
    const char* how;
    Scene scene;
    bool everySprite;
  };
  const Picture pictures[] = {
      {"sms_vdp_pattern_base_04.png", "sprites with register 6 = 0x04 (patterns from 0x2000)",
       {.reg6 = 0x04, .sprites = PatternBaseSprites()}, false},
      {"sms_vdp_pattern_base_ff.png", "sprites with register 6 = 0xFF (patterns from 0x2000)",
       {.reg6 = 0xFF, .sprites = PatternBaseSprites()}, false},
      {"sms_vdp_pattern_base_fb.png", "sprites with register 6 = 0xFB (patterns from 0x0000)",
       {.reg6 = 0xFB, .sprites = PatternBaseSprites()}, false},
      {"sms_vdp_nine_sprites.png", "nine sprites on one line (the ninth not drawn)", {.sprites = NineOnALine()},
       false},
      {"sms_vdp_nine_sprites_all.png", "nine sprites on one line with every sprite drawn (the \"No sprite limit\" "
       "option)", {.sprites = NineOnALine()}, true},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    display.assign(kDisplayBytes, 0xEE);
    StatusSeen(false, p.scene, p.everySprite);
    ExpectGoldenPicture(p.file, display, kOrigin, kPitch, p.how);
  }
}

}  // namespace
