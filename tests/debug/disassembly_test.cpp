// Both processors' disassembly through the machine face: instruction bytes
// written to work RAM, the text and the length read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine_face.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

struct Case {
  std::vector<uint8_t> bytes;
  const char* text;
  int length;
};

void Check(Console console, const std::vector<uint8_t>& image, const std::vector<Case>& cases) {
  const MachineFace& face = FaceFor(console);
  GameImage game;
  game.console = console;
  game.bytes = image.data();
  game.size = image.size();
  std::string error;
  ASSERT_TRUE(face.load(game, &error)) << error;
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.bytes.size(); ++i) face.poke(static_cast<uint16_t>(0xC000 + i), c.bytes[i]);
    std::string text;
    EXPECT_EQ(face.disassemble(0xC000, &text), c.length) << c.text;
    EXPECT_EQ(text, c.text);
  }
  face.end();
}

TEST(Disassembly, TheGameBoysInstructions) {
  Check(Console::GameBoy, GbCartridge().image,
        {
            {{0x00}, "NOP", 1},
            {{0x01, 0x34, 0x12}, "LD BC,$1234", 3},
            {{0x08, 0x00, 0xC1}, "LD ($C100),SP", 3},
            {{0x18, 0xFE}, "JR $C000", 2},
            {{0x20, 0x05}, "JR NZ,$C007", 2},
            {{0x22}, "LD (HL+),A", 1},
            {{0x36, 0x7F}, "LD (HL),$7F", 2},
            {{0x46}, "LD B,(HL)", 1},
            {{0x76}, "HALT", 1},
            {{0x9E}, "SBC A,(HL)", 1},
            {{0xC4, 0x00, 0x40}, "CALL NZ,$4000", 3},
            {{0xCB, 0x37}, "SWAP A", 2},
            {{0xCB, 0x7E}, "BIT 7,(HL)", 2},
            {{0xCB, 0xC1}, "SET 0,C", 2},
            {{0xD9}, "RETI", 1},
            {{0xE0, 0x40}, "LDH ($FF40),A", 2},
            {{0xE8, 0xFE}, "ADD SP,-$02", 2},
            {{0xF8, 0x05}, "LD HL,SP+$05", 2},
            {{0xFF}, "RST $38", 1},
            {{0xD3}, "DB $D3", 1},
        });
}

TEST(Disassembly, TheZ80sInstructions) {
  std::vector<uint8_t> image(0x8000, 0x00);
  Check(Console::MasterSystem, image,
        {
            {{0x00}, "NOP", 1},
            {{0x08}, "EX AF,AF'", 1},
            {{0x10, 0xFE}, "DJNZ $C000", 2},
            {{0x21, 0x00, 0xC0}, "LD HL,$C000", 3},
            {{0x22, 0x00, 0xC1}, "LD ($C100),HL", 3},
            {{0x3A, 0x10, 0xC0}, "LD A,($C010)", 3},
            {{0x36, 0x12}, "LD (HL),$12", 2},
            {{0x76}, "HALT", 1},
            {{0xCB, 0x3F}, "SRL A", 2},
            {{0xD3, 0xBE}, "OUT ($BE),A", 2},
            {{0xDD, 0x21, 0x34, 0x12}, "LD IX,$1234", 4},
            {{0xDD, 0x7E, 0x05}, "LD A,(IX+$05)", 3},
            {{0xFD, 0x36, 0xFE, 0x09}, "LD (IY-$02),$09", 4},
            {{0xDD, 0x66, 0x01}, "LD H,(IX+$01)", 3},
            {{0xDD, 0x26, 0x07}, "LD IXH,$07", 3},
            {{0xFD, 0xCB, 0x03, 0x46}, "BIT 0,(IY+$03)", 4},
            {{0xDD, 0xE9}, "JP (IX)", 2},
            {{0xED, 0xB0}, "LDIR", 2},
            {{0xED, 0x56}, "IM 1", 2},
            {{0xED, 0x4B, 0x00, 0xC0}, "LD BC,($C000)", 4},
            {{0xED, 0x79}, "OUT (C),A", 2},
            {{0xED, 0x4D}, "RETI", 2},
            {{0xCD, 0x00, 0x01}, "CALL $0100", 3},
            {{0xE8}, "RET PE", 1},
            {{0xFF}, "RST $38", 1},
        });
}

}  // namespace
