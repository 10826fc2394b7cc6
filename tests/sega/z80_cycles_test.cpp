// The Z80 cycle tables entry by entry, and what whole instructions cost when
// run (the tables plus the extras the handlers charge).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/sega/z80_ops.h"
#include "z80_harness.h"

namespace {

TEST(Z80CycleTables, BaseTableEveryEntry) {
  const int rows[16][16] = {
      {4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4},
      {8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4},
      {7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4},
      {7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4},
      {5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11},
      {5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11},
      {5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11},
      {5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11},
  };
  for (int op = 0; op < 256; op++) EXPECT_EQ(BaseCycleTable[op], rows[op >> 4][op & 15]) << std::hex << op;
}

TEST(Z80CycleTables, IndexTableEveryEntry) {
  std::map<int, int> nonZero;
  for (int s : {0x09, 0x19, 0x29, 0x39}) nonZero[s] = 15;
  nonZero[0x21] = 14;
  nonZero[0x22] = nonZero[0x2A] = 20;
  nonZero[0x23] = nonZero[0x2B] = 10;
  // The forms naming IXH / IXL cost their H / L form plus 4.
  for (int s : {0x24, 0x25, 0x2C, 0x2D, 0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x60, 0x61,
                0x62, 0x63, 0x64, 0x65, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D})
    nonZero[s] = BaseCycleTable[s] + 4;
  for (int alu = 0x84; alu <= 0xBC; alu += 8) nonZero[alu] = nonZero[alu + 1] = 8;
  nonZero[0x26] = nonZero[0x2E] = 11;
  nonZero[0x34] = nonZero[0x35] = 23;
  nonZero[0x36] = 19;
  for (int s : {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E}) nonZero[s] = 19;
  for (int s : {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77}) nonZero[s] = 19;
  for (int s : {0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE}) nonZero[s] = 19;
  nonZero[0xE1] = 14;
  nonZero[0xE3] = 23;
  nonZero[0xE5] = 15;
  nonZero[0xE9] = 8;
  nonZero[0xF9] = 10;
  for (int s = 0; s < 256; s++) {
    auto it = nonZero.find(s);
    EXPECT_EQ(IndexCycleTable[s], it == nonZero.end() ? 0 : it->second) << std::hex << s;
  }
}

TEST(Z80CycleTables, IndexBitTableEveryEntry) {
  // Every register field costs what the (IX+d) form costs.
  for (int op = 0; op < 256; op++) {
    int want = 23;                           // rotates, shifts, RES, SET
    if (op >= 0x40 && op < 0x80) want = 20;  // BIT
    EXPECT_EQ(IndexBitCycleTable[op], want) << std::hex << op;
  }
}

// Whole instructions as run, conditional ones both ways.
using Z80Cycles = Z80Harness;

TEST_F(Z80Cycles, InstructionCostsAsRun) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t f;
    int32_t cycles;
    uint8_t b = 1;
  };
  const uint8_t z = kFlagZ, c = kFlagC, pv = kFlagPV, s = kFlagS;
  // The code sits at 0x0010; jump targets are 0x0040, where a probe sits.
  const Case cases[] = {
      {"NOP", {0x00}, 0, 4},
      {"LD (HL),n", {0x36, 0x12}, 0, 10},
      {"LD A,(nn)", {0x3A, 0x00, 0x80}, 0, 13},
      {"LD HL,(nn)", {0x2A, 0x00, 0x80}, 0, 16},
      {"INC (HL)", {0x34}, 0, 11},
      {"ADD HL,BC", {0x09}, 0, 11},
      {"EX (SP),HL", {0xE3}, 0, 19},
      {"JR e taken", {0x18, 0x2E}, 0, 12},
      {"JR NZ taken", {0x20, 0x2E}, 0, 12},
      {"JR NZ not taken", {0x20, 0x2E}, z, 7},
      {"JR C taken", {0x38, 0x2E}, c, 12},
      {"DJNZ taken", {0x10, 0x2E}, 0, 13, 2},
      {"DJNZ falls through", {0x10, 0x2E}, 0, 8, 1},
      {"JP NZ taken", {0xC2, 0x40, 0x00}, 0, 15},
      {"JP NZ not taken", {0xC2, 0x40, 0x00}, z, 10},
      {"JP PE taken", {0xEA, 0x40, 0x00}, pv, 15},
      {"JP M not taken", {0xFA, 0x40, 0x00}, 0, 10},
      {"CALL Z taken", {0xCC, 0x40, 0x00}, z, 17},
      {"CALL Z not taken", {0xCC, 0x40, 0x00}, 0, 10},
      {"CALL nn", {0xCD, 0x40, 0x00}, 0, 17},
      {"RST 38h", {0xFF}, 0, 11},
      {"CB RLC B", {0xCB, 0x00}, 0, 8},
      {"CB RLC (HL)", {0xCB, 0x06}, 0, 15},
      {"CB BIT 7,(HL)", {0xCB, 0x7E}, 0, 12},
      {"CB BIT 0,A", {0xCB, 0x47}, 0, 8},
      {"CB SET 1,(HL)", {0xCB, 0xCE}, 0, 15},
      {"CB RES 7,E", {0xCB, 0xBB}, 0, 8},
      {"CB SLL D", {0xCB, 0x32}, 0, 8},
      {"CB SLL (HL)", {0xCB, 0x36}, 0, 15},
      {"ED IN B,(C)", {0xED, 0x40}, 0, 12},
      {"ED OUT (C),A", {0xED, 0x79}, 0, 12},
      {"ED SBC HL,DE", {0xED, 0x52}, 0, 15},
      {"ED LD (nn),DE", {0xED, 0x53, 0x00, 0x80}, 0, 20},
      {"ED NEG", {0xED, 0x44}, 0, 8},
      {"ED IM 1", {0xED, 0x56}, 0, 8},
      {"ED LD I,A", {0xED, 0x47}, 0, 9},
      {"ED RRD", {0xED, 0x67}, 0, 18},
      {"ED LDI", {0xED, 0xA0}, 0, 16},
      {"ED CPI", {0xED, 0xA1}, 0, 16},
      {"ED OUTI", {0xED, 0xA3}, 0, 16},
      {"ED 00 does nothing", {0xED, 0x00}, 0, 8},
      {"ED 4C does nothing", {0xED, 0x4C}, 0, 8},
      {"ED FF does nothing", {0xED, 0xFF}, 0, 8},
      {"DD ADD IX,BC", {0xDD, 0x09}, 0, 15},
      {"DD LD IX,nn", {0xDD, 0x21, 0, 0}, 0, 14},
      {"DD INC IXH", {0xDD, 0x24}, 0, 8},
      {"DD LD IXL,n", {0xDD, 0x2E, 5}, 0, 11},
      {"DD ADD A,IXL", {0xDD, 0x85}, 0, 8},
      {"FD LD IYH,IYL", {0xFD, 0x65}, 0, 8},
      {"FD LD IYL,IYL", {0xFD, 0x6D}, 0, 8},
      {"FD CP IYH", {0xFD, 0xBC}, 0, 8},
      {"DD before LD A,n", {0xDD, 0x3E, 1}, 0, 4 + 7},
      {"FD before NOP", {0xFD, 0x00}, 0, 4 + 4},
      {"DD before EX DE,HL", {0xDD, 0xEB}, 0, 4 + 4},
      {"DD before JP nn", {0xDD, 0xC3, 0x40, 0x00}, 0, 4 + 10},
      {"DD before DJNZ taken", {0xDD, 0x10, 0x2D}, 0, 4 + 13, 2},
      {"DD DD before LD IX,nn", {0xDD, 0xDD, 0x21, 0, 0}, 0, 4 + 14},
      {"DD FD before LD IY,nn", {0xDD, 0xFD, 0x21, 0, 0}, 0, 4 + 14},
      {"FD before ED NEG", {0xFD, 0xED, 0x44}, 0, 4 + 8},
      {"DD CB d 36 (SLL)", {0xDD, 0xCB, 1, 0x36}, 0, 23},
      {"DD CB d 00 (RLC, copy to B)", {0xDD, 0xCB, 1, 0x00}, 0, 23},
      {"FD CB d 7F (BIT 7)", {0xFD, 0xCB, 1, 0x7F}, 0, 20},
      {"FD CB d C7 (SET 0, copy to A)", {0xFD, 0xCB, 1, 0xC7}, 0, 23},
      {"DD INC (IX+d)", {0xDD, 0x34, 2}, 0, 23},
      {"DD LD (IX+d),n", {0xDD, 0x36, 2, 9}, 0, 19},
      {"FD LD A,(IY+d)", {0xFD, 0x7E, 0xFE}, 0, 19},
      {"FD PUSH IY", {0xFD, 0xE5}, 0, 15},
      {"FD EX (SP),IY", {0xFD, 0xE3}, 0, 23},
      {"DD CB d 46", {0xDD, 0xCB, 1, 0x46}, 0, 20},
      {"DD CB d 06", {0xDD, 0xCB, 1, 0x06}, 0, 23},
      {"FD CB d FE", {0xFD, 0xCB, 1, 0xFE}, 0, 23},
  };
  for (const Case& k : cases) {
    ResetMachine();
    sega.z80.F = k.f;
    sega.z80.B = k.b;
    sega.z80.HL = 0x8000;
    sega.z80.IX = sega.z80.IY = 0x8100;
    sega.z80.SP = 0xC000;
    for (size_t i = 0; i < k.code.size(); i++) memory[0x0010 + i] = k.code[i];
    Probe(static_cast<uint16_t>(0x0010 + k.code.size()));
    Probe(0x0040);
    Probe(0x0038);
    sega.z80.PC = 0x0010;
    EXPECT_EQ(RunToProbe(), k.cycles) << k.name;
  }
  // RET cc and RET, with a return address of 0x0040 on the stack.
  struct Return {
    const char* name;
    uint8_t op, f;
    int32_t cycles;
  };
  for (const Return& r : {Return{"RET", 0xC9, 0, 10}, Return{"RET NZ taken", 0xC0, 0, 11},
                          Return{"RET NZ not taken", 0xC0, z, 5}, Return{"RET P taken", 0xF0, 0, 11},
                          Return{"RET M not taken", 0xF8, 0, 5}, Return{"RET M taken", 0xF8, s, 11}}) {
    ResetMachine();
    Load(0xC000, {0x40, 0x00});
    sega.z80.SP = 0xC000;
    sega.z80.F = r.f;
    Probe(0x0040);
    EXPECT_EQ(Cost(0x0010, {r.op}), r.cycles) << r.name;
  }
}

// A sample-playing style loop of index-register byte forms: each costs its
// H / L form plus 4, so the loop takes exactly what the console takes.
TEST_F(Z80Cycles, LoopOfIndexByteFormsTakesTheConsolesTime) {
  sega.z80.IX = 0x1020;
  sega.z80.IY = 0x3040;
  const int32_t cycles = Cost(0x0100, {
      0x06, 10,          // LD B,10          7
      0xDD, 0x24,        // loop: INC IXH    8
      0xDD, 0x7D,        // LD A,IXL         8
      0xFD, 0x84,        // ADD A,IYH        8
      0xDD, 0x2E, 0x11,  // LD IXL,0x11     11
      0xFD, 0x2D,        // DEC IYL          8
      0xFD, 0x67,        // LD IYH,A         8
      0xDD, 0xBC,        // CP IXH           8
      0x10, 0xEF,        // DJNZ loop       13 taken, 8 at the end
  });
  EXPECT_EQ(cycles, 7 + 10 * (8 + 8 + 8 + 11 + 8 + 8 + 8) + 9 * 13 + 8);
  EXPECT_EQ(sega.z80.B, 0);
  EXPECT_EQ(sega.z80.IXH, 0x1A);
  EXPECT_EQ(sega.z80.IXL, 0x11);
  EXPECT_EQ(sega.z80.IYL, 0x36);
}

}  // namespace
