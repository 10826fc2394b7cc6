// Game Boy cartridges built as bytes: a small LR35902 code builder and the
// header, for the machine's tests, its benchmark and its fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/crc32.h"

// LR35902 machine code, appended instruction by instruction.
struct GbCode {
  std::vector<uint8_t> bytes;
  uint16_t origin;

  explicit GbCode(uint16_t start = 0x150) : origin(start) {}
  uint16_t Here() const { return static_cast<uint16_t>(origin + bytes.size()); }
  GbCode& Raw(std::initializer_list<uint8_t> list) {
    bytes.insert(bytes.end(), list);
    return *this;
  }
  GbCode& Word(uint16_t v) { return Raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  GbCode& Nop() { return Raw({0x00}); }
  GbCode& Di() { return Raw({0xF3}); }
  GbCode& Ei() { return Raw({0xFB}); }
  GbCode& Halt() { return Raw({0x76}); }
  GbCode& Reti() { return Raw({0xD9}); }
  GbCode& Ret() { return Raw({0xC9}); }
  GbCode& Stop() { return Raw({0x10, 0x00}); }
  GbCode& LdA(uint8_t n) { return Raw({0x3E, n}); }
  GbCode& LdB(uint8_t n) { return Raw({0x06, n}); }
  GbCode& LdC(uint8_t n) { return Raw({0x0E, n}); }
  GbCode& LdH(uint8_t n) { return Raw({0x26, n}); }
  GbCode& LdL(uint8_t n) { return Raw({0x2E, n}); }
  GbCode& LdBc(uint16_t nn) { return Raw({0x01}).Word(nn); }
  GbCode& LdDe(uint16_t nn) { return Raw({0x11}).Word(nn); }
  GbCode& LdHl(uint16_t nn) { return Raw({0x21}).Word(nn); }
  GbCode& LdSp(uint16_t nn) { return Raw({0x31}).Word(nn); }
  GbCode& LdhTo(uint8_t n) { return Raw({0xE0, n}); }    // LDH (n),A
  GbCode& LdhFrom(uint8_t n) { return Raw({0xF0, n}); }  // LDH A,(n)
  GbCode& LdTo(uint16_t nn) { return Raw({0xEA}).Word(nn); }    // LD (nn),A
  GbCode& LdFrom(uint16_t nn) { return Raw({0xFA}).Word(nn); }  // LD A,(nn)
  GbCode& LdHlIncA() { return Raw({0x22}); }  // LD (HL+),A
  GbCode& LdHlA() { return Raw({0x77}); }
  GbCode& LdLA() { return Raw({0x6F}); }
  GbCode& LdHlN(uint8_t n) { return Raw({0x36, n}); }
  GbCode& IncHlMem() { return Raw({0x34}); }  // INC (HL)
  GbCode& IncA() { return Raw({0x3C}); }
  GbCode& Cp(uint8_t n) { return Raw({0xFE, n}); }
  GbCode& Jp(uint16_t nn) { return Raw({0xC3}).Word(nn); }
  GbCode& Call(uint16_t nn) { return Raw({0xCD}).Word(nn); }
  GbCode& JrTo(uint8_t opcode, uint16_t target) {
    int offset = target - (Here() + 2);
    return Raw({opcode, static_cast<uint8_t>(static_cast<int8_t>(offset))});
  }
  GbCode& Jr(uint16_t target) { return JrTo(0x18, target); }
  GbCode& JrNz(uint16_t target) { return JrTo(0x20, target); }
  GbCode& JrZ(uint16_t target) { return JrTo(0x28, target); }
  GbCode& Spin() { return Raw({0x18, 0xFE}); }  // JR to itself
  // Register write through LDH: A = value, (0xFF00 + reg) = A.
  GbCode& Io(uint8_t reg, uint8_t value) { return LdA(value).LdhTo(reg); }
  // Copies `count` bytes from `source` to `dest` (count > 0).
  GbCode& Copy(uint16_t dest, uint16_t source, uint16_t count) {
    LdHl(dest).LdDe(source).LdBc(count);
    uint16_t loop = Here();
    Raw({0x1A, 0x22, 0x13, 0x0B, 0x78, 0xB1});  // LD A,(DE); LD (HL+),A; INC DE; DEC BC; LD A,B; OR C
    return JrNz(loop);
  }
  // Writes `count` bytes from `source` to one I/O register (palette data).
  GbCode& Stream(uint8_t reg, uint16_t source, uint8_t count) {
    LdDe(source).LdB(count);
    uint16_t loop = Here();
    Raw({0x1A}).LdhTo(reg).Raw({0x13, 0x05});  // LD A,(DE); LDH (reg),A; INC DE; DEC B
    return JrNz(loop);
  }
};

struct GbCartridgeSpec {
  std::string title = "TAVRIX TEST";
  uint8_t cgbFlag = 0x00;   // 0x80 for a Game Boy Color game
  uint8_t cartType = 0x00;  // header byte 0x147
  uint8_t romSizeCode = 0;  // 0x148: 32 KB
  uint8_t ramSizeCode = 0;  // 0x149
  int banks = 2;            // 16 KB banks in the image
};

// A cartridge image whose entry point jumps to the code at 0x150. Other code
// or data goes in with Place.
struct GbCartridge {
  std::vector<uint8_t> image;

  explicit GbCartridge(const GbCartridgeSpec& spec = GbCartridgeSpec{}) : image(static_cast<size_t>(spec.banks) * 0x4000, 0) {
    Place(0x100, {0x00, 0xC3, 0x50, 0x01});  // NOP; JP 0x0150
    std::memcpy(image.data() + 0x134, spec.title.data(), spec.title.size() < 16 ? spec.title.size() : 16);
    if (spec.title.size() < 16 || spec.cgbFlag) image[0x143] = spec.cgbFlag;
    image[0x147] = spec.cartType;
    image[0x148] = spec.romSizeCode;
    image[0x149] = spec.ramSizeCode;
  }
  void Place(uint32_t address, std::initializer_list<uint8_t> bytes) {
    std::memcpy(image.data() + address, bytes.begin(), bytes.size());
  }
  void Place(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::memcpy(image.data() + address, bytes.data(), bytes.size());
  }
  void Place(const GbCode& code) { Place(code.origin, code.bytes); }
};

// The busy cartridge of the command-line check and the benchmark: tiles, a
// background and a window map, 40 sprites, all four sound channels, and a
// main loop that never rests (it scrolls the background once per frame).
// `golden` (the cartridge the golden files record) adds what leaves more of
// the machine's state and sound distinct: MBC1 with 8 KB of battery RAM
// holding a line of text and a frame count, a falling sweep and a slow
// envelope on channel 1, an envelope on channel 2, and the channels spread
// over the two sides.
constexpr uint16_t kGoldenFrameCount = 0xA100;  // cartridge RAM

inline GbCartridge BusyCartridge(bool colour, bool golden = false) {
  GbCartridgeSpec spec;
  spec.title = colour ? "BUSY COLOUR" : "BUSY MONO";
  spec.cgbFlag = colour ? 0x80 : 0x00;
  if (golden) {
    spec.cartType = 0x03;  // MBC1, RAM, battery
    spec.ramSizeCode = 0x02;  // 8 KB
  }
  GbCartridge cart(spec);

  constexpr uint16_t kTiles = 0x1000, kBgMap = 0x2000, kWindowMap = 0x2400, kSprites = 0x2800;
  constexpr uint16_t kAttributes = 0x2900, kBgPalettes = 0x2D00, kObjPalettes = 0x2D40, kWave = 0x2D80;
  // Tile 0 blank, 1 checks, 2 stripes, 3 solid, 4 a frame, 5 a ball.
  std::vector<uint8_t> tiles(16 * 6, 0);
  for (int r = 0; r < 8; r++) {
    tiles[16 + 2 * r] = (r & 2) ? 0xCC : 0x33;
    tiles[16 + 2 * r + 1] = (r & 4) ? 0xF0 : 0x0F;
    tiles[32 + 2 * r] = 0xFF;
    tiles[32 + 2 * r + 1] = static_cast<uint8_t>((r & 1) ? 0xFF : 0x00);
    tiles[48 + 2 * r] = 0xFF;
    tiles[48 + 2 * r + 1] = 0xFF;
    tiles[64 + 2 * r] = (r == 0 || r == 7) ? 0xFF : 0x81;
    tiles[64 + 2 * r + 1] = (r == 0 || r == 7) ? 0xFF : 0x81;
    static const uint8_t ball[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};
    tiles[80 + 2 * r] = ball[r];
    tiles[80 + 2 * r + 1] = static_cast<uint8_t>(r < 4 ? ball[r] : 0);
  }
  cart.Place(kTiles, tiles);
  std::vector<uint8_t> bgMap(1024), windowMap(1024), attributes(1024);
  for (int i = 0; i < 1024; i++) {
    int x = i & 31, y = i >> 5;
    bgMap[i] = static_cast<uint8_t>(1 + ((x / 2 + y / 2) % 3));
    windowMap[i] = static_cast<uint8_t>(y == 0 || x == 0 ? 4 : 2 + (x + y) % 2);
    attributes[i] = static_cast<uint8_t>(((x + y) & 7) | ((x & 4) ? 0x20 : 0));
  }
  cart.Place(kBgMap, bgMap);
  cart.Place(kWindowMap, windowMap);
  cart.Place(kAttributes, attributes);
  std::vector<uint8_t> sprites(160);
  for (int e = 0; e < 40; e++) {
    sprites[4 * e] = static_cast<uint8_t>(16 + (e * 13) % 136);
    sprites[4 * e + 1] = static_cast<uint8_t>(8 + (e * 29) % 156);
    sprites[4 * e + 2] = 5;
    sprites[4 * e + 3] = static_cast<uint8_t>((e & 7) | ((e & 1) ? 0x10 : 0) | ((e & 8) ? 0x20 : 0));
  }
  cart.Place(kSprites, sprites);
  std::vector<uint8_t> palettes(128);
  for (int w = 0; w < 64; w++) {
    int p = (w / 4) & 7, c = w & 3;
    int red = (31 - c * 9 + p * 3) & 31, green = (c * 8 + p * 2) & 31, blue = (p * 4 + c * 3) & 31;
    uint16_t word = static_cast<uint16_t>(red | green << 5 | blue << 10);
    palettes[2 * w] = static_cast<uint8_t>(word);
    palettes[2 * w + 1] = static_cast<uint8_t>(word >> 8);
  }
  cart.Place(kBgPalettes, palettes);
  std::vector<uint8_t> wave(16);
  for (int i = 0; i < 16; i++) wave[i] = static_cast<uint8_t>((i * 2) << 4 | (i * 2 + 1));
  cart.Place(kWave, wave);

  GbCode code;
  code.Di().LdSp(0xFFFE).Io(0x40, 0x00);  // LCD off while video memory is filled
  constexpr uint16_t kText = 0x2E00;
  if (golden) {
    const std::string text = "Tavrix battery RAM";
    cart.Place(kText, std::vector<uint8_t>(text.begin(), text.end()));
    code.LdA(0x0A).LdTo(0x0000);  // cartridge RAM on
    code.Copy(0xA000, kText, static_cast<uint16_t>(text.size()));
  }
  code.Copy(0x8000, kTiles, static_cast<uint16_t>(tiles.size()));
  code.Copy(0x9800, kBgMap, 1024).Copy(0x9C00, kWindowMap, 1024);
  code.Copy(0xFE00, kSprites, 160);
  if (colour) {
    code.Io(0x4F, 1).Copy(0x9800, kAttributes, 1024).Copy(0x9C00, kAttributes, 1024).Io(0x4F, 0);
    code.Io(0x68, 0x80).Stream(0x69, kBgPalettes, 64).Io(0x6A, 0x80).Stream(0x6B, kObjPalettes, 64);
  } else {
    code.Io(0x47, 0xE4).Io(0x48, 0xD2).Io(0x49, 0x1B);
  }
  code.Io(0x4A, 0x58).Io(0x4B, 0x57);  // window at column 80, line 88
  // Sound: a square on 1, a quieter square on 2, the wave ramp on 3, noise on 4.
  // Golden: left channels 1, 2 and 4, right channels 1 and 3; channel 1
  // sweeps down every 3/128 s, loses a volume step every 7/64 s and
  // is high three quarters of each wave.
  code.Io(0x26, 0x80).Io(0x24, 0x77).Io(0x25, golden ? 0xB5 : 0xFF);
  code.Io(0x10, golden ? 0x3E : 0x00).Io(0x11, golden ? 0xC0 : 0x80).Io(0x12, golden ? 0xF7 : 0xF0).Io(0x13, 0x00).Io(0x14, 0x87);
  code.Io(0x16, 0x40).Io(0x17, golden ? 0xA3 : 0xA0).Io(0x18, 0x80).Io(0x19, 0x86);
  code.Copy(0xFF30, kWave, 16);
  code.Io(0x1A, 0x80).Io(0x1B, 0x00).Io(0x1C, 0x20).Io(0x1D, 0x00).Io(0x1E, 0x85);
  code.Io(0x21, 0x61).Io(0x22, 0x35).Io(0x23, 0x80);
  code.Io(0x40, 0xF3);  // LCD, window (map 0x9C00), tiles at 0x8000, sprites, background
  // Main loop: count in work RAM without rest; at LY 144 scroll by one.
  code.LdHl(0xC000);
  uint16_t loop = code.Here();
  code.IncHlMem().LdhFrom(0x44).Cp(144).JrNz(loop);
  code.LdhFrom(0x43).IncA().LdhTo(0x43);
  if (golden) code.LdFrom(kGoldenFrameCount).IncA().LdTo(kGoldenFrameCount);
  uint16_t wait = code.Here();
  code.LdhFrom(0x44).Cp(144).JrZ(wait).Jr(loop);
  cart.Place(code);
  return cart;
}

// The processor-bound cartridge of the benchmarks: as test programs do, it
// shows a still background with the LCD on and a VBlank handler that counts
// frames, and spends all the rest of its time in a loop over 8-bit ALU
// operations, loads through HL, the stack (PUSH, POP, CALL, RET) and the CB
// group, over a 256-byte table in work RAM. Nothing it does waits.
inline GbCartridge CpuBoundCartridge() {
  GbCartridgeSpec spec;
  spec.title = "CPU BOUND";
  GbCartridge cart(spec);
  constexpr uint16_t kFrames = 0xC100, kSum = 0xC102;
  // VBlank: count the frame, return with interrupts on.
  GbCode vblank(0x40);
  vblank.Raw({0xF5, 0xE5}).LdHl(kFrames).IncHlMem().Raw({0xE1, 0xF1}).Reti();  // PUSH AF, HL ... POP HL, AF
  cart.Place(vblank);

  GbCode code;
  code.Di().LdSp(0xDFFE).Io(0x40, 0x00);
  // Tile 1 a check, the whole map tile 1; the table 0xC000-0xC0FF counts up.
  code.LdHl(0x8010);
  for (int i = 0; i < 8; i++) code.LdA(0x55).LdHlIncA().LdA(0xAA).LdHlIncA();
  code.LdHl(0x9800).LdBc(0x0400);
  uint16_t fill = code.Here();
  code.LdA(0x01).LdHlIncA().Raw({0x0B, 0x78, 0xB1}).JrNz(fill);  // DEC BC; LD A,B; OR C
  code.LdHl(0xC000).LdB(0);
  uint16_t table = code.Here();
  code.Raw({0x78, 0x22, 0x04}).JrNz(table);  // LD A,B; LD (HL+),A; INC B
  code.Io(0x47, 0xE4).Io(0x0F, 0x00).Io(0xFF, 0x01).Io(0x40, 0x91).Ei();
  code.LdDe(0x1234).LdBc(0x0000).LdHl(0xC000);
  const uint16_t mix = 0x0300;  // the subroutine below
  uint16_t loop = code.Here();
  code.Raw({0x7E,                // LD A,(HL)
            0x80, 0x89, 0x92,    // ADD A,B; ADC A,C; SUB D
            0xA3, 0xB4, 0xAD,    // AND E; OR H; XOR L
            0xBE,                // CP (HL)
            0x47, 0x4F,          // LD B,A; LD C,A
            0xC5, 0xD5});        // PUSH BC; PUSH DE
  code.Call(mix);
  code.Raw({0xD1, 0xC1,          // POP DE; POP BC
            0xCB, 0x11,          // RL C
            0xCB, 0x38,          // SRL B
            0xCB, 0x33,          // SWAP E
            0xCB, 0x7A,          // BIT 7,D
            0xCB, 0xC6,          // SET 0,(HL)
            0xCB, 0x86,          // RES 0,(HL)
            0x1C, 0x15,          // INC E; DEC D
            0x19,                // ADD HL,DE
            0x2C,                // INC L
            0x26, 0xC0,          // LD H,0xC0: stay in the table
            0x77,                // LD (HL),A
            0x0D});              // DEC C
  code.JrNz(loop);
  code.LdFrom(kSum).Raw({0x80}).LdTo(kSum).Jp(loop);  // ADD A,B into the sum now and then
  cart.Place(code);

  GbCode sub(mix);
  sub.Raw({0x2F,                 // CPL
           0xC6, 0x11,           // ADD A,0x11
           0xCE, 0x07,           // ADC A,7
           0xD6, 0x03,           // SUB 3
           0xE6, 0x7F,           // AND 0x7F
           0xF6, 0x08,           // OR 8
           0xEE, 0x5A,           // XOR 0x5A
           0xFE, 0x40,           // CP 0x40
           0x57,                 // LD D,A
           0x1F, 0x07,           // RRA; RLCA
           0x5F});               // LD E,A
  sub.Ret();
  cart.Place(sub);
  return cart;
}

// A Game Boy Color game with its cartridge RAM in use: MBC5 with `ramBanks`
// 8 KB banks (4 for 32 KB, 16 for 128 KB), every bank and the work RAM
// filled with a pattern at the start, then each frame (woken by VBlank) one
// more byte of every bank counted up, and the frame count in high RAM at
// 0xFF80-0xFF81.
inline GbCartridge CartRamCartridge(int ramBanks) {
  GbCartridgeSpec spec;
  spec.title = "CART RAM";
  spec.cgbFlag = 0x80;
  spec.cartType = 0x1B;  // MBC5, RAM, battery
  spec.ramSizeCode = ramBanks >= 16 ? 0x04 : ramBanks >= 8 ? 0x05 : 0x03;
  GbCartridge cart(spec);
  cart.Place(0x40, {0xD9});  // VBlank: RETI
  const uint8_t banks = static_cast<uint8_t>(ramBanks);
  GbCode code;
  code.Di().LdSp(0xFFFE).LdA(0x0A).LdTo(0x0000);  // RAM on
  code.LdB(0);
  const uint16_t bankLoop = code.Here();
  code.Raw({0x78}).LdTo(0x4000).LdHl(0xA000);  // LD A,B; select the bank
  const uint16_t fill = code.Here();
  code.Raw({0x7D, 0x80, 0x22, 0x7C}).Cp(0xC0).JrNz(fill);  // LD A,L; ADD A,B; LD (HL+),A; LD A,H
  code.Raw({0x04, 0x78}).Cp(banks).JrNz(bankLoop);           // INC B; LD A,B
  code.LdHl(0xC000);
  const uint16_t work = code.Here();
  code.Raw({0x7D, 0xA8, 0x22, 0x7C}).Cp(0xE0).JrNz(work);  // LD A,L; XOR B; LD (HL+),A; LD A,H
  code.Io(0x40, 0x91).Io(0xFF, 0x01).Io(0x0F, 0x00).Ei();  // LCD on, VBlank only
  const uint16_t frame = code.Here();
  code.Halt().Nop();
  // HL = 0xA000 + the count's low 13 bits; (HL) counted up in every bank.
  code.LdhFrom(0x80).LdLA().LdhFrom(0x81).Raw({0xE6, 0x1F, 0xF6, 0xA0, 0x67});  // AND 0x1F; OR 0xA0; LD H,A
  code.LdB(0);
  const uint16_t touch = code.Here();
  code.Raw({0x78}).LdTo(0x4000).IncHlMem().Raw({0x04, 0x78}).Cp(banks).JrNz(touch);
  code.LdhFrom(0x80).IncA().LdhTo(0x80);
  const uint16_t counted = static_cast<uint16_t>(code.Here() + 2 + 5);
  code.JrNz(counted).LdhFrom(0x81).IncA().LdhTo(0x81);
  code.Jp(frame);
  cart.Place(code);
  return cart;
}

// "<title>-<CRC>", the stem of a cartridge's save files, worked out here
// from the image's CRC-32.
inline std::string SaveStemOf(const std::string& title, const std::vector<uint8_t>& image) {
  BuildCrc32Table();
  char crc[16];
  std::snprintf(crc, sizeof crc, "-%08X", static_cast<unsigned>(Crc32(image.data(), image.size())));
  return title + crc;
}
