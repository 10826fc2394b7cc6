// The Z80's cycle tables: T-states charged before each opcode runs.
#include "core/sega/z80_ops.h"

// Rows are the high digit of the opcode. Conditional jumps, calls and returns
// at their not-taken cost; the CB, DD, ED, FD prefixes charge nothing here.
const Z80Table BaseCycleTable = {
    // 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7,  4,   // 0
    8,  10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7,  4,   // 1
    7,  10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7,  4,   // 2
    7,  10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7,  4,   // 3
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 4
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 5
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 6
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,   // 7
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // A
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // B
    5,  10, 10, 10, 10, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7,  11,  // C
    5,  10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7,  11,  // D
    5,  10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7,  11,  // E
    5,  10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7,  11,  // F
};

namespace {

constexpr Z80Table BuildIndexCycles() {
  Z80Table t{};
  for (int s : {0x09, 0x19, 0x29, 0x39}) t[s] = 15;
  t[0x21] = 14;
  t[0x22] = t[0x2A] = 20;
  t[0x23] = t[0x2B] = 10;
  // IXH / IXL in place of H / L: the HL-byte form's cost plus the prefix's 4.
  for (int s : {0x24, 0x25, 0x2C, 0x2D, 0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x60,
                0x61, 0x62, 0x63, 0x64, 0x65, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F,
                0x7C, 0x7D, 0x84, 0x85, 0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC,
                0xAD, 0xB4, 0xB5, 0xBC, 0xBD})
    t[s] = 8;
  t[0x26] = t[0x2E] = 11;  // LD IXH,n / LD IXL,n
  t[0x34] = t[0x35] = 23;
  t[0x36] = 19;
  // The (IX+d) loads, stores and ALU forms.
  for (int s : {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
                0x77, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE})
    t[s] = 19;
  t[0xE1] = 14;
  t[0xE3] = 23;
  t[0xE5] = 15;
  t[0xE9] = 8;
  t[0xF9] = 10;
  return t;
}

// The register-copy forms cost what their (IX+d) form costs.
constexpr Z80Table BuildIndexBitCycles() {
  Z80Table t{};
  for (int op = 0; op < 256; op++) t[op] = (op & 0xC0) == 0x40 ? 20 : 23;  // BIT 20, the rest 23
  return t;
}

}  // namespace

uint8_t AddFlagTable[2][65536];
uint8_t SubFlagTable[2][65536];

namespace {

struct BuildAluFlags {
  BuildAluFlags() {
    for (unsigned carry = 0; carry < 2; carry++)
      for (unsigned a = 0; a < 256; a++)
        for (unsigned v = 0; v < 256; v++) {
          AddFlagTable[carry][(a << 8) | v] = Z80AddFlagsByRule(a, v, carry);
          SubFlagTable[carry][(a << 8) | v] = Z80SubFlagsByRule(a, v, carry);
        }
  }
} buildAluFlags;

}  // namespace

const Z80Table IndexCycleTable = BuildIndexCycles();
const Z80Table IndexBitCycleTable = BuildIndexBitCycles();
