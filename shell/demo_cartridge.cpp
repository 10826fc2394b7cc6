#include "shell/demo_cartridge.h"

#include <cstring>
#include <string>
#include <vector>

#include "shell/byte_assembler.h"
#include "shell/demo_test_card.h"

namespace {

using Assembler = ByteAssembler;

// Opcodes by name.
enum : uint8_t {
  kNop = 0x00, kLdBcNn = 0x01, kIncDe = 0x13, kLdDeNn = 0x11, kLdDeA = 0x12, kDecB = 0x05, kLdBN = 0x06,
  kDecBc = 0x0B, kJr = 0x18, kJrNz = 0x20, kLdHlNn = 0x21, kLdHlIncA = 0x22, kIncHl = 0x23, kJrZ = 0x28,
  kLdAHlInc = 0x2A, kCpl = 0x2F, kJrNc = 0x30, kLdSpNn = 0x31, kIncHlInd = 0x34, kDecHlInd = 0x35,
  kJrC = 0x38, kLdAN = 0x3E, kLdBA = 0x47, kLdCA = 0x4F, kLdHlA = 0x77, kLdAB = 0x78, kLdAHl = 0x7E,
  kXorA = 0xAF, kOrC = 0xB1, kJp = 0xC3, kRet = 0xC9, kPrefixCb = 0xCB, kCall = 0xCD, kLdhNA = 0xE0,
  kAndN = 0xE6, kLdNnA = 0xEA, kLdhAN = 0xF0, kDi = 0xF3, kCpN = 0xFE,
};

// Registers of the 0xFF00 page.
enum : uint8_t {
  kP1 = 0x00, kNr21 = 0x16, kNr22 = 0x17, kNr23 = 0x18, kNr24 = 0x19, kNr50 = 0x24, kNr51 = 0x25,
  kNr52 = 0x26, kLcdc = 0x40, kScy = 0x42, kScx = 0x43, kLy = 0x44, kBgp = 0x47, kObp0 = 0x48,
  kBallY = 0x80, kBallX = 0x81,  // high RAM
};

constexpr uint16_t kTileData = 0x0800;  // where the tiles sit in the image
constexpr uint16_t kTileMap = 0x1000;   // the test card's 20 x 18 map, 32 bytes a row
constexpr int kTileBytes = 16;

// A tile from eight rows of (low bit plane, high bit plane).
void PutTile(std::vector<uint8_t>& rom, int tile, const uint8_t lo[8], const uint8_t hi[8]) {
  for (int row = 0; row < 8; row++) {
    rom[kTileData + tile * kTileBytes + row * 2] = lo[row];
    rom[kTileData + tile * kTileBytes + row * 2 + 1] = hi[row];
  }
}

void PutTiles(std::vector<uint8_t>& rom) {
  const uint8_t none[8] = {}, all[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  PutTile(rom, 0, none, none);  // shade 0 .. 3: the grey bars
  PutTile(rom, 1, all, none);
  PutTile(rom, 2, none, all);
  PutTile(rom, 3, all, all);
  PutTile(rom, 4, kCheckerMask, kCheckerMask);
  PutTile(rom, kDemoBallTile, kBallDiscMask, kBallRimMask);  // shade 3 rim around shade 1
  for (int g = 0; g < kDemoGlyphCount; g++) {
    uint8_t plane[8];
    DemoGlyphMask(kDemoGlyphs[g], plane);
    PutTile(rom, kDemoFirstGlyphTile + g, plane, plane);
  }
}

void PutTestCard(std::vector<uint8_t>& rom) {
  // The key bound to A by default (the digit 1 presses it too).
  const TestCardTiles card = LayOutTestCard(4, 0, "HOLD X: TONE");
  for (int row = 0; row < kTestCardRows; row++) {
    for (int column = 0; column < kTestCardColumns; column++) {
      rom[kTileMap + row * 32 + column] = card[row * kTestCardColumns + column];
    }
  }
}

// The logo bitmap the console's boot program compares before it starts a
// cartridge: without it the demo would not run on the console itself.
constexpr uint8_t kHeaderLogo[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

void PutHeader(std::vector<uint8_t>& rom) {
  std::memcpy(&rom[0x104], kHeaderLogo, sizeof kHeaderLogo);
  std::memcpy(&rom[0x134], "TAVRIX DEMO", 11);
  rom[0x143] = 0x00;  // monochrome Game Boy
  rom[0x147] = 0x00;  // ROM only
  rom[0x148] = 0x00;  // 32 KB
  rom[0x149] = 0x00;  // no cartridge RAM
  uint8_t check = 0;
  for (int i = 0x134; i <= 0x14C; i++) check = static_cast<uint8_t>(check - rom[i] - 1);
  rom[0x14D] = check;
  uint16_t sum = 0;
  for (size_t i = 0; i < rom.size(); i++) {
    if (i != 0x14E && i != 0x14F) sum = static_cast<uint16_t>(sum + rom[i]);
  }
  rom[0x14E] = static_cast<uint8_t>(sum >> 8);
  rom[0x14F] = static_cast<uint8_t>(sum);
}

// Waits until LY reads `line` (jr back while it differs).
void WaitForLine(Assembler& a, const std::string& label, uint8_t line, uint8_t whileOpcode) {
  a.Label(label);
  a.Bytes({kLdhAN, kLy, kCpN, line});
  a.Jr(whileOpcode, label);
}

// Reads one joypad group into register `target` (1 = held, low four bits).
void ReadPad(Assembler& a, uint8_t select, uint8_t targetLoad) {
  a.Bytes({kLdAN, select, kLdhNA, kP1, kLdhAN, kP1, kLdhAN, kP1, kCpl, kAndN, 0x0F, targetLoad});
}

// Moves the byte at (hl) one step for each held direction, then holds it
// between `low` and `high`.
void MoveAxis(Assembler& a, const std::string& name, uint8_t bitLess, uint8_t bitMore, uint8_t low, uint8_t high) {
  StepByButtons(a, name, bitLess, bitMore, kDecHlInd, kIncHlInd);
  a.Byte(kLdAHl);
  ClampA(a, name, low, high);
  a.Byte(kLdHlA);
}

void PutProgram(Assembler& a) {
  a.Org(0x100);
  a.Byte(kNop);
  a.Abs(kJp, "start");

  a.Org(0x150);
  a.Label("start");
  a.Byte(kDi);
  a.Byte(kLdSpNn), a.Word(0xFFFE);
  // Turning the display off outside VBlank is not allowed; when it is off
  // already there is no VBlank to wait for.
  a.Bytes({kLdhAN, kLcdc, kPrefixCb, 0x7F});  // bit 7,a
  a.Jr(kJrZ, "displayoff");
  WaitForLine(a, "vblank0", 144, kJrNz);
  a.Label("displayoff");
  a.Bytes({kXorA, kLdhNA, kLcdc, kLdhNA, kScy, kLdhNA, kScx});  // display off while VRAM fills

  a.Byte(kLdHlNn), a.Word(kTileData);
  a.Byte(kLdDeNn), a.Word(0x8000);
  a.Byte(kLdBcNn), a.Word(kTileMap - kTileData);  // 128 tiles
  a.Abs(kCall, "copy");
  a.Byte(kLdHlNn), a.Word(kTileMap);
  a.Byte(kLdDeNn), a.Word(0x9800);
  a.Byte(kLdBcNn), a.Word(32 * 18);
  a.Abs(kCall, "copy");

  // Every sprite off screen, then the ball in the middle.
  a.Byte(kLdHlNn), a.Word(0xFE00);
  a.Bytes({kLdBN, 160, kXorA});
  a.Label("clearoam");
  a.Bytes({kLdHlIncA, kDecB});
  a.Jr(kJrNz, "clearoam");
  a.Bytes({kLdAN, 84, kLdhNA, kBallY, kLdAN, 84, kLdhNA, kBallX});
  a.Bytes({kLdAN, kDemoBallTile, kLdNnA}), a.Word(0xFE02);

  // Channel 2 plays 440 Hz all the time; the mixer lets it out while A is held.
  a.Bytes({kLdAN, 0x80, kLdhNA, kNr52, kLdAN, 0x77, kLdhNA, kNr50, kXorA, kLdhNA, kNr51});
  a.Bytes({kLdAN, 0x80, kLdhNA, kNr21, kLdAN, 0xF0, kLdhNA, kNr22});
  a.Bytes({kLdAN, 0xD6, kLdhNA, kNr23, kLdAN, 0x86, kLdhNA, kNr24});

  a.Bytes({kLdAN, 0xE4, kLdhNA, kBgp, kLdhNA, kObp0});
  a.Bytes({kLdAN, 0x93, kLdhNA, kLcdc});  // on: tiles at 0x8000, map 0x9800, sprites, background

  a.Label("frame");
  WaitForLine(a, "vblank", 144, kJrNz);
  ReadPad(a, 0x20, kLdBA);  // b: Right, Left, Up, Down
  ReadPad(a, 0x10, kLdCA);  // c: A, B, Select, Start
  a.Bytes({kLdAN, 0x30, kLdhNA, kP1});
  a.Byte(kLdHlNn), a.Word(0xFF00 + kBallY);
  MoveAxis(a, "y", 0x50, 0x58, 16, 152);  // bit 2,b (Up) / bit 3,b (Down)
  a.Byte(kIncHl);
  MoveAxis(a, "x", 0x48, 0x40, 8, 160);   // bit 1,b (Left) / bit 0,b (Right)
  a.Bytes({kLdhAN, kBallY, kLdNnA}), a.Word(0xFE00);
  a.Bytes({kLdhAN, kBallX, kLdNnA}), a.Word(0xFE01);
  a.Bytes({kPrefixCb, 0x41, kLdAN, 0x00});  // bit 0,c: A
  a.Jr(kJrZ, "mute");
  a.Bytes({kLdAN, 0x22});
  a.Label("mute");
  a.Bytes({kLdhNA, kNr51});
  WaitForLine(a, "endvblank", 144, kJrZ);
  a.Jr(kJr, "frame");

  // Copies bc bytes from hl to de.
  a.Label("copy");
  a.Bytes({kLdAHlInc, kLdDeA, kIncDe, kDecBc, kLdAB, kOrC});
  a.Jr(kJrNz, "copy");
  a.Byte(kRet);
  a.Resolve();
}

}  // namespace

std::vector<uint8_t> BuildDemoCartridge() {
  Assembler a(kDemoCartridgeBytes);
  PutProgram(a);
  PutTiles(a.rom);
  PutTestCard(a.rom);
  PutHeader(a.rom);
  return a.rom;
}
