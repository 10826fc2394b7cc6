// The LCD renderer, line by line: background with fine scroll, the window
// and its line counter, sprites with their order and priorities, palettes,
// frame skip, and the pixels as they land in display memory.
#include <vector>

#include "tests/gameboy/gb_machine_harness.h"

namespace {

constexpr uint16_t kMarker = 0x1000;  // gb.paletteHost[i] = kMarker + i shows the index byte

class LcdTest : public GbMachineTest {
 protected:
  void StartIdle(uint8_t cgbFlag = 0x00) {
    ASSERT_TRUE(Start(IdleCartridge(cgbFlag)));
    for (int i = 0; i < 256; i++) gb.paletteHost[i] = static_cast<uint16_t>(kMarker + i);
    gb.bgPaletteDirty = gb.objPaletteDirty = 0;
    gb.lcd.lcdc = 0x91;
    gb.lcd.scx = gb.lcd.scy = gb.lcd.wy = 0;
    gb.lcd.wxMinus7 = 0;
    std::memset(gb.memoryImage + 0xFE00, 0, 160);
  }

  // Row `row` of tile `index` (0-1023 counting bank 1 from 512) with the
  // colour numbers of its 8 pixels, leftmost first.
  static void SetTileRow(int index, int row, const int (&colours)[8]) {
    uint8_t p0 = 0, p1 = 0;
    for (int i = 0; i < 8; i++) {
      if (colours[i] & 1) p0 |= 0x80 >> i;
      if (colours[i] & 2) p1 |= 0x80 >> i;
    }
    gb.vramBanks[index * 16 + 2 * row] = p0;
    gb.vramBanks[index * 16 + 2 * row + 1] = p1;
  }
  static void SolidTile(int index, int colour) {
    int row[8];
    for (int& c : row) c = colour;
    for (int r = 0; r < 8; r++) SetTileRow(index, r, row);
  }
  // Every row of the tile shows colours 0, 1, 2, 3, 0, 1, 2, 3.
  static void RampTile(int index) {
    for (int r = 0; r < 8; r++) SetTileRow(index, r, {0, 1, 2, 3, 0, 1, 2, 3});
  }
  static void MapEntry(int mapBase, int column, int row, uint8_t tile, uint8_t attributes) {
    gb.vramBanks[mapBase + row * 32 + column] = tile;
    gb.vramBanks[0x2000 + mapBase + row * 32 + column] = attributes;
  }
  static void FillMap(int mapBase, uint8_t tile, uint8_t attributes) {
    for (int i = 0; i < 1024; i++) MapEntry(mapBase, i & 31, i >> 5, tile, attributes);
  }
  static void Sprite(int entry, int x, int y, uint8_t tile, uint8_t attributes) {
    uint8_t* oam = gb.memoryImage + 0xFE00 + 4 * entry;
    oam[0] = static_cast<uint8_t>(y + 16);
    oam[1] = static_cast<uint8_t>(x + 8);
    oam[2] = tile;
    oam[3] = attributes;
  }
  // Line `ly` into the display memory, or with no picture given (a
  // skipped frame) when `drawn` is false.
  static void Render(int ly, bool drawn = true) {
    gb.lcd.ly = static_cast<uint8_t>(ly);
    gb.picture = drawn ? frameBufferBase + PictureLineOffset(0) : nullptr;
    gb.picturePitch = PictureLineOffset(1) - PictureLineOffset(0);
    GbRenderLine();
    gb.picture = nullptr;
  }
  static int Index(int x, int y) { return Pixel(x, y) - kMarker; }
};

TEST_F(LcdTest, BackgroundFineScrollPicksTheRightTileAndPixel) {
  StartIdle();
  // Map column k: a ramp tile with palette k & 7 and the priority flag for k & 8.
  RampTile(1);
  for (int k = 0; k < 32; k++) MapEntry(0x1800, k, 0, 1, static_cast<uint8_t>((k & 7) | ((k & 8) ? 0x80 : 0)));
  for (int scx : {0, 3, 7, 8, 253}) {
    gb.lcd.scx = static_cast<uint8_t>(scx);
    Render(0);
    for (int x : {0, 1, 4, 5, 159}) {
      SCOPED_TRACE(testing::Message() << "SCX " << scx << " column " << x);
      int bgX = (scx + x) & 255, k = bgX >> 3, pixel = bgX & 7;
      int expected = (pixel & 3) | ((k & 7) << 2) | ((k & 8) ? 0x80 : 0);
      EXPECT_EQ(Index(x, 0), expected);
    }
  }
}

TEST_F(LcdTest, ScyPicksTheMapRowAndTileRow) {
  StartIdle();
  for (int r = 0; r < 8; r++) SetTileRow(2, r, {r & 3, r & 3, r & 3, r & 3, r & 3, r & 3, r & 3, r & 3});
  for (int row = 0; row < 32; row++) MapEntry(0x1800, 0, row, 2, static_cast<uint8_t>(row & 7));
  struct Case { int scy, ly; };
  for (Case c : {Case{0, 0}, Case{0, 13}, Case{250, 10}, Case{100, 143}}) {
    SCOPED_TRACE(testing::Message() << "SCY " << c.scy << " LY " << c.ly);
    gb.lcd.scy = static_cast<uint8_t>(c.scy);
    Render(c.ly);
    int y = (c.scy + c.ly) & 255;
    EXPECT_EQ(Index(0, c.ly), ((y & 7) & 3) | (((y >> 3) & 7) << 2));
  }
}

TEST_F(LcdTest, TileNumbersFlipsAndBanks) {
  StartIdle(0x80);
  SolidTile(0, 1);
  SolidTile(128, 2);
  SolidTile(256, 3);
  SolidTile(512 + 256 + 5, 1);  // signed tile 5 in bank 1
  SolidTile(256 + 5, 2);
  RampTile(6);
  for (int r = 0; r < 8; r++) SetTileRow(7, r, {r & 3, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    uint8_t lcdc, tile, attributes;
    int column, row, expected;  // expected colour number at that pixel of the tile
  } cases[] = {
      {"unsigned 0", 0x91, 0, 0, 0, 0, 1},
      {"unsigned 128", 0x91, 128, 0, 0, 0, 2},
      {"signed 0 is tile 256", 0x81, 0, 0, 0, 0, 3},
      {"signed 128 is tile 128", 0x81, 128, 0, 0, 0, 2},
      {"bank 1 from attribute bit 3", 0x81, 5, 0x08, 0, 0, 1},
      {"bank 0 without it", 0x81, 5, 0x00, 0, 0, 2},
      {"horizontal flip", 0x91, 6, 0x20, 1, 0, 2},
      {"no flip", 0x91, 6, 0x00, 1, 0, 1},
      {"vertical flip", 0x91, 7, 0x40, 0, 1, 6 & 3},
      {"no vertical flip", 0x91, 7, 0x00, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gb.lcd.lcdc = c.lcdc;
    MapEntry(0x1800, 0, 0, c.tile, c.attributes);
    Render(c.row);
    EXPECT_EQ(Index(c.column, c.row) & 3, c.expected);
    EXPECT_EQ(Index(c.column, c.row) & ~3, (c.attributes & 0x80) | ((c.attributes & 7) << 2));
  }
}

struct WindowCase {
  const char* name;
  int wx, wy, ly, scx;
  int column;
  bool window;      // the column shows the window
  int windowPixel;  // and this pixel of the window's first tile row (when window)
};

TEST_F(LcdTest, WindowPlacement) {
  StartIdle();
  SolidTile(1, 1);
  FillMap(0x1800, 1, 0x00);  // background: colour 1, palette 0
  RampTile(2);
  FillMap(0x1C00, 2, 0x05);  // window: ramp, palette 5
  gb.lcd.lcdc = 0x91 | 0x20 | 0x40;
  const WindowCase cases[] = {
      {"WX 7, WY 0 covers the line", 7, 0, 0, 0, 0, true, 0},
      {"WX 7, WY 0, last column", 7, 0, 0, 0, 159, true, 159 & 7},
      {"WX 87, SCX 1: column 79 is background", 87, 0, 0, 1, 79, false, 0},
      {"WX 87, SCX 1: column 80 is the window", 87, 0, 0, 1, 80, true, 0},
      {"WX 87, SCX 1: column 81", 87, 0, 0, 1, 81, true, 1},
      {"WY below the line", 7, 50, 49, 0, 20, false, 0},
      {"WY at the line", 7, 50, 50, 0, 20, true, 20 & 7},
      {"WX 166: only the last column", 166, 0, 0, 0, 159, true, 0},
      {"WX 166: column 158 is background", 166, 0, 0, 0, 158, false, 0},
      {"WX 167 is off the picture", 167, 0, 0, 0, 159, false, 0},
      {"WX 3 starts 4 pixels in", 3, 0, 0, 5, 0, true, 4},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    gb.lcd.wxMinus7 = c.wx - 7;
    gb.lcd.wy = static_cast<uint8_t>(c.wy);
    gb.lcd.scx = static_cast<uint8_t>(c.scx);
    Render(0);  // line 0 resets the window's line counter
    if (c.ly != 0) Render(c.ly);
    int expected = c.window ? (5 << 2) | (c.windowPixel & 3) : 1;
    EXPECT_EQ(Index(c.column, c.ly), expected);
  }
}

TEST_F(LcdTest, WindowResumesAtItsOwnRowAfterAGap) {
  StartIdle();
  // Window map row m: palette m; tile rows show colour (row & 3).
  for (int r = 0; r < 8; r++) SetTileRow(3, r, {r & 3, r & 3, r & 3, r & 3, r & 3, r & 3, r & 3, r & 3});
  for (int m = 0; m < 32; m++)
    for (int k = 0; k < 32; k++) MapEntry(0x1C00, k, m, 3, static_cast<uint8_t>(m & 7));
  gb.lcd.wxMinus7 = 0;
  gb.lcd.wy = 0;
  for (int ly = 0; ly <= 20; ly++) {
    bool enabled = ly < 10 || ly >= 20;
    gb.lcd.lcdc = static_cast<uint8_t>(0x91 | 0x40 | (enabled ? 0x20 : 0));
    Render(ly);
  }
  // Row 10 of the window: map row 1, tile row 2.
  EXPECT_EQ(Index(40, 20), (1 << 2) | 2);
  EXPECT_EQ(gb.windowLineCounter, 11);
}

// Ten sprites a line, the first ten in OAM order whose rows cross it (one
// beyond the right edge takes its place too), or all forty with the
// player's "no sprite limit". Each line is drawn twice: from the look
// through OAM and from the lists made when OAM has stayed the same.
TEST_F(LcdTest, TenSpritesALineOrAllWithoutTheLimit) {
  struct Case {
    const char* name;
    bool noLimit;
    int hiddenEntry;  // an entry moved beyond the right edge, or -1
    int drawn;        // entries 0 to drawn - 1 (but the hidden one) show
  } cases[] = {
      {"the console's ten", false, -1, 10},
      {"one beyond the edge takes a place", false, 4, 10},
      {"no sprite limit", true, -1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle(0x80);
    gb.game.options.noSpriteLimit = c.noLimit;
    for (int r = 0; r < 8; r++) SetTileRow(9, r, {1, 2, 3, 1, 0, 0, 0, 0});
    gb.lcd.lcdc = 0x93;
    for (int e = 0; e < 40; e++) Sprite(e, e == c.hiddenEntry ? 170 : 4 * e, 30, 9, static_cast<uint8_t>(e & 7));
    for (int pass = 0; pass < 2; pass++) {
      Render(30);
      for (int e = 0; e < 40; e++) {
        SCOPED_TRACE(e);
        const int want = e < c.drawn && e != c.hiddenEntry ? 32 + 4 * (e & 7) + 1 : 0;
        EXPECT_EQ(Index(4 * e, 30), want);
        EXPECT_EQ(Index(4 * e + 3, 30), want);
      }
    }
    End();
  }
}

TEST_F(LcdTest, LowerEntryLiesOnTop) {
  StartIdle(0x80);
  SolidTile(9, 1);
  SolidTile(10, 2);
  gb.lcd.lcdc = 0x93;
  Sprite(3, 50, 10, 9, 0x01);
  Sprite(7, 54, 10, 10, 0x02);
  Render(12);
  EXPECT_EQ(Index(53, 12), 32 + 4 + 1);  // only entry 3
  EXPECT_EQ(Index(54, 12), 32 + 4 + 1);  // both: entry 3 on top
  EXPECT_EQ(Index(58, 12), 32 + 8 + 2);  // only entry 7
}

// Which of two overlapping sprites is on top: in a monochrome game the one
// with the smaller X, of equal X the lower entry; in a colour game the lower
// entry. Each line is drawn twice: once from the look through OAM, once
// from the lists made when OAM has stayed the same.
TEST_F(LcdTest, OverlappingSpritesByModeOnTheLine) {
  struct Placed {
    int entry, x;
    uint8_t tile;  // 9 draws colour 1, 10 colour 2, 11 colour 3
  };
  struct Case {
    const char* name;
    uint8_t cgbFlag;
    std::vector<Placed> sprites;
    int column, colour;  // colour of the sprite on top at that column
  } cases[] = {
      {"mono: smaller X on top of a lower entry", 0x00, {{3, 54, 9}, {7, 50, 10}}, 55, 2},
      {"mono: same X, lower entry on top", 0x00, {{7, 50, 10}, {3, 50, 9}}, 52, 1},
      {"mono: entry 39 left of entry 0", 0x00, {{0, 60, 9}, {39, 57, 11}}, 62, 3},
      {"mono: three deep, smallest X wins", 0x00, {{1, 52, 9}, {2, 51, 10}, {30, 50, 11}}, 57, 3},
      {"mono: where only the right one lies it shows", 0x00, {{3, 54, 9}, {7, 50, 10}}, 59, 1},
      {"colour: lower entry on top of a smaller X", 0x80, {{3, 54, 9}, {7, 50, 10}}, 55, 1},
      {"colour: entry 0 over entry 39", 0x80, {{0, 60, 9}, {39, 57, 11}}, 62, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle(c.cgbFlag);
    SolidTile(9, 1);
    SolidTile(10, 2);
    SolidTile(11, 3);
    gb.lcd.lcdc = 0x93;
    for (const Placed& p : c.sprites) Sprite(p.entry, p.x, 20, p.tile, 0x00);
    for (int pass = 0; pass < 3; pass++) {
      Render(22);
      EXPECT_EQ(Index(c.column, 22), 32 + c.colour) << "pass " << pass;
    }
    End();
  }
}

// LCDC bit 0 clear: a monochrome game shows colour 0 for the background and
// the window, with the sprites drawn over it (also those behind the
// background); a colour game keeps both and only loses their priority.
TEST_F(LcdTest, LcdcBitZeroByMode) {
  struct Case {
    const char* name;
    uint8_t cgbFlag;
    uint8_t spriteAttributes;
    int background, window, sprite;  // index bytes at columns 10, 100 and the sprite's 40
  } cases[] = {
      {"mono: blank under a plain sprite", 0x00, 0x00, 0, 0, 32 + 3},
      {"mono: blank under a sprite behind the background", 0x00, 0x80, 0, 0, 32 + 3},
      {"colour: background and window stay", 0x80, 0x80, 1, (5 << 2) | 2, 32 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle(c.cgbFlag);
    SolidTile(1, 1);
    FillMap(0x1800, 1, 0x00);
    SolidTile(2, 2);
    FillMap(0x1C00, 2, 0x05);
    SolidTile(9, 3);
    Sprite(0, 40, 30, 9, c.spriteAttributes);
    gb.lcd.wxMinus7 = 80;
    gb.lcd.wy = 0;
    gb.lcd.lcdc = 0x80 | 0x40 | 0x20 | 0x10 | 0x02;  // window, sprites; bit 0 clear
    for (int ly = 0; ly <= 30; ly++) Render(ly);
    EXPECT_EQ(Index(10, 30), c.background);
    EXPECT_EQ(Index(100, 30), c.window);
    EXPECT_EQ(Index(40, 30), c.sprite);
    // Set again, the monochrome game shows both once more.
    gb.lcd.lcdc |= 0x01;
    Render(31);
    EXPECT_EQ(Index(10, 31), 1);
    EXPECT_EQ(Index(100, 31), (5 << 2) | 2);
    End();
  }
}

// The window starts only from a line where LY equals WY with the window
// enabled; afterwards WY no longer matters in that frame.
TEST_F(LcdTest, WindowStartsOnlyWhereLyMeetsWy) {
  struct Case {
    const char* name;
    int initialWy;
    int changeAt, newWy;     // WY written before line changeAt
    int enableFrom;          // the window bit is set from this line on
    int checkLine;
    bool shown;
  } cases[] = {
      {"WY lowered below LY later: no window", 100, 50, 40, 0, 60, false},
      {"WY raised above LY after it met LY: still shown", 20, 30, 200, 0, 40, true},
      {"WY met while the window was off: no window", 20, 144, 0, 25, 40, false},
      {"enabled on the WY line itself", 20, 144, 0, 20, 40, true},
      {"WY written to the current line: shown from there", 100, 50, 50, 0, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle();
    SolidTile(1, 1);
    FillMap(0x1800, 1, 0x00);
    SolidTile(2, 2);
    FillMap(0x1C00, 2, 0x05);
    gb.lcd.wxMinus7 = 0;
    gb.lcd.wy = static_cast<uint8_t>(c.initialWy);
    for (int ly = 0; ly <= c.checkLine; ly++) {
      if (ly == c.changeAt) gb.lcd.wy = static_cast<uint8_t>(c.newWy);
      gb.lcd.lcdc = static_cast<uint8_t>(0x91 | 0x40 | (ly >= c.enableFrom ? 0x20 : 0));
      Render(ly);
    }
    EXPECT_EQ(Index(30, c.checkLine), c.shown ? (5 << 2) | 2 : 1);
    // A new frame starts without the window until LY meets WY again.
    gb.lcd.wy = 10;
    Render(0);
    EXPECT_EQ(Index(30, 0), 1);
    End();
  }
}

struct PriorityCase {
  const char* name;
  bool lcdcBit0;
  uint8_t bgAttributes;
  int bgColour;
  uint8_t spriteAttributes;
  bool spriteShows;
};

TEST_F(LcdTest, SpritePriorityAgainstTheBackground) {
  StartIdle(0x80);
  SolidTile(1, 1);
  SolidTile(0, 0);
  SolidTile(9, 3);
  const PriorityCase cases[] = {
      {"plain sprite over colour 1", true, 0x00, 1, 0x00, true},
      {"plain sprite over colour 0", true, 0x00, 0, 0x00, true},
      {"behind-sprite over colour 1", true, 0x00, 1, 0x80, false},
      {"behind-sprite over colour 0", true, 0x00, 0, 0x80, true},
      {"priority tile colour 1 hides a plain sprite", true, 0x80, 1, 0x00, false},
      {"priority tile colour 0 lets a plain sprite show", true, 0x80, 0, 0x00, true},
      {"priority tile colour 0 hides a behind-sprite", true, 0x80, 0, 0x80, false},
      {"LCDC bit 0 clear: priority tile colour 1", false, 0x80, 1, 0x80, true},
      {"LCDC bit 0 clear: behind-sprite over colour 1", false, 0x00, 1, 0x80, true},
  };
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(c.name);
    gb.lcd.lcdc = static_cast<uint8_t>(0x92 | (c.lcdcBit0 ? 1 : 0));
    FillMap(0x1800, static_cast<uint8_t>(c.bgColour), c.bgAttributes);
    Sprite(0, 16, 16, 9, c.spriteAttributes);
    Render(16);
    int background = (c.bgAttributes & 0x80) | c.bgColour;
    EXPECT_EQ(Index(16, 16), c.spriteShows ? 32 + 3 : background);
    EXPECT_EQ(Index(15, 16), background);  // next to the sprite the background is drawn
  }
}

TEST_F(LcdTest, LaterSpriteWithBehindFlagDoesNotCoverAnEarlierOne) {
  StartIdle(0x80);
  SolidTile(9, 1);
  SolidTile(10, 2);
  gb.lcd.lcdc = 0x93;
  Sprite(5, 40, 40, 9, 0x00);  // drawn first
  Sprite(2, 40, 40, 10, 0x80);  // drawn later, behind-flag: m != 0 over the sprite pixel
  Render(40);
  EXPECT_EQ(Index(40, 40), 32 + 1);
}

TEST_F(LcdTest, SpriteRowsFlipsTallModeAndPalettes) {
  StartIdle();  // monochrome: palettes 32 (OBP0) and 36 (OBP1)
  for (int r = 0; r < 8; r++) SetTileRow(20, r, {(r & 1) + 1, 3, 3, 3, 3, 3, 3, 2});
  SolidTile(21, 2);
  SolidTile(512 + 30, 3);
  struct Case {
    const char* name;
    uint8_t lcdc;
    uint8_t tile, attributes;
    int ly, column;  // sprite at x 0, y 0
    int expected;
  } cases[] = {
      {"row 0", 0x93, 20, 0x00, 0, 0, 32 + 1},
      {"row 1", 0x93, 20, 0x00, 1, 0, 32 + 2},
      {"vertical flip: row 1 shows row 6", 0x93, 20, 0x40, 1, 0, 32 + 1},
      {"horizontal flip", 0x93, 20, 0x20, 0, 0, 32 + 2},
      {"OBP1", 0x93, 20, 0x10, 0, 7, 36 + 2},
      {"mono ignores the colour palette bits", 0x93, 20, 0x07, 0, 7, 32 + 2},
      {"8x16: tile bit 0 ignored, top half", 0x97, 21, 0x00, 0, 0, 32 + 1},
      {"8x16: lower half is the next tile", 0x97, 21, 0x00, 9, 3, 32 + 2},
      {"8x16 vertical flip", 0x97, 20, 0x40, 15, 0, 32 + 1},
      {"8 high: line 8 is below the sprite", 0x93, 20, 0x00, 8, 0, 0},
      {"bank 1 in a monochrome game", 0x93, 30, 0x08, 0, 0, 32 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gb.lcd.lcdc = c.lcdc;
    Sprite(0, 0, 0, c.tile, c.attributes);
    Render(c.ly);
    EXPECT_EQ(Index(c.column, c.ly), c.expected);
  }
}

TEST_F(LcdTest, SpritesOutsideTheLineOrThePictureAreSkipped) {
  StartIdle();
  SolidTile(9, 1);
  gb.lcd.lcdc = 0x93;
  uint8_t* oam = gb.memoryImage + 0xFE00;
  oam[0] = 16 + 10;  // line 10
  oam[1] = 3;        // x -5: only its right 3 pixels show
  oam[2] = 9;
  oam[4] = 16 + 10;
  oam[5] = 168;      // x 160: off the picture
  oam[6] = 9;
  Render(10);
  EXPECT_EQ(Index(0, 10), 33);
  EXPECT_EQ(Index(2, 10), 33);
  EXPECT_EQ(Index(3, 10), 0);
  EXPECT_EQ(Index(159, 10), 0);
  Render(9);
  EXPECT_EQ(Index(0, 9), 0);
}

// OAM and the sprite height may change between any two lines; each line
// shows the sprites as they stand when it is drawn, whether the line is the
// first drawn after the change or a later one.
TEST_F(LcdTest, SpritesFollowOamAndHeightChangesBetweenLines) {
  StartIdle();
  SolidTile(10, 1);  // 8x16: the upper half, and the 8-high tile
  SolidTile(11, 2);  // 8x16: the lower half
  struct Step {
    const char* name;
    int y, x;
    uint8_t lcdc;
    int ly;
    bool shows;
  } steps[] = {
      {"top row", 10, 20, 0x93, 10, true},
      {"bottom row", 10, 20, 0x93, 17, true},
      {"above", 10, 20, 0x93, 9, false},
      {"below", 10, 20, 0x93, 18, false},
      {"moved down: old line empty", 30, 20, 0x93, 10, false},
      {"moved down: new line", 30, 20, 0x93, 30, true},
      {"8x16: the ninth row", 30, 20, 0x97, 38, true},
      {"8x16: the last row", 30, 20, 0x97, 45, true},
      {"8x16: below", 30, 20, 0x97, 46, false},
      {"back to 8 high", 30, 20, 0x93, 38, false},
      {"moved right", 30, 100, 0x93, 30, true},
      {"off the picture", 30, 160, 0x93, 30, false},
  };
  for (const Step& step : steps) {
    gb.lcd.lcdc = step.lcdc;
    Sprite(0, step.x, step.y, 10, 0x00);
    for (int pass = 0; pass < 3; pass++) {
      SCOPED_TRACE(testing::Message() << step.name << ", drawing " << pass);
      Render(step.ly);
      const int column = step.x < 160 ? step.x : 20;
      EXPECT_EQ(Index(column, step.ly), step.shows ? (step.ly - step.y < 8 ? 33 : 34) : 0);
    }
  }
}

TEST_F(LcdTest, DirtyPaletteWordsAreConvertedOnce) {
  StartIdle(0x80);
  SolidTile(0, 2);
  gb.lcd.lcdc = 0x91;
  FillMap(0x1800, 0, 0x03);  // palette 3, colour 2: word 14
  gb.paletteRgb15[28] = 0x1F;   // red
  gb.paletteRgb15[29] = 0x80;   // bit 15 is not part of the colour
  gb.paletteRgb15[2 * 40] = 0xE0;  // object word 40: green 7
  gb.paletteRgb15[2 * 40 + 1] = 0x00;
  gb.bgPaletteDirty = 1u << 14;
  gb.objPaletteDirty = 1u << 8;
  Render(0);
  EXPECT_EQ(Pixel(0, 0), rgb15ToHost[0x001F]);
  EXPECT_EQ(gb.paletteHost[14 + 128], rgb15ToHost[0x001F]);
  EXPECT_EQ(gb.paletteHost[40], rgb15ToHost[0x00E0]);
  EXPECT_EQ(gb.paletteHost[40 + 128], rgb15ToHost[0x00E0]);
  EXPECT_EQ(gb.paletteHost[15], kMarker + 15);  // clean entries untouched
  EXPECT_EQ(gb.bgPaletteDirty, 0u);
  EXPECT_EQ(gb.objPaletteDirty, 0u);
}

TEST_F(LcdTest, SkippedFrameChangesNoPixelAndKeepsTheDirtyMasks) {
  StartIdle(0x80);
  SolidTile(0, 1);
  Render(5);
  uint16_t before = Pixel(0, 5);
  SolidTile(0, 3);
  gb.bgPaletteDirty = 0x5;
  Render(5, false);
  EXPECT_EQ(Pixel(0, 5), before);
  EXPECT_EQ(gb.bgPaletteDirty, 0x5u);
  Render(5);
  EXPECT_NE(Pixel(0, 5), before);
  EXPECT_EQ(gb.bgPaletteDirty, 0u);
}

TEST_F(LcdTest, LineLandsAtThePlacementRuleAndNowhereElse) {
  StartIdle();
  SolidTile(0, 3);
  uint8_t* display = frameBufferBase;
  std::vector<uint8_t> before(display, display + 220 * 352);
  Render(143);
  int lineStart = (38 + 143) * 352 + 16;
  for (int i = 0; i < 220 * 352; i++) {
    bool inLine = i >= lineStart && i < lineStart + 320;
    if (!inLine) {
      ASSERT_EQ(display[i], before[i]) << i;
    }
  }
  for (int x = 0; x < 160; x++) EXPECT_EQ(Index(x, 143), 3);
}

TEST(Rgb15ToHost, ConvertsEveryColourWord) {
  std::fill(std::begin(rgb15ToHost), std::end(rgb15ToHost), 0x1234);
  FillRgb15ToHost();
  const uint16_t* table = rgb15ToHost;
  struct Case { uint16_t word, rgb565; } cases[] = {
      {0x0000, 0x0000}, {0x7FFF, 0xFFDF}, {0x001F, 0xF800}, {0x03E0, 0x07C0},
      {0x7C00, 0x001F}, {0x0021, 0x0840}, {0xFFFF, 0xFFDF}, {0x8000, 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(table[c.word], c.rgb565) << c.word;
  for (uint32_t word = 0; word < 0x8000; word++) {
    ASSERT_EQ(table[word], table[word + 0x8000]);
    ASSERT_EQ(table[word] & 0x20, 0);  // green's lowest bit stays 0
  }
}

TEST_F(LcdTest, ProgramDrawsATileThroughTheMonochromePalette) {
  // The game fills tile 1 with colour 2, puts it at map column 1 and sets BGP.
  GbCartridge cart;
  GbCode code;
  code.Di().Io(0x40, 0x00).LdHl(0x8010).LdB(16);
  uint16_t loop = code.Here();
  code.Raw({0xAF, 0x22, 0x3E, 0xFF, 0x22, 0x05, 0x05}).JrNz(loop);  // 00 FF pairs: colour 2
  code.LdA(1).LdTo(0x9801).Io(0x47, 0xE4).Io(0x40, 0x91).Spin();
  cart.Place(code);
  ASSERT_TRUE(Start(cart));
  RunFrames(2);
  EXPECT_EQ(Pixel(0, 0), rgb15ToHost[kMonoShades[0]]);
  EXPECT_EQ(Pixel(8, 0), rgb15ToHost[kMonoShades[2]]);
  EXPECT_EQ(Pixel(15, 7), rgb15ToHost[kMonoShades[2]]);
  EXPECT_EQ(Pixel(16, 7), rgb15ToHost[kMonoShades[0]]);
}

}  // namespace
