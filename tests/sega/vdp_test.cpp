#include <gtest/gtest.h>

#include "core/sega/ports.h"
#include "core/sega/vdp_output.h"
#include "core/sega/vdp.h"
#include "tests/sega/sega_fixture.h"

namespace {

class VdpTest : public SegaMachineTest {
 protected:
  uint8_t* vram() { return sega.videoMemory; }
  uint8_t* cram() { return sega.videoMemory + kColourRamOffset; }

  void Register(int reg, uint8_t value) {
    VdpControlWrite(value);
    VdpControlWrite(static_cast<uint8_t>(0x80 | reg));
  }

  // Row `row` of a pattern at `base` from eight colour numbers.
  void SetPatternRow(uint32_t base, int pattern, int row, const int (&colours)[8]) {
    uint8_t* planes = vram() + base + pattern * 32 + row * 4;
    for (int p = 0; p < 4; p++) {
      uint8_t plane = 0;
      for (int k = 0; k < 8; k++) {
        if (colours[k] & (1 << p)) plane |= 0x80 >> k;
      }
      planes[p] = plane;
    }
  }
  void SetSolidPattern(uint32_t base, int pattern, int colour) {
    const int row[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
    for (int r = 0; r < 8; r++) SetPatternRow(base, pattern, r, row);
  }
  void SetName(int column, int row, uint16_t entry) {
    uint8_t* at = vram() + sega.vdp.nameTableBase + row * 64 + column * 2;
    at[0] = static_cast<uint8_t>(entry);
    at[1] = static_cast<uint8_t>(entry >> 8);
  }
  void SetSprite(int i, uint8_t y, uint8_t x, uint8_t pattern) {
    uint8_t* table = vram() + sega.vdp.spriteTableBase;
    table[i] = y;
    table[128 + 2 * i] = x;
    table[129 + 2 * i] = pattern;
  }
  // Game Gear colour RAM word (0x0BGR) or Master System byte (0bBBGGRR).
  void SetColour(int index, uint16_t colour) {
    if (sega.gameGear) {
      cram()[2 * index] = static_cast<uint8_t>(colour);
      cram()[2 * index + 1] = static_cast<uint8_t>(colour >> 8);
      sega.vdp.paletteDirty |= 1u << index;
    } else {
      cram()[index] = static_cast<uint8_t>(colour);
      sega.vdp.paletteDirty |= 1u << (index >> 1);
    }
  }
  // Background 1 red, 2 green, 3 blue; sprites 17 white, 18 red; backdrop 16 black.
  void StandardPalette() {
    if (sega.gameGear) {
      SetColour(1, 0x000F), SetColour(2, 0x00F0), SetColour(3, 0x0F00);
      SetColour(17, 0x0FFF), SetColour(18, 0x000F), SetColour(19, 0x0F00);
    } else {
      SetColour(1, 0x03), SetColour(2, 0x0C), SetColour(3, 0x30);
      SetColour(17, 0x3F), SetColour(18, 0x03), SetColour(19, 0x30);
    }
  }
  void StartWithDisplay(bool gameGear) {
    StartMachine(gameGear);
    StandardPalette();
    Register(1, 0x40);  // display on
  }
};

TEST_F(VdpTest, ControlAndDataPortProtocol) {
  StartMachine(true);
  // Address 0 for writing, one byte.
  VdpControlWrite(0x00);
  VdpControlWrite(0x40);
  VdpDataWrite(0x12);
  EXPECT_EQ(vram()[0], 0x12);
  EXPECT_EQ(sega.vdp.address, 1u);

  // Colour RAM: a changed byte marks its colour, an equal one marks nothing.
  sega.vdp.paletteDirty = 0;
  VdpControlWrite(0x05);
  VdpControlWrite(0xC0);
  VdpDataWrite(0x34);
  EXPECT_EQ(cram()[5], 0x34);
  EXPECT_EQ(sega.vdp.paletteDirty, 1u << 2);
  sega.vdp.paletteDirty = 0;
  VdpControlWrite(0x05);
  VdpControlWrite(0xC0);
  VdpDataWrite(0x34);
  EXPECT_EQ(sega.vdp.paletteDirty, 0u);
  // Colour RAM addresses wrap at 64.
  VdpControlWrite(0x41);
  VdpControlWrite(0xC0);
  VdpDataWrite(0x77);
  EXPECT_EQ(cram()[1], 0x77);

  // After a register write, data stores nothing but the address advances.
  VdpControlWrite(0x00);
  VdpControlWrite(0x40);  // address 0
  VdpControlWrite(0x00);
  VdpControlWrite(0x80);  // register 0 = 0
  EXPECT_EQ(sega.vdp.address, 0u);
  VdpDataWrite(0x99);
  EXPECT_EQ(vram()[0], 0x12);
  EXPECT_EQ(sega.vdp.address, 1u);

  // A read address loads the read buffer ahead; reads trail by one byte and
  // come from video RAM whatever the access code.
  vram()[0x1234] = 0xA1;
  vram()[0x1235] = 0xB2;
  VdpControlWrite(0x34);
  VdpControlWrite(0x12);
  EXPECT_EQ(sega.vdp.address, 0x1235u);
  EXPECT_EQ(VdpDataRead(), 0xA1);
  EXPECT_EQ(VdpDataRead(), 0xB2);

  // Video RAM addresses past 16383 wrap.
  VdpControlWrite(0xFF);
  VdpControlWrite(0x7F);
  VdpDataWrite(0x5A);
  VdpDataWrite(0x5B);
  EXPECT_EQ(vram()[0x3FFF], 0x5A);
  EXPECT_EQ(vram()[0x0000], 0x5B);
}

TEST_F(VdpTest, StatusReadClearsTheLatchFlagsAndInterruptRequest) {
  StartMachine(true);
  VdpControlWrite(0x22);  // first byte of a pair
  sega.vdp.framePending = sega.vdp.spriteCollision = 1;
  sega.InterruptRequest = kIrqRequest | kNmiRequest;
  EXPECT_EQ(VdpStatusRead(), 0xA0);
  EXPECT_EQ(sega.vdp.controlLatch, 0u);
  EXPECT_EQ(sega.InterruptRequest, kNmiRequest);
  EXPECT_EQ(VdpStatusRead(), 0x00);
  // Bit 6 is the sprite overflow; the line interrupt's flag shows nowhere,
  // and the read clears both.
  sega.vdp.linePending = 1;
  EXPECT_EQ(VdpStatusRead(), 0x00);
  EXPECT_EQ(sega.vdp.linePending, 0u);
  sega.vdp.spriteOverflow = 1;
  EXPECT_EQ(VdpStatusRead(), 0x40);
  EXPECT_EQ(sega.vdp.spriteOverflow, 0u);
  // The latch was cleared: this byte starts a new pair.
  VdpControlWrite(0x10);
  VdpControlWrite(0x40);
  EXPECT_EQ(sega.vdp.address, 0x0010u);
}

TEST_F(VdpTest, RegisterWritesDeriveTheirFields) {
  for (bool gameGear : {true, false}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Master System");
    StartMachine(gameGear);
    Register(8, 0);
    EXPECT_EQ(sega.vdp.hScroll, gameGear ? 48 : 0);
    Register(8, 0x50);
    EXPECT_EQ(sega.vdp.hScroll, gameGear ? 0xE0 : 0xB0);
    Register(9, 200);
    EXPECT_EQ(sega.vdp.vScroll, gameGear ? 0 : 200);
    Register(9, 0xFF);
    EXPECT_EQ(sega.vdp.vScroll, gameGear ? (255 + 24) % 224 : 255 % 224);
    Register(2, 0xFF);
    EXPECT_EQ(sega.vdp.nameTableBase, 0x3800u);
    Register(2, 0xF1);
    EXPECT_EQ(sega.vdp.nameTableBase, 0x0000u);
    Register(5, 0xFF);
    EXPECT_EQ(sega.vdp.spriteTableBase, 0x3F00u);
    Register(5, 0x81);
    EXPECT_EQ(sega.vdp.spriteTableBase, 0x0000u);
    // Register 6: bit 2 alone, whatever the others.
    for (const auto& [value, base] : {std::pair{0xFB, 0x0000u}, {0x04, 0x2000u}, {0xFA, 0x0000u}, {0xFF, 0x2000u},
                                      {0x00, 0x0000u}, {0xFC, 0x2000u}, {0x07, 0x2000u}}) {
      Register(6, static_cast<uint8_t>(value));
      EXPECT_EQ(sega.vdp.spritePatternBase, base) << "register 6 = " << value;
    }
    Register(7, 0xF3);
    EXPECT_EQ(sega.vdp.backdropIndex, 19u);
    Register(10, 0x55);
    EXPECT_EQ(sega.vdp.lineCounterReload, 0x55);
    Register(1, 0x63);
    EXPECT_EQ(sega.vdp.spriteZoom, 0x01u);
    EXPECT_EQ(sega.vdp.spriteHeight, 16u);
    EXPECT_EQ(sega.vdp.frameIrqEnable, 0x20u);
    EXPECT_EQ(sega.vdp.displayEnable, 0x40u);
    Register(1, 0x00);
    EXPECT_EQ(sega.vdp.spriteHeight, 8u);
    Register(0, 0xF8);
    EXPECT_EQ(sega.vdp.spriteShift, 0x08u);
    EXPECT_EQ(sega.vdp.lineIrqEnable, 0x10u);
    EXPECT_EQ(sega.vdp.vScrollLock, 0x80u);
    EXPECT_EQ(sega.vdp.leftColumnBlank, gameGear ? 0u : 0x20u);
    EXPECT_EQ(sega.vdp.hScrollLock, gameGear ? 0u : 0x40u);
    // Registers above 10 are ignored, and no register write moves the address.
    VdpState before, after;
    std::memcpy(&before, &sega.vdp, sizeof sega.vdp);
    Register(11, 0xFF);
    Register(15, 0xFF);
    Register(3, 0xFF);
    Register(4, 0xFF);
    std::memcpy(&after, &sega.vdp, sizeof sega.vdp);
    EXPECT_EQ(after.firstByte, 0xFF);
    EXPECT_EQ(after.accessCode, 0x80);
    after.firstByte = before.firstByte;
    after.accessCode = before.accessCode;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof sega.vdp), 0);
    SegaMachineFree();
  }
}

TEST_F(VdpTest, GameGearTileLandsAtThePlacementRuleWithItsColours) {
  StartWithDisplay(true);
  const int row0[8] = {1, 2, 3, 0, 1, 2, 3, 0};
  const int row7[8] = {3, 3, 0, 0, 0, 0, 2, 1};
  SetPatternRow(0, 1, 0, row0);
  SetPatternRow(0, 1, 7, row7);
  SetName(6, 3, 1);  // column 6, row 3: the first tile of the picture
  Render(0);
  const uint16_t expected[8] = {kRed565, kGreen565, kBlue565, kBlack565, kRed565, kGreen565, kBlue565, kBlack565};
  for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 0), expected[x]) << x;
  EXPECT_EQ(Pixel(8, 0), kBlack565);
  // Nothing outside the picture's 160 pixels was written.
  uint16_t before, after;
  std::memcpy(&before, display.data() + kOrigin - 2, 2);
  std::memcpy(&after, display.data() + kOrigin + 320, 2);
  EXPECT_EQ(before, 0xEEEE);
  EXPECT_EQ(after, 0xEEEE);

  // Flips: horizontal reverses the row, vertical takes row 7 for line 0.
  SetName(6, 3, 0x0201);
  Render(0);
  for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 0), expected[7 - x]) << x;
  SetName(6, 3, 0x0401);
  Render(0);
  EXPECT_EQ(Pixel(0, 0), kBlue565);
  EXPECT_EQ(Pixel(7, 0), kRed565);
  // The palette bit selects colours 16-31.
  SetName(6, 3, 0x0801);
  Render(0);
  EXPECT_EQ(Pixel(0, 0), kWhite565);  // colour 17
}

TEST_F(VdpTest, ScrollingAndScrollLocks) {
  struct Case {
    bool gameGear;
    uint8_t reg0, reg8, reg9;
    int y;               // picture line rendered
    int column, row;     // name-table cell holding the marked tile
    int expectedX;       // picture x where its first pixel appears (-1: not on the line)
  };
  const Case cases[] = {
      {true, 0x00, 0, 0, 0, 6, 3, 0},        // unscrolled: VDP screen x 48, line 24
      {true, 0x00, 3, 0, 0, 6, 3, 3},        // register 8 = 3 moves the picture right
      {true, 0x00, 0xFD, 0, 0, 7, 3, 5},     // register 8 = -3 moves it left
      {true, 0x00, 0, 8, 0, 6, 4, 0},        // register 9 = 8 scrolls one row up
      {true, 0x00, 0, 200, 0, 6, 0, 0},      // (200 + 24) mod 224 = 0
      {false, 0x00, 8, 0, 0, 0, 0, 8},
      {false, 0x40, 8, 0, 0, 0, 0, 0},       // lock: the top 16 lines keep h = 0
      {false, 0x40, 8, 0, 16, 0, 2, 8},      // below them the scroll applies
      {false, 0x00, 0, 8, 0, 24, 1, 192},    // column 24 scrolls with the rest
      {false, 0x80, 0, 8, 0, 24, 0, 192},    // locked: columns from 24 on are unscrolled
      {false, 0x80, 0, 8, 0, 23, 1, 184},    // column 23 still scrolls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reg0 " << int(c.reg0) << " reg8 " << int(c.reg8) << " reg9 "
                                    << int(c.reg9) << " y " << c.y);
    StartWithDisplay(c.gameGear);
    SetSolidPattern(0, 1, 1);
    Register(0, c.reg0);
    Register(8, c.reg8);
    Register(9, c.reg9);
    SetName(c.column, c.row, 1);
    Render(c.y);
    for (int x = 0; x < sega.viewWidth; x++) {
      const bool inside = x >= c.expectedX && x < c.expectedX + 8;
      ASSERT_EQ(Pixel(x, c.y), inside ? kRed565 : kBlack565) << "x " << x;
    }
    SegaMachineFree();
  }
}

TEST_F(VdpTest, SpritesOverlapCollideAndYieldToPriorityTiles) {
  StartWithDisplay(true);
  SetSolidPattern(0x2000, 0, 1);  // sprite pattern 0: colour 17 (white)
  SetSolidPattern(0x2000, 1, 2);  // sprite pattern 1: colour 18 (red)
  // Sprite 0 at picture (0, 0); sprite 1 at picture (4, 0) overlapping it.
  SetSprite(0, 23, 48, 0);
  SetSprite(1, 23, 52, 1);
  SetSprite(2, 0xD0, 0, 0);
  Render(0);
  for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 0), kWhite565) << x;
  for (int x = 8; x < 12; x++) EXPECT_EQ(Pixel(x, 0), kRed565) << x;
  EXPECT_EQ(Pixel(12, 0), kBlack565);
  EXPECT_EQ(sega.vdp.spriteCollision, 1u);

  // Without a picture the line is composed all the same: they collide.
  sega.vdp.spriteCollision = 0;
  VdpSetPicture(nullptr, 0);
  Render(0);
  EXPECT_EQ(sega.vdp.spriteCollision, 1u);
  VdpSetPicture(display.data() + kOrigin, kPitch);

  // Apart they do not collide.
  sega.vdp.spriteCollision = 0;
  SetSprite(1, 23, 60, 1);
  Render(0);
  EXPECT_EQ(sega.vdp.spriteCollision, 0u);

  // Y = 0xD0 in entry 0 ends the table: no sprite at all.
  SetSprite(0, 0xD0, 48, 0);
  Render(0);
  for (int x = 0; x < 20; x++) EXPECT_EQ(Pixel(x, 0), kBlack565) << x;

  // A priority tile hides sprites where its colour is not 0 and collides
  // with them; over its colour-0 pixels the sprite shows.
  SetSprite(0, 23, 48, 0);
  SetSprite(1, 0xD0, 0, 0);
  const int half[8] = {3, 3, 3, 3, 0, 0, 0, 0};
  for (int r = 0; r < 8; r++) SetPatternRow(0, 1, r, half);
  SetName(6, 3, 0x1001);
  sega.vdp.spriteCollision = 0;
  Render(0);
  for (int x = 0; x < 4; x++) EXPECT_EQ(Pixel(x, 0), kBlue565) << x;
  for (int x = 4; x < 8; x++) EXPECT_EQ(Pixel(x, 0), kWhite565) << x;
  EXPECT_EQ(sega.vdp.spriteCollision, 1u);
  // Without the priority bit the sprite covers the tile and nothing collides.
  SetName(6, 3, 0x0001);
  sega.vdp.spriteCollision = 0;
  Render(0);
  for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 0), kWhite565) << x;
  EXPECT_EQ(sega.vdp.spriteCollision, 0u);
}

TEST_F(VdpTest, SpriteSizesZoomAndEdges) {
  StartWithDisplay(false);
  // Pattern 2: row r has colour 1 in pixel r only (a diagonal); pattern 3 is
  // solid colour 2: the second half of an 8 x 16 sprite of pattern 2.
  for (int r = 0; r < 8; r++) {
    int row[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    row[r] = 1;
    SetPatternRow(0x2000, 2, r, row);
  }
  SetSolidPattern(0x2000, 3, 2);
  SetSprite(0, 9, 100, 3);  // top = 10; pattern 3 & 0xFE = 2 when 16 high
  SetSprite(1, 0xD0, 0, 0);

  // 8 x 8: pattern 3 itself.
  Render(12);
  for (int x = 100; x < 108; x++) EXPECT_EQ(Pixel(x, 12), kRed565) << x;

  // 8 x 16: pattern 2 on rows 0-7, pattern 3 on rows 8-15.
  Register(1, 0x42);
  Render(12);
  EXPECT_EQ(Pixel(102, 12), kWhite565);
  EXPECT_EQ(Pixel(101, 12), kBlack565);
  Render(20);
  EXPECT_EQ(Pixel(100, 20), kRed565);
  Render(26);
  EXPECT_EQ(Pixel(100, 26), kBlack565);

  // Zoomed 8 x 8: every pixel doubled both ways; 16 x 16 on screen.
  Register(1, 0x41);
  SetSprite(0, 9, 100, 2);
  for (int y = 10; y < 26; y++) {
    Render(y);
    const int lit = 100 + 2 * ((y - 10) / 2);
    for (int x = 98; x < 118; x++) {
      ASSERT_EQ(Pixel(x, y), (x == lit || x == lit + 1) ? kWhite565 : kBlack565) << x << "," << y;
    }
  }
  Render(26);
  EXPECT_EQ(Pixel(100, 26), kBlack565);

  // A sprite whose Y is near 255 starts above the picture: top = -3.
  Register(1, 0x40);
  SetSprite(0, 0xFC, 0, 2);
  Render(0);
  EXPECT_EQ(Pixel(3, 0), kWhite565);
  Render(4);
  EXPECT_EQ(Pixel(7, 4), kWhite565);
  Render(5);
  EXPECT_EQ(Pixel(8, 5), kBlack565);
}

// The first eight sprites of a line in table order are drawn, and the ninth
// sets the overflow flag; with every sprite asked for, all 64 are drawn
// and the flag is set as ever.
TEST_F(VdpTest, EightSpritesALineAndTheOverflowFlag) {
  StartWithDisplay(false);
  const int left1[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  const int left2[8] = {2, 2, 2, 2, 0, 0, 0, 0};
  for (int r = 0; r < 8; r++) {
    SetPatternRow(0x2000, 0, r, left1);
    SetPatternRow(0x2000, 1, r, left2);
  }
  for (int i = 0; i < 64; i++) SetSprite(i, 99, static_cast<uint8_t>(4 * i), static_cast<uint8_t>(i & 1));
  Render(100);
  for (int x = 0; x < 32; x++) ASSERT_EQ(Pixel(x, 100), ((x / 4) & 1) ? kRed565 : kWhite565) << x;
  for (int x = 32; x < 256; x++) ASSERT_EQ(Pixel(x, 100), kBlack565) << x;
  EXPECT_EQ(sega.vdp.spriteOverflow, 1u);
  EXPECT_EQ(sega.vdp.spriteCollision, 0u);

  sega.vdp.spriteOverflow = 0;
  VdpDrawEverySprite(true);
  Render(100);
  VdpDrawEverySprite(false);
  for (int x = 0; x < 256; x++) ASSERT_EQ(Pixel(x, 100), ((x / 4) & 1) ? kRed565 : kWhite565) << x;
  EXPECT_EQ(sega.vdp.spriteOverflow, 1u);

  // Eight on the line: no overflow. Sprites that end above the line do not
  // count, even before the others in the table.
  sega.vdp.spriteOverflow = 0;
  for (int i = 0; i < 4; i++) SetSprite(i, 80, static_cast<uint8_t>(4 * i), 0);
  SetSprite(12, 0xD0, 0, 0);
  Render(100);
  EXPECT_EQ(sega.vdp.spriteOverflow, 0u);
  for (int x = 16; x < 48; x++) ASSERT_EQ(Pixel(x, 100), ((x / 4) & 1) ? kRed565 : kWhite565) << x;
  EXPECT_EQ(Pixel(48, 100), kBlack565);
  SetSprite(12, 99, 200, 0);
  SetSprite(13, 0xD0, 0, 0);
  Render(100);
  EXPECT_EQ(sega.vdp.spriteOverflow, 1u);
}

TEST_F(VdpTest, DisplayOffBackdropLeftColumnAndNoPicture) {
  StartWithDisplay(false);
  SetSolidPattern(0, 0, 1);  // every tile red
  Register(7, 0x03);         // backdrop colour 19, blue
  Render(4);                 // converts the palette; display-off lines do not
  EXPECT_EQ(Pixel(0, 4), kRed565);
  Register(1, 0x00);
  Render(5);
  for (int x = 0; x < 256; x++) ASSERT_EQ(Pixel(x, 5), kBlue565) << x;

  // The Master System's blank left column shows the backdrop colour.
  Register(1, 0x40);
  Register(0, 0x20);
  Render(5);
  for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 5), kBlue565) << x;
  for (int x = 8; x < 256; x++) ASSERT_EQ(Pixel(x, 5), kRed565) << x;

  // Without a picture buffer nothing is drawn.
  VdpSetPicture(nullptr, 0);
  Register(0, 0x00);
  Register(1, 0x00);
  Render(6);
  EXPECT_EQ(Pixel(0, 6), 0xEEEE);
  VdpSetPicture(display.data() + kOrigin, kPitch);
  Render(6);
  EXPECT_EQ(Pixel(0, 6), kBlue565);
}

TEST_F(VdpTest, ChangedColoursReachThePictureOnTheNextLine) {
  for (bool gameGear : {true, false}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Master System");
    StartWithDisplay(gameGear);
    SetSolidPattern(0, 0, 1);
    Render(0);
    EXPECT_EQ(Pixel(0, 0), kRed565);
    EXPECT_EQ(sega.vdp.paletteDirty, 0u);
    // Colour 1 becomes green through the data port.
    VdpControlWrite(gameGear ? 2 : 1);
    VdpControlWrite(0xC0);
    VdpDataWrite(gameGear ? 0xF0 : 0x0C);
    if (gameGear) VdpDataWrite(0x00);
    Render(1);
    EXPECT_EQ(Pixel(0, 1), kGreen565);
    for (int i = 0; i < 32; i++) EXPECT_EQ(sega.vdp.colourLut[i], sega.vdp.colourLut[i + 128]) << i;
    SegaMachineFree();
  }
}

TEST_F(VdpTest, ColourTables) {
  StartMachine(true);
  EXPECT_EQ(sega.rgbTable[0x00F], 0xF800);
  EXPECT_EQ(sega.rgbTable[0x0F0], 0x07E0);
  EXPECT_EQ(sega.rgbTable[0xF00], 0x001F);
  EXPECT_EQ(sega.rgbTable[0xFFF], 0xFFFF);
  EXPECT_EQ(sega.rgbTable[0x001], (3 << 11));  // red 1 -> 5-bit 3
  SegaMachineFree();
  StartMachine(false);
  EXPECT_EQ(sega.rgbTable[0x3F], 0xFFFF);
  EXPECT_EQ(sega.rgbTable[0xFF], 0xFFFF);  // bits 6 and 7 ignored
  EXPECT_EQ(sega.rgbTable[0x01], 11 << 11);
  EXPECT_EQ(sega.rgbTable[0x08], 42 << 5);
  EXPECT_EQ(sega.rgbTable[0x20], 20);
}

}  // namespace

namespace {

TEST(VdpOutput, ShufflesAndPairsGiveTheSamePixels) {
  uint16_t lut[256];
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 4; round++) {
    for (int i = 0; i < 128; i++) lut[i] = lut[i + 128] = static_cast<uint16_t>(next() >> 8);
    uint8_t source[256];
    for (uint8_t& b : source) {
      // Background and sprite bytes: colour, palette bit, priority bit.
      b = static_cast<uint8_t>((next() >> 16) & 0x9F);
    }
    // 176: a multiple of 16 but not of 32, so the widest path ends narrow.
    for (int count : {160, 176, 256}) {
      std::vector<uint8_t> plain(2 * count + 8, 0xAB);
      UseOutputPath(OutputPath::Pairs);
      OutputLinePixels(plain.data(), source, count, lut);
      for (OutputPath path : {OutputPath::Shuffle16, OutputPath::Shuffle32}) {
        if (!OutputPathAvailable(path)) continue;
        std::vector<uint8_t> shuffled(2 * count + 8, 0xAB);
        UseOutputPath(path);
        OutputLinePixels(shuffled.data(), source, count, lut);
        EXPECT_EQ(plain, shuffled) << count << " pixels, path " << static_cast<int>(path);
      }
      for (int x = 0; x < count; x++) {
        uint16_t pixel;
        std::memcpy(&pixel, plain.data() + 2 * x, 2);
        ASSERT_EQ(pixel, lut[source[x]]) << x;
      }
      EXPECT_EQ(plain[2 * count], 0xAB);  // nothing past the line
    }
  }
  UseOutputPath(OutputPathAvailable(OutputPath::Shuffle32) ? OutputPath::Shuffle32 : OutputPath::Shuffle16);
  if (!OutputPathAvailable(OutputPath::Shuffle16) && !OutputPathAvailable(OutputPath::Shuffle32))
    GTEST_SKIP() << "no byte shuffles on this processor: only the plain path ran";
}

}  // namespace
