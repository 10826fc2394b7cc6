#include "shell/demo_game_gear.h"

#include <cstring>
#include <string>
#include <vector>

#include "shell/byte_assembler.h"
#include "shell/demo_test_card.h"

namespace {

// Z80 opcodes by name.
enum : uint8_t {
  kNop = 0x00, kLdBcNn = 0x01, kDecB = 0x05, kLdBN = 0x06, kDecBc = 0x0B, kLdCN = 0x0E, kJr = 0x18,
  kJrNz = 0x20, kLdHlNn = 0x21, kIncHl = 0x23, kJrZ = 0x28, kCpl = 0x2F, kJrNc = 0x30, kLdSpNn = 0x31,
  kLdNnA = 0x32, kJrC = 0x38, kLdANnInd = 0x3A, kIncA = 0x3C, kDecA = 0x3D, kLdAN = 0x3E, kLdEA = 0x5F,
  kLdAB = 0x78, kLdAHl = 0x7E, kOrC = 0xB1, kJp = 0xC3, kRet = 0xC9, kPrefixCb = 0xCB, kCall = 0xCD,
  kOutNA = 0xD3, kInAN = 0xDB, kPrefixEd = 0xED, kDi = 0xF3, kCpN = 0xFE,
};

// Ports.
enum : uint8_t { kStartPort = 0x00, kVCounter = 0x7E, kPsg = 0x7F, kVdpData = 0xBE, kVdpControl = 0xBF, kPad = 0xDC };

constexpr uint16_t kBallY = 0xC000;  // work RAM
constexpr uint16_t kBallX = 0xC001;

constexpr uint16_t kTileData = 0x1000;  // 64 tiles of 32 bytes
constexpr uint16_t kTileMap = 0x2000;   // 32 x 28 entries of 2 bytes
constexpr uint16_t kPalette = 0x2800;   // 32 colours of 2 bytes
constexpr uint16_t kRegisters = 0x2840; // value, 0x80 | number, for registers 0 to 10
constexpr int kTileBytes = 32;

// The colours, 4 bits each of red, green and blue.
struct Colour {
  int r, g, b;
};
const Colour kBackgroundColours[16] = {{15, 15, 15}, {10, 10, 10}, {5, 5, 5}, {0, 0, 0},
                                       {14, 2, 3},   {15, 12, 2},  {2, 7, 14}, {3, 11, 3}};
const Colour kSpriteColours[16] = {{0, 0, 0}, {0, 0, 0}, {14, 2, 3}};

// A row of eight colour numbers as its four bit planes.
void PutTileRow(std::vector<uint8_t>& rom, int tile, int row, const uint8_t colours[8]) {
  for (int plane = 0; plane < 4; plane++) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; x++) bits |= ((colours[x] >> plane) & 1) << (7 - x);
    rom[kTileData + tile * kTileBytes + row * 4 + plane] = bits;
  }
}

// A tile from a row mask per row: set pixels in `on`, others in `off`.
void PutMaskTile(std::vector<uint8_t>& rom, int tile, const uint8_t mask[8], uint8_t on, uint8_t off) {
  for (int row = 0; row < 8; row++) {
    uint8_t colours[8];
    for (int x = 0; x < 8; x++) colours[x] = (mask[row] >> (7 - x)) & 1 ? on : off;
    PutTileRow(rom, tile, row, colours);
  }
}

void PutTiles(std::vector<uint8_t>& rom) {
  const uint8_t full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int bar = 0; bar < 4; bar++) PutMaskTile(rom, 1 + bar, full, static_cast<uint8_t>(4 + bar), 0);
  PutMaskTile(rom, 5, kCheckerMask, 3, 0);
  for (int row = 0; row < 8; row++) {  // sprite colours: 1 rim, 2 fill, 0 clear
    uint8_t colours[8];
    for (int x = 0; x < 8; x++) {
      uint8_t bit = static_cast<uint8_t>(0x80 >> x);
      colours[x] = kBallRimMask[row] & bit ? 1 : (kBallDiscMask[row] & bit ? 2 : 0);
    }
    PutTileRow(rom, kDemoBallTile, row, colours);
  }
  for (int g = 0; g < kDemoGlyphCount; g++) {
    uint8_t mask[8];
    DemoGlyphMask(kDemoGlyphs[g], mask);
    PutMaskTile(rom, kDemoFirstGlyphTile + g, mask, 3, 0);
  }
}

// The Game Gear shows columns 6 to 25 and rows 3 to 20 of the name table.
void PutTestCard(std::vector<uint8_t>& rom) {
  const TestCardTiles card = LayOutTestCard(5, 1, "HOLD X: TONE");
  for (int row = 0; row < kTestCardRows; row++) {
    for (int column = 0; column < kTestCardColumns; column++) {
      rom[kTileMap + ((row + 3) * 32 + column + 6) * 2] = card[row * kTestCardColumns + column];
    }
  }
}

void PutColours(std::vector<uint8_t>& rom) {
  for (int i = 0; i < 32; i++) {
    const Colour& c = i < 16 ? kBackgroundColours[i] : kSpriteColours[i - 16];
    rom[kPalette + i * 2] = static_cast<uint8_t>((c.g << 4) | c.r);
    rom[kPalette + i * 2 + 1] = static_cast<uint8_t>(c.b);
  }
  // Mode 4; display on without interrupts; name table 0x3800, sprite table
  // 0x3F00, sprite patterns at 0x0000; backdrop colour 0; no scrolling.
  const uint8_t values[11] = {0x06, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x00, 0x00, 0x00, 0xFF};
  for (int r = 0; r < 11; r++) {
    rom[kRegisters + r * 2] = values[r];
    rom[kRegisters + r * 2 + 1] = static_cast<uint8_t>(0x80 | r);
  }
}

void SetVdpAddress(ByteAssembler& a, uint16_t address) {
  a.Bytes({kLdAN, static_cast<uint8_t>(address), kOutNA, kVdpControl});
  a.Bytes({kLdAN, static_cast<uint8_t>(address >> 8), kOutNA, kVdpControl});
}

// Copies bc bytes from hl to the VDP data port.
void CopyToVdp(ByteAssembler& a, uint16_t from, uint16_t count) {
  a.Byte(kLdHlNn), a.Word(from);
  a.Byte(kLdBcNn), a.Word(count);
  a.Abs(kCall, "copy");
}

void WaitForLine(ByteAssembler& a, const std::string& label, uint8_t line, uint8_t whileOpcode) {
  a.Label(label);
  a.Bytes({kInAN, kVCounter, kCpN, line});
  a.Jr(whileOpcode, label);
}

// Moves the byte at `address` one step for each held direction (bits of e),
// held between `low` and `high`.
void MoveAxis(ByteAssembler& a, const std::string& name, uint16_t address, uint8_t bitLess, uint8_t bitMore,
              uint8_t low, uint8_t high) {
  a.Byte(kLdANnInd), a.Word(address);
  StepByButtons(a, name, bitLess, bitMore, kDecA, kIncA);
  ClampA(a, name, low, high);
  a.Byte(kLdNnA), a.Word(address);
}

void PutProgram(ByteAssembler& a) {
  a.Org(0x0000);
  a.Byte(kDi);
  a.Byte(kLdSpNn), a.Word(0xDFF0);
  a.Abs(kJp, "start");
  a.Org(0x0038);
  a.Byte(kRet);  // no interrupts are enabled
  a.Org(0x0066);
  a.Bytes({kPrefixEd, 0x45});  // retn

  a.Org(0x0100);
  a.Label("start");
  a.Byte(kLdHlNn), a.Word(kRegisters);
  a.Bytes({kLdBN, 22, kLdCN, kVdpControl, kPrefixEd, 0xB3});  // otir
  SetVdpAddress(a, 0x4000);  // VRAM 0x0000: the tiles
  CopyToVdp(a, kTileData, 64 * kTileBytes);
  SetVdpAddress(a, 0x7800);  // VRAM 0x3800: the name table
  CopyToVdp(a, kTileMap, 32 * 28 * 2);
  SetVdpAddress(a, 0xC000);  // colour RAM
  CopyToVdp(a, kPalette, 64);
  SetVdpAddress(a, 0x7F01);  // the second sprite ends the sprite list
  a.Bytes({kLdAN, 0xD0, kOutNA, kVdpData});
  a.Bytes({kLdAN, 100, kLdNnA}), a.Word(kBallY);
  a.Bytes({kLdAN, 124, kLdNnA}), a.Word(kBallX);
  // Tone channel 0 at 440 Hz, silent until button 1 is held.
  a.Bytes({kLdAN, 0x8E, kOutNA, kPsg, kLdAN, 0x0F, kOutNA, kPsg, kLdAN, 0x9F, kOutNA, kPsg});
  a.Bytes({kLdAN, 0xBF, kOutNA, kPsg, kLdAN, 0xDF, kOutNA, kPsg, kLdAN, 0xFF, kOutNA, kPsg});

  a.Label("frame");
  WaitForLine(a, "vblank", 0xC0, kJrNz);
  a.Bytes({kInAN, kPad, kCpl, kLdEA});  // e: Up, Down, Left, Right, 1, 2 (1 = held)
  MoveAxis(a, "y", kBallY, 0x43, 0x4B, 24, 160);  // bit 0,e (Up) / bit 1,e (Down)
  MoveAxis(a, "x", kBallX, 0x53, 0x5B, 48, 200);  // bit 2,e (Left) / bit 3,e (Right)
  SetVdpAddress(a, 0x7F00);
  a.Byte(kLdANnInd), a.Word(kBallY);
  a.Bytes({kOutNA, kVdpData});
  SetVdpAddress(a, 0x7F80);
  a.Byte(kLdANnInd), a.Word(kBallX);
  a.Bytes({kOutNA, kVdpData, kLdAN, kDemoBallTile, kOutNA, kVdpData});
  a.Bytes({kPrefixCb, 0x63, kLdAN, 0x9F});  // bit 4,e: button 1
  a.Jr(kJrZ, "mute");
  a.Bytes({kLdAN, 0x90});
  a.Label("mute");
  a.Bytes({kOutNA, kPsg});
  WaitForLine(a, "endvblank", 0xC0, kJrZ);
  a.Jr(kJr, "frame");

  a.Label("copy");
  a.Bytes({kLdAHl, kOutNA, kVdpData, kIncHl, kDecBc, kLdAB, kOrC});
  a.Jr(kJrNz, "copy");
  a.Byte(kRet);
  a.Resolve();
}

}  // namespace

std::vector<uint8_t> BuildGameGearDemo() {
  ByteAssembler a(kGameGearDemoBytes);
  PutProgram(a);
  PutTiles(a.rom);
  PutTestCard(a.rom);
  PutColours(a.rom);
  std::memcpy(&a.rom[0x7FF0], "TMR SEGA", 8);
  a.rom[0x7FFF] = 0x6C;  // Game Gear (export), 32 KB
  return a.rom;
}
