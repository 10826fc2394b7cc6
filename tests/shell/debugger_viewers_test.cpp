// What the viewers work out from a machine's state: the sprites the line
// limits drop, and where the Sega picture lies on its name table, on
// cartridges that set the VDP up and are run through the face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "shell/debugger_viewers.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/sega/z80_code.h"

namespace {

TEST(DebuggerViewers, TheEleventhSpriteOnALineIsMarkedDropped) {
  uint8_t table[160] = {};  // Y 0: every sprite above the picture
  // Twelve sprites on lines 20-27 (Y + 16 = 36), then one on 24-31 that
  // meets ten of them from line 24, so it is dropped there too.
  for (int n = 0; n < 12; ++n) table[n * 4] = 36;
  table[12 * 4] = 40;
  const uint64_t dropped = GbSpritesDropped(table, false);
  EXPECT_EQ(dropped, (uint64_t{1} << 10) | (uint64_t{1} << 11) | (uint64_t{1} << 12));
  // Sprite 12 alone below line 28 for 8x8; at 8x16 the first twelve reach
  // line 35 and drop it all the same, and off the picture nothing counts.
  EXPECT_EQ(GbSpritesDropped(table, true), dropped);
  uint8_t offPicture[160] = {};
  for (int n = 0; n < 40; ++n) offPicture[n * 4] = 200;  // below line 143
  EXPECT_EQ(GbSpritesDropped(offPicture, false), 0u);
}

TEST(DebuggerViewers, AGameBoyMapPixelTakesItsEntrysTileAndOnTheColorItsAttributes) {
  std::vector<uint8_t> bank0(0x2000, 0), bank1(0x2000, 0);
  // Tile 1 at 8010: pixel (0, 0) colour 1, (7, 7) colour 3; in bank 1
  // pixel (0, 0) colour 2. Tile 1 from 9000 (at 9010): pixel (1, 0) colour 1.
  bank0[0x10] = 0x80;
  bank0[0x1E] = bank0[0x1F] = 0x01;
  bank1[0x11] = 0x80;
  bank0[0x1010] = 0x40;
  bank0[0x1800 + 3 * 32 + 2] = 0x01;  // 9800 map, column 2 row 3
  bank0[0x1C00] = 0x01;               // 9C00 map, column 0 row 0
  struct Case {
    uint8_t attribute;
    bool colour, highMap, unsignedTiles;
    int x, y;
    int palette, pixel;
  };
  const Case cases[] = {
      {0x00, false, false, true, 16, 24, 0, 1},  // the tile's first pixel
      {0x00, false, false, true, 23, 31, 0, 3},  // its last
      {0x05, true, false, true, 16, 24, 5, 1},   // palette 5
      {0x20, true, false, true, 23, 24, 0, 1},   // flipped across
      {0x20, true, false, true, 16, 24, 0, 0},
      {0x40, true, false, true, 23, 24, 0, 3},   // flipped up and down
      {0x08, true, false, true, 16, 24, 0, 2},   // its pattern from bank 1
      {0x00, false, true, false, 1, 0, 0, 1},    // tile 1 from 9000
      {0x00, false, true, true, 1, 0, 0, 0},     // tile 1 from 8000
  };
  for (const Case& c : cases) {
    bank1[0x1800 + 3 * 32 + 2] = c.attribute;
    const GbMapPixel pixel = GbMapPixelAt(bank0.data(), c.colour ? bank1.data() : nullptr, c.highMap, c.unsignedTiles, c.x, c.y);
    EXPECT_EQ(pixel.palette, c.palette) << "attribute " << int{c.attribute} << " at " << c.x << "," << c.y;
    EXPECT_EQ(pixel.colour, c.pixel) << "attribute " << int{c.attribute} << " at " << c.x << "," << c.y;
  }
}

TEST(DebuggerViewers, ASegaNameTablePixelTakesItsEntrysPatternFlipsAndPalette) {
  std::vector<uint8_t> vram(0x4000, 0);
  SegaVdpView view;
  view.vram = vram.data();
  view.registers[2] = 0x0E;  // names at 3800
  // Pattern 101 (the entry's ninth bit): pixel (0, 0) colour 1, (7, 7) 15.
  vram[0x101 * 32] = 0x80;
  for (int p = 0; p < 4; ++p) vram[0x101 * 32 + 7 * 4 + p] = 0x01;
  struct Case {
    uint16_t entry;
    int x, y, colour;
  };
  // The entry of column 1, row 2: its pixel (0, 0) is the table's (8, 16).
  const Case cases[] = {
      {0x0101, 8, 16, 1},  {0x0101, 15, 23, 15}, {0x0301, 15, 16, 1},  // flipped across
      {0x0501, 8, 23, 1},  {0x0901, 8, 16, 17},  {0x0001, 8, 16, 0},   // flipped down; sprite palette; pattern 1
  };
  for (const Case& c : cases) {
    vram[0x3800 + 2 * 64 + 2] = static_cast<uint8_t>(c.entry);
    vram[0x3800 + 2 * 64 + 3] = static_cast<uint8_t>(c.entry >> 8);
    EXPECT_EQ(SegaNamePixel(view, c.x, c.y), c.colour) << "entry " << c.entry << " at " << c.x << "," << c.y;
  }
}

// A Sega cartridge that writes the VDP registers given (number, value) and
// the sprite table's Y bytes and X, N pairs at 0x3F00, turns the display
// on with register 1 and waits with interrupts off.
struct SegaSetUp {
  std::vector<std::pair<int, uint8_t>> registers;
  std::vector<uint8_t> yBytes;
  std::vector<uint8_t> xnPairs;
  uint8_t register1 = 0x40;
};

constexpr uint16_t kYBytesAt = 0x1000, kPairsAt = 0x1100;

std::vector<uint8_t> SegaImage(const SegaSetUp& setUp) {
  RomBuilder rom(0x8000);
  Z80Code code(0x0000);
  code.Di().Im1().LdSp(0xDFF0);
  code.VdpRegister(5, 0xFF);  // the sprite table at 0x3F00
  for (const auto& [number, value] : setUp.registers) code.VdpRegister(number, value);
  if (!setUp.yBytes.empty()) code.VdpAddress(0x3F00, 0x40).SendBlock(kYBytesAt, static_cast<int>(setUp.yBytes.size()), 0xBE);
  if (!setUp.xnPairs.empty())
    code.VdpAddress(0x3F80, 0x40).SendBlock(kPairsAt, static_cast<int>(setUp.xnPairs.size()), 0xBE);
  code.VdpRegister(1, setUp.register1).JrSelf();
  rom.Place(code);
  if (!setUp.yBytes.empty()) rom.Place(kYBytesAt, setUp.yBytes);
  if (!setUp.xnPairs.empty()) rom.Place(kPairsAt, setUp.xnPairs);
  return rom.image;
}

class SegaViewerTest : public ::testing::Test {
 protected:
  // Runs the cartridge for two frames and reads the VDP through the face.
  SegaVdpView Run(Console console, const SegaSetUp& setUp) {
    image = SegaImage(setUp);
    GameImage game;
    game.console = console;
    game.bytes = image.data();
    game.size = image.size();
    std::string error;
    face = &FaceFor(console);
    EXPECT_TRUE(face->load(game, &error)) << error;
    for (int f = 0; f < 2; ++f) face->runFrame(0, PictureBuffer{}, SoundSink{});
    SegaVdpView view;
    EXPECT_TRUE(ReadSegaVdp(*face, &view));
    return view;
  }
  void TearDown() override {
    if (face) face->end();
  }
  const MachineFace* face = nullptr;
  std::vector<uint8_t> image;
};

size_t Count(const std::vector<uint8_t>& shown, uint8_t kind) {
  return static_cast<size_t>(std::count(shown.begin(), shown.end(), kind));
}
uint8_t At(const std::vector<uint8_t>& shown, int x, int y) { return shown[y * 256 + x]; }

TEST_F(SegaViewerTest, TheRegistersComeBackAsTheVdpKeepsThem) {
  const SegaVdpView view = Run(Console::MasterSystem, {{{0, 0xF6}, {2, 0xFF}, {6, 0xFB}, {7, 0xF3}, {8, 0x28}, {9, 0x10}, {10, 0x17}},
                                                       {0xD0}, {}, 0x63});
  EXPECT_FALSE(view.gameGear);
  // Register 0's mode bits and register 2's, 6's and 7's unused ones are
  // not kept.
  const uint8_t expected[11] = {0xF0, 0x63, 0x0E, 0, 0, 0x7E, 0x00, 0x03, 0x28, 0x10, 0x17};
  for (int n = 0; n < 11; ++n) EXPECT_EQ(view.registers[n], expected[n]) << "register " << n;
  EXPECT_EQ(view.status & 0x80, 0x80);  // a frame has ended unread
  // The Game Gear takes neither the column blank nor the top rows' lock.
  const SegaVdpView gameGear = Run(Console::GameGear, {{{0, 0xF6}, {8, 0x28}, {9, 0x10}}, {0xD0}, {}});
  EXPECT_TRUE(gameGear.gameGear);
  EXPECT_EQ(gameGear.registers[0], 0x90);
  EXPECT_EQ(gameGear.registers[8], 0x28);
  EXPECT_EQ(gameGear.registers[9], 0x10);
}

TEST_F(SegaViewerTest, TheRegionsCopyOfTheRegistersIsMadeAfreshAfterEachFrame) {
  // A front end that took the regions before the game set its registers
  // (as the libretro core does at the start) sees them after the frame.
  image = SegaImage({{{8, 0x28}, {10, 0x17}}, {0xD0}, {}});
  GameImage game;
  game.console = Console::GameGear;
  game.bytes = image.data();
  game.size = image.size();
  std::string error;
  face = &FaceFor(Console::GameGear);
  ASSERT_TRUE(face->load(game, &error)) << error;
  const std::vector<MemoryRegion> regions = face->memoryRegions();
  const auto vdp = std::find_if(regions.begin(), regions.end(),
                                [](const MemoryRegion& r) { return r.address == kSegaVdpRegion; });
  ASSERT_NE(vdp, regions.end());
  EXPECT_EQ(vdp->bytes[8], 0x00);
  EXPECT_EQ(vdp->bytes[1], 0x00);
  face->runFrame(0, PictureBuffer{}, SoundSink{});
  EXPECT_EQ(vdp->bytes[8], 0x28);
  EXPECT_EQ(vdp->bytes[10], 0x17);
  EXPECT_EQ(vdp->bytes[1], 0x40);  // the display on
}

TEST_F(SegaViewerTest, TheGameGearPictureIsItsWindowOfTheScreenAtTheScroll) {
  struct Case {
    uint8_t scrollX, scrollY;
    int left, top;  // the picture's first pixel on the name table
  };
  // The 160 x 144 window starts 48 pixels in and 24 lines down the screen;
  // the table is 256 wide and 224 high, and the picture goes round it.
  const Case cases[] = {{0x00, 0x00, 48, 24}, {0x10, 0x20, 32, 56}, {0x00, 0xC0, 48, 216}, {0x40, 0x00, 240, 24}};
  for (const Case& c : cases) {
    const SegaVdpView view = Run(Console::GameGear, {{{8, c.scrollX}, {9, c.scrollY}}, {0xD0}, {}});
    const std::vector<uint8_t> shown = SegaShownArea(view);
    SCOPED_TRACE(testing::Message() << "scroll " << int{c.scrollX} << "," << int{c.scrollY});
    EXPECT_EQ(Count(shown, kSegaShown), 160u * 144u);
    EXPECT_EQ(Count(shown, kSegaBlanked), 0u);
    EXPECT_EQ(At(shown, c.left, c.top), kSegaShown);
    EXPECT_EQ(At(shown, (c.left + 159) & 255, (c.top + 143) % 224), kSegaShown);
    EXPECT_EQ(At(shown, (c.left - 1) & 255, c.top), kSegaHidden);
    EXPECT_EQ(At(shown, c.left, (c.top + 223) % 224), kSegaHidden);
    EXPECT_EQ(At(shown, (c.left + 160) & 255, c.top), kSegaHidden);
    EXPECT_EQ(At(shown, c.left, (c.top + 144) % 224), kSegaHidden);
  }
}

TEST_F(SegaViewerTest, TheMasterSystemPictureKeepsItsLockedRowsAndColumnsAndTheBlankColumn) {
  // Scroll x 0x28: the picture starts 216 pixels in, 16 lines down; the
  // top 16 lines are not scrolled across, the left column is blank.
  const SegaVdpView view = Run(Console::MasterSystem, {{{0, 0x66}, {8, 0x28}, {9, 0x10}}, {0xD0}, {}});
  std::vector<uint8_t> shown = SegaShownArea(view);
  EXPECT_EQ(Count(shown, kSegaShown) + Count(shown, kSegaBlanked), 256u * 192u);
  EXPECT_EQ(Count(shown, kSegaBlanked), 8u * 192u);
  EXPECT_EQ(At(shown, 0, 16), kSegaBlanked);   // line 0 from the table's left edge
  EXPECT_EQ(At(shown, 8, 16), kSegaShown);
  EXPECT_EQ(At(shown, 216, 32), kSegaBlanked);  // line 16 at the scroll
  EXPECT_EQ(At(shown, 224, 32), kSegaShown);
  EXPECT_EQ(At(shown, 0, 32), kSegaShown);      // picture x 40, round the edge
  EXPECT_EQ(At(shown, 215, 32), kSegaShown);    // picture x 255
  EXPECT_EQ(At(shown, 0, 15), kSegaHidden);

  // With the vertical lock too, picture columns 192 on show the table's
  // rows as the lines are numbered.
  const SegaVdpView locked = Run(Console::MasterSystem, {{{0, 0xE6}, {8, 0x28}, {9, 0x10}}, {0xD0}, {}});
  shown = SegaShownArea(locked);
  EXPECT_EQ(At(shown, 151, 196), kSegaShown);  // line 180, picture x 191, scrolled
  EXPECT_EQ(At(shown, 152, 196), kSegaHidden);
  EXPECT_EQ(At(shown, 152, 180), kSegaShown);  // line 180, picture x 192, not scrolled
}

TEST_F(SegaViewerTest, TheNinthSpriteOnAPictureLineIsMarkedDropped) {
  struct Case {
    Console console;
    uint8_t register1;  // 8x8, or zoomed to 16 lines
    std::vector<int> dropped;
  };
  // Sprites 0-9 on one band of lines, sprite 10 eight lines lower, then
  // one above the Game Gear's window, then the end mark. The ninth and
  // tenth of the band are dropped; sprite 10 meets the band's ten only when
  // the zoom makes them 16 lines high; the one above the window is on the
  // Master System's picture and meets nobody.
  SegaSetUp setUp;
  for (int n = 0; n < 10; ++n) setUp.yBytes.push_back(0x30);
  setUp.yBytes.push_back(0x38);
  setUp.yBytes.push_back(0x04);
  setUp.yBytes.push_back(0xD0);
  setUp.yBytes.push_back(0x30);  // after the end mark: no sprite
  for (int n = 0; n < 14; ++n) {
    setUp.xnPairs.push_back(static_cast<uint8_t>(60 + n * 8));
    setUp.xnPairs.push_back(static_cast<uint8_t>(n));
  }
  const Case cases[] = {
      {Console::GameGear, 0x40, {8, 9}},
      {Console::GameGear, 0x41, {8, 9, 10}},
      {Console::MasterSystem, 0x40, {8, 9}},
      {Console::MasterSystem, 0x41, {8, 9, 10}},
  };
  for (const Case& c : cases) {
    setUp.register1 = c.register1;
    const SegaVdpView view = Run(c.console, setUp);
    const std::vector<SegaSprite> sprites = SegaSprites(view);
    SCOPED_TRACE(testing::Message() << (c.console == Console::GameGear ? "Game Gear" : "Master System") << " register 1 "
                                    << int{c.register1});
    ASSERT_EQ(sprites.size(), 12u);
    std::vector<int> dropped;
    for (const SegaSprite& s : sprites)
      if (s.dropped) dropped.push_back(s.number);
    EXPECT_EQ(dropped, c.dropped);
    // The band's ninth and tenth are left out of all its lines; sprite 10
    // of the first line it shares with them to their last.
    const int band = 0x31 - (c.console == Console::GameGear ? 24 : 0), tall = (c.register1 & 1) ? 16 : 8;
    EXPECT_EQ(sprites[8].cutFrom, band);
    EXPECT_EQ(sprites[9].cutTo, band + tall - 1);
    if (sprites[10].dropped) {
      EXPECT_EQ(sprites[10].cutFrom, band + 8);
      EXPECT_EQ(sprites[10].cutTo, band + tall - 1);
    }
    const int left = c.console == Console::GameGear ? 48 : 0, top = c.console == Console::GameGear ? 24 : 0;
    EXPECT_EQ(sprites[3].x, 60 + 3 * 8 - left);
    EXPECT_EQ(sprites[3].y, 0x31 - top);
    EXPECT_EQ(sprites[3].tile, 3);
    EXPECT_TRUE(sprites[3].onPicture);
    EXPECT_EQ(sprites[11].onPicture, c.console == Console::MasterSystem);
  }
}

TEST(DebuggerViewerRegions, TheColorShowsItsSecondBankAndPalettesAndTheMonochromeNot) {
  for (const bool colour : {false, true}) {
    const std::vector<uint8_t> image = BusyCartridge(colour).image;
    GameImage game;
    game.console = Console::GameBoy;
    game.bytes = image.data();
    game.size = image.size();
    const MachineFace& face = FaceFor(Console::GameBoy);
    std::string error;
    ASSERT_TRUE(face.load(game, &error)) << error;
    face.runFrame(0, PictureBuffer{}, SoundSink{});
    const std::vector<MemoryRegion> regions = face.memoryRegions();
    const auto has = [&](uint32_t address, size_t size) {
      return std::any_of(regions.begin(), regions.end(),
                         [&](const MemoryRegion& r) { return r.address == address && r.size == size; });
    };
    EXPECT_EQ(has(kGbVramBank1Region, 0x2000), colour);
    EXPECT_EQ(has(kGbPaletteRamRegion, 128), colour);
    face.end();
  }
}

}  // namespace
