// Cartridge images of small Z80 programs for the machine tests, the
// command-line checks, the benchmark and the fuzz seeds. Header only, so the
// benchmark and fuzz targets can build the same images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sega/z80_code.h"

namespace sega_programs {

constexpr uint16_t kPaletteData = 0x1000;
constexpr uint16_t kTileData = 0x1040;
constexpr uint16_t kSpritePatternData = 0x10C0;
constexpr uint16_t kNameData = 0x1100;  // 32 x 28 entries
constexpr uint16_t kSpriteTableData = 0x1800;
constexpr uint16_t kSetup = 0x0100;
constexpr uint16_t kFrameCounter = 0xC000;

// Plane bytes of one pattern row from eight colour numbers.
inline void PatternRow(std::vector<uint8_t>& out, const int (&colours)[8]) {
  for (int p = 0; p < 4; p++) {
    uint8_t plane = 0;
    for (int k = 0; k < 8; k++) {
      if (colours[k] & (1 << p)) plane |= 0x80 >> k;
    }
    out.push_back(plane);
  }
}

inline std::vector<uint8_t> ScenePalette(bool gameGear) {
  // Background: navy, red, green, yellow, white, cyan; sprites: backdrop
  // dark blue, white, magenta, orange.
  const uint16_t gg[32] = {0x0400, 0x000F, 0x00F0, 0x00FF, 0x0FFF, 0x0FF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0x0200, 0x0FFF, 0x0F0F, 0x008F};
  const uint8_t ms[32] = {0x10, 0x03, 0x0C, 0x0F, 0x3F, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0x20, 0x3F, 0x33, 0x0B};
  // The Game Gear takes 32 words, the Master System 32 bytes.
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

// Patterns 0-3: plain, checkerboard, framed square, diagonal stripes.
inline std::vector<uint8_t> SceneTiles() {
  std::vector<uint8_t> out;
  for (int r = 0; r < 8; r++) {
    const int row[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    PatternRow(out, row);
  }
  for (int r = 0; r < 8; r++) {
    int row[8];
    for (int k = 0; k < 8; k++) row[k] = (((k >> 1) ^ (r >> 1)) & 1) ? 1 : 2;
    PatternRow(out, row);
  }
  for (int r = 0; r < 8; r++) {
    int row[8];
    for (int k = 0; k < 8; k++) row[k] = (r == 0 || r == 7 || k == 0 || k == 7) ? 4 : 3;
    PatternRow(out, row);
  }
  for (int r = 0; r < 8; r++) {
    int row[8];
    for (int k = 0; k < 8; k++) row[k] = ((k + r) & 3) == 0 ? 5 : 0;
    PatternRow(out, row);
  }
  return out;
}

// Sprite patterns 0 and 1: one 8 x 16 ball, white with a magenta rim.
inline std::vector<uint8_t> SceneSpritePatterns() {
  std::vector<uint8_t> out;
  for (int r = 0; r < 16; r++) {
    int row[8];
    const int dy = 2 * r - 15;
    for (int k = 0; k < 8; k++) {
      const int dx = 4 * k - 14;
      const int d = dx * dx + dy * dy;
      row[k] = d < 120 ? 1 : d < 230 ? 2 : 0;
    }
    PatternRow(out, row);
  }
  return out;
}

inline std::vector<uint8_t> SceneNames() {
  std::vector<uint8_t> out;
  for (int row = 0; row < 28; row++) {
    for (int column = 0; column < 32; column++) {
      const int pattern = ((column / 4) + (row / 4)) % 4;
      uint16_t entry = static_cast<uint16_t>(pattern);
      if (pattern == 3 && (row & 4)) entry |= 0x0200;  // flipped stripes
      if (pattern == 2 && ((column + row) & 1)) entry |= 0x1000;  // in front of sprites
      out.push_back(static_cast<uint8_t>(entry));
      out.push_back(static_cast<uint8_t>(entry >> 8));
    }
  }
  return out;
}

// 64 zoomed 8 x 16 sprites in an 8 x 8 grid: every line of the picture has
// some.
inline std::vector<uint8_t> SceneSpriteTable() {
  std::vector<uint8_t> out(256, 0);
  for (int i = 0; i < 64; i++) {
    out[i] = static_cast<uint8_t>(8 + (i / 8) * 22 - 1);
    out[128 + 2 * i] = static_cast<uint8_t>(4 + (i % 8) * 32 + (i / 8) * 3);
    out[129 + 2 * i] = 0;
  }
  return out;
}

// Cartridge RAM and the sound the golden-file scene adds to the picture.
constexpr uint16_t kGoldenFrameRoutine = 0x7000;
constexpr uint16_t kGoldenFrameCount = 0x8001;  // cartridge RAM bank 0

// A program that draws tiles and sprites, moves sprite 0 one pixel per frame
// from its frame interrupt, plays two tones and writes "Tavrix" to the
// debug console. `busy`: the main loop keeps the processor working instead
// of halting between interrupts. `golden` (the scene the golden files
// record) adds what leaves more of the machine's state distinct: sprites
// shifted left by register 0, a line of text in each cartridge RAM bank with
// bank 0 left in slot 2 and counting frames, white noise, tone 2 stepping
// its pitch from the frame interrupt, and on the Game Gear the channels
// spread over the two sides.
inline std::vector<uint8_t> SceneImage(bool gameGear, bool busy, bool golden = false) {
  RomBuilder rom(0x8000);
  Z80Code start(0x0000);
  start.Di().Im1().LdSp(0xDFF0).Jp(kSetup);
  rom.Place(start);

  Z80Code interrupt(0x0038);
  interrupt.Raw({0xF5})  // PUSH AF
      .In(0xBF);         // acknowledge
  if (golden) interrupt.Raw({0xCD}).Word(kGoldenFrameRoutine);  // CALL
  interrupt.LdAFrom(kFrameCounter).Raw({0x3C}).LdATo(kFrameCounter)
      .VdpAddress(0x3F80, 0x40)
      .LdAFrom(kFrameCounter).Out(0xBE)
      .Raw({0xF1})  // POP AF
      .Ei().Reti();
  rom.Place(interrupt);
  rom.Place(Z80Code(0x0066).Raw({0xED, 0x45}));  // RETN

  Z80Code setup(kSetup);
  for (char c : std::string("Tavrix\n")) setup.OutValue(0xFD, static_cast<uint8_t>(c));
  if (golden) {
    const std::string lines[2] = {"Tavrix bank 0", "Tavrix bank 1"};
    for (int bank = 1; bank >= 0; bank--) {
      setup.LdA(bank ? 0x0C : 0x08).LdATo(0xFFFC);  // cartridge RAM bank into slot 2
      for (size_t i = 0; i < lines[bank].size(); i++)
        setup.LdA(static_cast<uint8_t>(lines[bank][i])).LdATo(static_cast<uint16_t>(0x8010 + i));
    }
  }
  // Register 0: the Master System blanks its left column; bit 3 shifts sprites.
  setup.VdpRegister(0, static_cast<uint8_t>((gameGear ? 0x06 : 0x26) | (golden ? 0x08 : 0)))
      .VdpRegister(1, 0x00)
      .VdpRegister(2, 0xFF)
      .VdpRegister(5, 0xFF)
      .VdpRegister(6, 0xFF)
      .VdpRegister(7, 0x00)
      .VdpRegister(8, 0x00)
      .VdpRegister(9, 0x00)
      .VdpRegister(10, 0xFF)
      .VdpAddress(0x0000, 0xC0).SendBlock(kPaletteData, 64, 0xBE)
      .VdpAddress(0x0000, 0x40).SendBlock(kTileData, 128, 0xBE)
      .VdpAddress(0x2000, 0x40).SendBlock(kSpritePatternData, 64, 0xBE)
      .VdpAddress(0x3800, 0x40);
  for (int block = 0; block < 7; block++) setup.SendBlock(static_cast<uint16_t>(kNameData + 256 * block), 256, 0xBE);
  setup.VdpAddress(0x3F00, 0x40).SendBlock(kSpriteTableData, 256, 0xBE);
  // Tone 0 at 437 Hz, tone 1 at 585 Hz, tone 2 and noise silent.
  for (uint8_t b : {0x8E, 0x0F, 0x92, 0xAE, 0x0B, 0xB6, 0xDF, 0xFF}) setup.OutValue(0x7F, b);
  if (golden) {
    // Tone 2 at attenuation 8, white noise at the fastest rate at 10.
    for (uint8_t b : {0xD8, 0xE4, 0xFA}) setup.OutValue(0x7F, b);
    // First side: tones 0 and 1; second side: tones 1 and 2 and the noise.
    if (gameGear) setup.OutValue(0x06, 0xE3);
  }
  setup.VdpRegister(1, 0x63);  // display, frame interrupt, 8 x 16 zoomed sprites
  setup.Ei();
  const uint16_t loop = setup.Here();
  if (busy) {
    // Sums over work RAM, 37 cycles a byte.
    // LD A,(HL); ADD A,B; LD (HL),A; INC HL; DJNZ back to the LD.
    setup.LdHl(0xC100).LdB(0).Raw({0x7E, 0x80, 0x77, 0x23, 0x10, static_cast<uint8_t>(-6)});
    setup.Jp(loop);
  } else {
    setup.Halt().Jp(loop);
  }
  rom.Place(setup);
  if (golden) {
    // Counts frames in cartridge RAM and sets tone 2's period to 0x60 plus
    // the count's low 4 bits.
    Z80Code frame(kGoldenFrameRoutine);
    frame.LdAFrom(kGoldenFrameCount).Raw({0x3C}).LdATo(kGoldenFrameCount)
        .Raw({0xE6, 0x0F, 0xF6, 0xC0})  // AND 0x0F; OR 0xC0: tone 2 period, low bits
        .Out(0x7F)
        .OutValue(0x7F, 0x06)
        .Raw({0xC9});  // RET
    rom.Place(frame);
  }
  rom.Place(kPaletteData, ScenePalette(gameGear));
  rom.Place(kTileData, SceneTiles());
  rom.Place(kSpritePatternData, SceneSpritePatterns());
  rom.Place(kNameData, SceneNames());
  rom.Place(kSpriteTableData, SceneSpriteTable());
  return rom.image;
}

// A Master System program over the scene's tiles and sprites that keeps the
// VDP's less common state moving: register 0 with the horizontal scroll
// lock, the blanked left column and the vertical scroll lock, the
// horizontal scroll stepping on every interrupt, line interrupts every 24
// lines, a video RAM read on each (the read buffer changes) and the first
// byte of a control pair left written at the end of each, until the next
// status read. Tone 0 follows the count.
inline std::vector<uint8_t> ScrollLockImage() {
  RomBuilder rom(0x8000);
  Z80Code start(0x0000);
  start.Di().Im1().LdSp(0xDFF0).Jp(kSetup);
  rom.Place(start);
  Z80Code interrupt(0x0038);
  interrupt.Raw({0xF5})  // PUSH AF
      .In(0xBF)          // acknowledge: the control pair starts over
      .LdAFrom(kFrameCounter).Raw({0x3C}).LdATo(kFrameCounter)
      .Out(0xBF).OutValue(0xBF, 0x88)  // register 8: the horizontal scroll
      .Raw({0xE6, 0x0F, 0xF6, 0x80}).Out(0x7F)  // AND 0x0F; OR 0x80: tone 0's low bits
      .LdAFrom(kFrameCounter).Out(0xBF).OutValue(0xBF, 0x00)  // read from 0x00nn
      .In(0xBE)                                 // the buffer moves on
      .Out(0xBF)                                // half a pair, left so
      .Raw({0xF1})  // POP AF
      .Ei().Reti();
  rom.Place(interrupt);
  rom.Place(Z80Code(0x0066).Raw({0xED, 0x45}));  // RETN
  Z80Code setup(kSetup);
  setup.VdpRegister(0, 0xF6)  // scroll locks, left column blank, line interrupts, mode 4
      .VdpRegister(1, 0x00)
      .VdpRegister(2, 0xFF)
      .VdpRegister(5, 0xFF)
      .VdpRegister(6, 0xFF)
      .VdpRegister(7, 0x03)
      .VdpRegister(8, 0x00)
      .VdpRegister(9, 0x05)
      .VdpRegister(10, 23)
      .VdpAddress(0x0000, 0xC0).SendBlock(kPaletteData, 32, 0xBE)
      .VdpAddress(0x0000, 0x40).SendBlock(kTileData, 128, 0xBE)
      .VdpAddress(0x2000, 0x40).SendBlock(kSpritePatternData, 64, 0xBE)
      .VdpAddress(0x3800, 0x40);
  for (int block = 0; block < 7; block++) setup.SendBlock(static_cast<uint16_t>(kNameData + 256 * block), 256, 0xBE);
  setup.VdpAddress(0x3F00, 0x40).SendBlock(kSpriteTableData, 256, 0xBE);
  for (uint8_t b : {0x8E, 0x0F, 0x94, 0xBF, 0xDF, 0xFF}) setup.OutValue(0x7F, b);
  setup.VdpRegister(1, 0x62);  // display, frame interrupt, 8 x 16 sprites
  setup.Ei();
  const uint16_t loop = setup.Here();
  setup.Halt().Jp(loop);
  rom.Place(setup);
  rom.Place(kPaletteData, ScenePalette(false));
  rom.Place(kTileData, SceneTiles());
  rom.Place(kSpritePatternData, SceneSpritePatterns());
  rom.Place(kNameData, SceneNames());
  rom.Place(kSpriteTableData, SceneSpriteTable());
  return rom.image;
}

}  // namespace sega_programs
