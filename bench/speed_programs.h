// The two programs the speed figures are measured on, built as bytes with
// the tests' cartridge builders.
//
// InstructionLoopsCartridge: a Game Boy program in the manner of processor
// test suites: the LCD on, a block of nearly every LR35902 instruction (the
// loads, the 8-bit and 16-bit arithmetic, the rotates, the whole CB group
// over every register and (HL), the stack, jumps, calls and returns) run in
// a loop over a table in work RAM, a checksum of the registers folded in
// after each pass, and every 64 passes the checksum printed as four hex
// digits on the screen (written in VBlank) and sent out of the serial port.
//
// ScrollLoopImage: a Master System program in mode 4 with the display and
// the frame interrupt on, eight sprites, the background scrolled one pixel
// each frame from the interrupt, and a main loop of INC (HL).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/sega/sega_programs.h"
#include "tests/sega/z80_code.h"

namespace speed_programs {

// One pass over the instruction set. HL is set back into the table before
// every write through it, SP stays in high work RAM.
inline void InstructionBlock(GbCode& code) {
  const uint8_t hlTable = 0xC0;
  auto table = [&] { code.Raw({0x26, hlTable}); };  // LD H,0xC0
  // 8-bit loads between registers, (HL) reads; HALT (0x76) left out.
  for (int op = 0x40; op < 0x80; op++) {
    if (op == 0x76) continue;
    if ((op & 7) == 6 || (op & 0xF8) == 0x70) table();
    code.Raw({static_cast<uint8_t>(op)});
  }
  table();
  // 8-bit arithmetic and logic with registers and (HL), then immediates.
  for (int op = 0x80; op < 0xC0; op++) {
    if ((op & 7) == 6) table();
    code.Raw({static_cast<uint8_t>(op)});
  }
  for (uint8_t op : {0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE}) code.Raw({op, 0x5A});
  // Increments, decrements, immediate loads, rotates of A, DAA, CPL, SCF, CCF.
  for (int r = 0; r < 8; r++) {
    if (r == 6) table();
    code.Raw({static_cast<uint8_t>(0x04 + 8 * r), static_cast<uint8_t>(0x05 + 8 * r)});
    if (r == 4 || r == 6) table();
    code.Raw({static_cast<uint8_t>(0x06 + 8 * r), static_cast<uint8_t>(0x37 + 9 * r)});
  }
  table();
  code.Raw({0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37, 0x3F});
  // 16-bit loads, increments, decrements and additions; loads through BC,
  // DE, (HL+) and (HL-); LD (nn),SP; the SP arithmetic.
  code.LdBc(0xC010).LdDe(0xC020).Raw({0x02, 0x0A, 0x12, 0x1A});
  code.Raw({0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B, 0x33, 0x3B, 0x09, 0x19, 0x29, 0x39});
  table();
  code.Raw({0x22, 0x2A, 0x32, 0x3A});
  code.Raw({0x08}).Word(0xC0F0);
  code.Raw({0xE8, 0x04, 0xE8, 0xFC, 0xF8, 0x02});  // ADD SP,4; ADD SP,-4; LD HL,SP+2
  code.LdHl(0xDFF0).Raw({0xF9});                   // LD SP,HL
  // High-page and absolute loads.
  code.LdhTo(0x80).LdhFrom(0x80).LdC(0x81).Raw({0xE2, 0xF2}).LdTo(0xC0E0).LdFrom(0xC0E0);
  // The CB group: every operation on every register and on (HL).
  code.LdHl(0xC040);
  for (int op = 0; op < 0x100; op++) {
    if ((op & 7) == 4 || (op & 7) == 5 || (op & 7) == 6) {
      // H and L themselves, and (HL): the address goes back into the table.
      code.Raw({0xCB, static_cast<uint8_t>(op)});
      table();
      continue;
    }
    code.Raw({0xCB, static_cast<uint8_t>(op)});
  }
  // The stack, calls, returns and jumps, taken and not.
  code.Raw({0xC5, 0xD5, 0xE5, 0xF5, 0xF1, 0xE1, 0xD1, 0xC1});
  code.Raw({0xAF});  // XOR A: Z set, C clear
  const uint16_t sub = 0x3F00;
  for (uint8_t op : {0xC4, 0xCC, 0xD4, 0xDC, 0xCD}) code.Raw({op}).Word(sub);  // CALL cc / CALL
  for (uint8_t op : {0x20, 0x28, 0x30, 0x38, 0x18}) code.Raw({op, 0x00});     // JR cc / JR, to the next
  for (uint8_t op : {0xC2, 0xCA, 0xD2, 0xDA, 0xC3}) {
    const uint16_t next = static_cast<uint16_t>(code.Here() + 3);
    code.Raw({op}).Word(next);
  }
  code.LdHl(static_cast<uint16_t>(code.Here() + 4)).Raw({0xE9});  // JP (HL) to the next
  code.Raw({0xC7 + 0x38});  // RST 0x38
}

inline GbCartridge InstructionLoopsCartridge() {
  GbCartridgeSpec spec;
  spec.title = "INSTR LOOPS";
  GbCartridge cart(spec);
  // The logo the console's boot program checks (peers refuse images without it).
  cart.Place(0x104, {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
                     0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
                     0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E});
  constexpr uint16_t kPasses = 0xC180, kSum = 0xC181, kCursor = 0xC183, kFont = 0x3000;
  constexpr uint16_t kSubroutines = 0x3F00, kPrint = 0x3E00;

  // Hex digit glyphs from a 3 x 5 font, two pixels wide each.
  static const uint16_t glyphs[16] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249,
                                      0x7BEF, 0x7BCF, 0x7BED, 0x6BAE, 0x7927, 0x6B6E, 0x79E7, 0x79E4};
  std::vector<uint8_t> font(16 * 16, 0);
  for (int g = 0; g < 16; g++) {
    for (int row = 0; row < 5; row++) {
      uint8_t bits = 0;
      for (int k = 0; k < 3; k++)
        if (glyphs[g] & (1 << (14 - 3 * row - k))) bits |= static_cast<uint8_t>(0xC0 >> (2 * k));
      font[16 * g + 2 * (row + 1)] = bits;
      font[16 * g + 2 * (row + 1) + 1] = bits;
    }
  }
  cart.Place(kFont, font);

  // Calls land here and return at once; RST 0x38 the same.
  cart.Place(GbCode(kSubroutines).Ret());
  cart.Place(GbCode(0x38).Ret());

  // Prints A as two hex digits: to the serial port (waiting for each byte
  // to go) and to the map at the cursor (in VBlank).
  GbCode print(kPrint);
  const uint16_t digit = static_cast<uint16_t>(kPrint + 0x40);
  print.Raw({0xF5, 0xCB, 0x37, 0xE6, 0x0F}).Call(digit);  // PUSH AF; SWAP A; AND 0x0F
  print.Raw({0xF1, 0xE6, 0x0F}).Call(digit).Ret();        // POP AF; AND 0x0F
  cart.Place(print);
  GbCode show(digit);
  show.Raw({0x47});                                        // LD B,A
  show.Raw({0xC6, 0x30, 0xFE, 0x3A, 0x38, 0x02, 0xC6, 0x07});  // ADD '0'; CP ':'; JR C,+2; ADD 7
  show.LdhTo(0x01).LdA(0x81).LdhTo(0x02);                  // SB = digit; start the transfer
  uint16_t sending = show.Here();
  show.LdhFrom(0x02).Raw({0xE6, 0x80}).JrNz(sending);
  uint16_t vblank = show.Here();
  show.LdhFrom(0x44).Cp(144).JrNz(vblank);
  show.LdFrom(kCursor).LdLA().LdFrom(static_cast<uint16_t>(kCursor + 1)).Raw({0x67});  // HL = cursor
  show.Raw({0x78, 0x22});                                   // LD A,B; LD (HL+),A
  show.Raw({0x7D}).LdTo(kCursor).Raw({0x7C}).LdTo(static_cast<uint16_t>(kCursor + 1));
  show.Raw({0x7C, 0xFE, 0x9A}).JrNz(static_cast<uint16_t>(show.Here() + 2 + 10));  // past the map: back to its top
  show.LdA(0x00).LdTo(kCursor).LdA(0x98).LdTo(static_cast<uint16_t>(kCursor + 1));
  show.Ret();
  cart.Place(show);

  GbCode code;
  code.Di().LdSp(0xDFF0).Io(0x40, 0x00);
  code.Copy(0x8000, kFont, static_cast<uint16_t>(font.size()));
  code.LdHl(0x9800).LdBc(0x0400);
  uint16_t clear = code.Here();
  code.LdA(0x10).LdHlIncA().Raw({0x0B, 0x78, 0xB1}).JrNz(clear);  // tile 0x10: blank
  code.LdA(0x00).LdTo(kCursor).LdA(0x98).LdTo(static_cast<uint16_t>(kCursor + 1));
  code.LdA(0x00).LdTo(kPasses).LdTo(kSum);
  code.Io(0x47, 0xE4).Io(0x0F, 0x00).Io(0xFF, 0x00).Io(0x40, 0x91);
  uint16_t loop = code.Here();
  InstructionBlock(code);
  // Fold the registers into the checksum; every 64 passes, print it.
  code.Raw({0x80, 0x81, 0x82, 0x83, 0x84, 0x85});  // ADD A,B..L
  code.LdHl(0xC040).Raw({0x86, 0x2E, 0xF0, 0x86, 0x47});  // ADD A,(HL) at 0xC040 and 0xC0F0; LD B,A
  code.LdFrom(kSum).Raw({0xA8, 0x07}).LdTo(kSum);        // XOR B; RLCA
  code.LdFrom(kPasses).IncA().LdTo(kPasses).Raw({0xE6, 0x3F});
  code.JrNz(static_cast<uint16_t>(code.Here() + 2 + 6));
  code.LdFrom(kSum).Call(kPrint);
  code.Jp(loop);
  cart.Place(code);
  uint8_t check = 0;
  for (int i = 0x134; i < 0x14D; i++) check = static_cast<uint8_t>(check - cart.image[i] - 1);
  cart.image[0x14D] = check;
  return cart;
}

inline std::vector<uint8_t> ScrollLoopImage() {
  RomBuilder rom(0x8000);
  Z80Code start(0x0000);
  start.Di().Im1().LdSp(0xDFF0).Jp(sega_programs::kSetup);
  rom.Place(start);

  // Frame interrupt: acknowledge, count, scroll by one.
  Z80Code interrupt(0x0038);
  interrupt.Raw({0xF5})
      .In(0xBF)
      .LdAFrom(sega_programs::kFrameCounter).Raw({0x3C}).LdATo(sega_programs::kFrameCounter)
      .Out(0xBF).OutValue(0xBF, 0x88)  // register 8, the horizontal scroll
      .Raw({0xF1})
      .Ei().Reti();
  rom.Place(interrupt);
  rom.Place(Z80Code(0x0066).Raw({0xED, 0x45}));

  std::vector<uint8_t> sprites = sega_programs::SceneSpriteTable();
  sprites[8] = 0xD0;  // eight sprites, then the end of the list
  Z80Code setup(sega_programs::kSetup);
  setup.VdpRegister(0, 0x06)  // mode 4
      .VdpRegister(1, 0x00)
      .VdpRegister(2, 0xFF)
      .VdpRegister(5, 0xFF)
      .VdpRegister(6, 0xFF)
      .VdpRegister(7, 0x00)
      .VdpRegister(8, 0x00)
      .VdpRegister(9, 0x00)
      .VdpRegister(10, 0xFF)
      .VdpAddress(0x0000, 0xC0).SendBlock(sega_programs::kPaletteData, 32, 0xBE)
      .VdpAddress(0x0000, 0x40).SendBlock(sega_programs::kTileData, 128, 0xBE)
      .VdpAddress(0x2000, 0x40).SendBlock(sega_programs::kSpritePatternData, 64, 0xBE)
      .VdpAddress(0x3800, 0x40);
  for (int block = 0; block < 7; block++)
    setup.SendBlock(static_cast<uint16_t>(sega_programs::kNameData + 256 * block), 256, 0xBE);
  setup.VdpAddress(0x3F00, 0x40).SendBlock(sega_programs::kSpriteTableData, 256, 0xBE);
  for (uint8_t b : {0x8E, 0x0F, 0x92, 0xBF, 0xDF, 0xFF}) setup.OutValue(0x7F, b);
  setup.VdpRegister(1, 0x60);  // display and frame interrupt on, 8 x 8 sprites
  setup.Ei().LdHl(0xC100);
  setup.Raw({0x34, 0x18, 0xFD});  // INC (HL); JR back to it
  rom.Place(setup);
  rom.Place(sega_programs::kPaletteData, sega_programs::ScenePalette(false));
  rom.Place(sega_programs::kTileData, sega_programs::SceneTiles());
  rom.Place(sega_programs::kSpritePatternData, sega_programs::SceneSpritePatterns());
  rom.Place(sega_programs::kNameData, sega_programs::SceneNames());
  rom.Place(sega_programs::kSpriteTableData, sprites);
  return rom.image;
}

}  // namespace speed_programs
