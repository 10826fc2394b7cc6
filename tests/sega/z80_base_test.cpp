// The unprefixed and CB opcodes: operand selection over every register form,
// the CB group against rotate rules written out here, and the edge cases of
// branches, stack, ports and flags.
#include <gtest/gtest.h>

#include "core/sega/z80_ops.h"
#include "z80_harness.h"

namespace {

using Z80Base = Z80Harness;

// Register field r: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
uint8_t& RegisterByField(int r) {
  switch (r) {
    case 0: return sega.z80.B;
    case 1: return sega.z80.C;
    case 2: return sega.z80.D;
    case 3: return sega.z80.E;
    case 4: return sega.z80.H;
    case 5: return sega.z80.L;
    case 7: return sega.z80.A;
    default: return Z80Harness::memory[sega.z80.HL];
  }
}

void DistinctRegisters() {
  sega.z80.B = 0x10; sega.z80.C = 0x21; sega.z80.D = 0x32; sega.z80.E = 0x43;
  sega.z80.H = 0x94; sega.z80.L = 0xA5; sega.z80.A = 0x76;
  Z80Harness::memory[0x94A5] = 0xE7;
}

TEST_F(Z80Base, LoadRegisterToRegisterEveryForm) {
  for (int op = 0x40; op < 0x80; op++) {
    if (op == 0x76) continue;
    ResetMachine();
    DistinctRegisters();
    int dst = (op >> 3) & 7, src = op & 7;
    uint8_t before[8];
    for (int r = 0; r < 8; r++) before[r] = RegisterByField(r);
    memory[0] = static_cast<uint8_t>(op);
    memory[1] = 0x76;
    Z80Run(1);
    EXPECT_EQ(RegisterByField(dst), before[src]) << std::hex << op;
    for (int r = 0; r < 8; r++) {
      // Changing H or L moves what (HL) names; skip that view.
      if (r == dst || (r == 6 && (dst == 4 || dst == 5))) continue;
      EXPECT_EQ(RegisterByField(r), before[r]) << std::hex << op << " field " << r;
    }
    EXPECT_EQ(sega.z80.F, kFlagZ) << std::hex << op;
  }
}

TEST_F(Z80Base, LoadImmediateAndAluOperandsEveryRegister) {
  for (int r = 0; r < 8; r++) {
    ResetMachine();
    DistinctRegisters();
    Load(0x0000, {static_cast<uint8_t>(0x06 | (r << 3)), 0x5C, 0x76});  // LD r,n
    Z80Run(1);
    EXPECT_EQ(RegisterByField(r), 0x5C) << r;
    // ADD A,r picks the right operand (A + A for r = 7).
    ResetMachine();
    DistinctRegisters();
    uint8_t operand = RegisterByField(r);
    uint8_t a = sega.z80.A;
    Load(0x0000, {static_cast<uint8_t>(0x80 | r), 0x76});
    Z80Run(1);
    EXPECT_EQ(sega.z80.A, static_cast<uint8_t>(a + operand)) << r;
    // INC r and DEC r reach their register.
    for (int dec = 0; dec < 2; dec++) {
      ResetMachine();
      DistinctRegisters();
      uint8_t before = RegisterByField(r);
      Load(0x0000, {static_cast<uint8_t>((dec ? 0x05 : 0x04) | (r << 3)), 0x76});
      Z80Run(1);
      EXPECT_EQ(RegisterByField(r), static_cast<uint8_t>(dec ? before - 1 : before + 1)) << r;
    }
  }
}

// Rotates and shifts as the console does them, written out anew.
uint8_t ShiftReference(int kind, uint8_t v, bool carryIn, bool* carryOut) {
  switch (kind) {
    case 0: *carryOut = v & 0x80; return static_cast<uint8_t>((v << 1) | (v >> 7));          // RLC
    case 1: *carryOut = v & 1; return static_cast<uint8_t>((v >> 1) | ((v & 1) << 7));        // RRC
    case 2: *carryOut = v & 0x80; return static_cast<uint8_t>((v << 1) | (carryIn ? 1 : 0));  // RL
    case 3: *carryOut = v & 1; return static_cast<uint8_t>((v >> 1) | (carryIn ? 0x80 : 0));  // RR
    case 4: *carryOut = v & 0x80; return static_cast<uint8_t>(v << 1);                        // SLA
    case 5: *carryOut = v & 1; return static_cast<uint8_t>((v >> 1) | (v & 0x80));            // SRA
    case 6: *carryOut = v & 0x80; return static_cast<uint8_t>((v << 1) | 1);                  // SLL
    default: *carryOut = v & 1; return static_cast<uint8_t>(v >> 1);                          // SRL
  }
}

uint8_t ParityFlags(uint8_t r) {
  return static_cast<uint8_t>((r & 0x80) | (r == 0 ? 0x40 : 0) |
                              (__builtin_popcount(r) % 2 == 0 ? 0x04 : 0));
}

TEST_F(Z80Base, CbGroupEveryOpcodeAgainstTheRules) {
  const uint8_t values[] = {0x00, 0x01, 0x80, 0x81, 0x7F, 0xFF, 0x55, 0xAA, 0x3C};
  for (int op = 0; op < 256; op++) {
    int field = op & 7, n = (op >> 3) & 7;
    for (uint8_t v : values) {
      for (uint8_t f : {uint8_t{0x00}, uint8_t{0x29}, uint8_t{0xD6}}) {
        ResetMachine();
        DistinctRegisters();
        RegisterByField(field) = v;
        sega.z80.F = f;
        Load(0x0000, {0xCB, static_cast<uint8_t>(op), 0x76});
        Z80Run(1);
        uint8_t want = v;
        uint8_t wantF = f;
        if (op < 0x40) {
          bool carry;
          want = ShiftReference(n, v, f & 1, &carry);
          wantF = static_cast<uint8_t>(ParityFlags(want) | (carry ? 1 : 0) | (f & 0x28));
        } else if (op < 0x80) {
          bool set = v & (1 << n);
          wantF = static_cast<uint8_t>((f & 1) | 0x10 | (set ? (n == 7 ? 0x80 : 0) : 0x44));
        } else if (op < 0xC0) {
          want = static_cast<uint8_t>(v & ~(1 << n));
        } else {
          want = static_cast<uint8_t>(v | (1 << n));
        }
        ASSERT_EQ(RegisterByField(field), want) << std::hex << "CB " << op << " v=" << int(v);
        ASSERT_EQ(sega.z80.F, wantF) << std::hex << "CB " << op << " v=" << int(v) << " F=" << int(f);
        ASSERT_EQ(sega.z80.PC, 2) << std::hex << op;
      }
    }
  }
}

// SLL on every operand: the result, its flags as SLA's, the cost, and the
// instruction after it running in the same slice.
TEST_F(Z80Base, SllShiftsInAOneAndEndsNoSlice) {
  for (int field = 0; field < 8; field++) {
    ResetMachine();
    DistinctRegisters();
    RegisterByField(field) = 0x95;
    sega.z80.F = kFlag3 | kFlagH | kFlagN;
    const uint8_t op = static_cast<uint8_t>(0x30 | field);
    // Then LD (0x9000),A, which touches no flag.
    EXPECT_EQ(Cost(0x0000, {0xCB, op, 0x32, 0x00, 0x90}), (field == 6 ? 15 : 8) + 13) << field;
    EXPECT_EQ(RegisterByField(field), 0x2B) << field;
    EXPECT_EQ(sega.z80.F, kFlagPV | kFlagC | kFlag3) << field;
    EXPECT_EQ(memory[0x9000], field == 7 ? 0x2B : 0x76) << field;
  }
}

TEST_F(Z80Base, JumpRelativeToItselfSpinsUntilTheBudgetIsGone) {
  Load(0x0100, {0x18, 0xFE});
  sega.z80.PC = 0x0100;
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 0x0100);
  // Displacements are signed and taken from the byte after e.
  struct Case {
    uint16_t at;
    uint8_t e;
    uint16_t target;
  };
  for (const Case& c : {Case{0x0100, 0x7F, 0x0181}, Case{0x0100, 0x80, 0x0082},
                        Case{0xFFF0, 0x20, 0x0012}, Case{0x0005, 0xF0, 0xFFF7}}) {
    ResetMachine();
    Probe(c.target);
    EXPECT_EQ(Cost(c.at, {0x18, c.e}), 12) << std::hex << c.at << " " << int(c.e);
  }
}

TEST_F(Z80Base, DjnzCountsBDown) {
  struct Case {
    uint8_t b;
    int32_t cycles;  // through the fall-through
  };
  for (const Case& c : {Case{1, 8}, Case{2, 13 + 8}, Case{0, 255 * 13 + 8}}) {
    ResetMachine();
    sega.z80.B = c.b;
    EXPECT_EQ(Cost(0x0200, {0x10, 0xFE}), c.cycles) << int(c.b);
    EXPECT_EQ(sega.z80.B, 0);
  }
}

TEST_F(Z80Base, ConditionsOfJumpsCallsAndReturns) {
  // cc field 0-7: NZ Z NC C PO PE P M, each with a flag value that makes it
  // true and one that makes it false.
  const uint8_t trueFlags[8] = {0, kFlagZ, 0, kFlagC, 0, kFlagPV, 0, kFlagS};
  const uint8_t falseFlags[8] = {kFlagZ, 0, kFlagC, 0, kFlagPV, 0, kFlagS, 0};
  for (int cc = 0; cc < 8; cc++) {
    for (int taken = 0; taken < 2; taken++) {
      uint8_t f = taken ? trueFlags[cc] : falseFlags[cc];
      // JP cc,nn
      ResetMachine();
      sega.z80.F = f;
      Probe(0x0400);
      EXPECT_EQ(Cost(0x0100, {static_cast<uint8_t>(0xC2 | (cc << 3)), 0x00, 0x04}), taken ? 15 : 10);
      EXPECT_EQ(sega.z80.PC, taken ? 0x0402 : 0x0105) << "JP cc " << cc;
      // CALL cc,nn
      ResetMachine();
      sega.z80.F = f;
      sega.z80.SP = 0xC000;
      Probe(0x0400);
      EXPECT_EQ(Cost(0x0100, {static_cast<uint8_t>(0xC4 | (cc << 3)), 0x00, 0x04}), taken ? 17 : 10);
      EXPECT_EQ(sega.z80.SP, taken ? 0xBFFE : 0xC000) << "CALL cc " << cc;
      if (taken) {
        EXPECT_EQ(SmsReadWord(0xBFFE), 0x0103);
      }
      // RET cc
      ResetMachine();
      sega.z80.F = f;
      sega.z80.SP = 0xC000;
      Load(0xC000, {0x00, 0x04});
      Probe(0x0400);
      EXPECT_EQ(Cost(0x0100, {static_cast<uint8_t>(0xC0 | (cc << 3))}), taken ? 11 : 5);
      EXPECT_EQ(sega.z80.SP, taken ? 0xC002 : 0xC000) << "RET cc " << cc;
      // JR cc,e exists for NZ Z NC C only.
      if (cc < 4) {
        ResetMachine();
        sega.z80.F = f;
        Probe(0x0110);
        EXPECT_EQ(Cost(0x0100, {static_cast<uint8_t>(0x20 | (cc << 3)), 0x0E}), taken ? 12 : 7);
        EXPECT_EQ(sega.z80.PC, taken ? 0x0112 : 0x0104) << "JR cc " << cc;
      }
    }
  }
}

TEST_F(Z80Base, StackAndExchanges) {
  sega.z80.SP = 0xC010;
  sega.z80.AF = 0x12FF;  // bits 3 and 5 set in F
  Load(0x0000, {0xF5, 0xD1, 0x01, 0xD7, 0x3A, 0xC5, 0xF1});  // PUSH AF; POP DE; LD BC,nn; PUSH BC; POP AF
  Probe(0x0007);
  Z80Run(228);
  EXPECT_EQ(sega.z80.DE, 0x12FF);  // F went out as the low byte
  EXPECT_EQ(sega.z80.A, 0x3A);
  EXPECT_EQ(sega.z80.F, 0xD7);  // all eight bits, 3 and 5 included
  EXPECT_EQ(sega.z80.SP, 0xC010);

  ResetMachine();
  sega.z80.SP = 0xC000;
  sega.z80.HL = 0x1234;
  Load(0xC000, {0x78, 0x56});
  EXPECT_EQ(Cost(0x0000, {0xE3}), 19);  // EX (SP),HL
  EXPECT_EQ(sega.z80.HL, 0x5678);
  EXPECT_EQ(memory[0xC000], 0x34);
  EXPECT_EQ(memory[0xC001], 0x12);

  ResetMachine();
  sega.z80.AF = 0x0102; sega.z80.BC = 0x0304; sega.z80.DE = 0x0506; sega.z80.HL = 0x0708;
  sega.z80.altAF = 0x1112; sega.z80.altBC = 0x1314; sega.z80.altDE = 0x1516; sega.z80.altHL = 0x1718;
  Load(0x0000, {0x08, 0xD9, 0xEB});  // EX AF,AF'; EXX; EX DE,HL
  Probe(0x0003);
  Z80Run(228);
  EXPECT_EQ(sega.z80.AF, 0x1112);
  EXPECT_EQ(sega.z80.altAF, 0x0102);
  EXPECT_EQ(sega.z80.BC, 0x1314);
  EXPECT_EQ(sega.z80.DE, 0x1718);
  EXPECT_EQ(sega.z80.HL, 0x1516);
  EXPECT_EQ(sega.z80.altBC, 0x0304);
  EXPECT_EQ(sega.z80.altDE, 0x0506);
  EXPECT_EQ(sega.z80.altHL, 0x0708);
}

TEST_F(Z80Base, RstPushesTheFollowingAddress) {
  for (int n = 0; n < 8; n++) {
    ResetMachine();
    sega.z80.SP = 0xC000;
    uint16_t target = static_cast<uint16_t>(n * 8);
    Probe(target);
    EXPECT_EQ(Cost(0x0200, {static_cast<uint8_t>(0xC7 | (n << 3))}), 11);
    EXPECT_EQ(sega.z80.PC, target + 2);
    EXPECT_EQ(SmsReadWord(0xBFFE), 0x0201);
  }
}

TEST_F(Z80Base, PortInstructionsPassTheOperandAndTheBudgetLeft) {
  sega.z80.A = 0x9C;
  Load(0x0000, {0xD3, 0x7F});  // OUT (0x7F),A
  Z80Run(20);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (PortWrite{0x7F, 0x9C, 9}));
  ResetMachine();
  sega.z80.A = 0x12;  // A is not part of the port number
  readValues = {0x5A};
  Load(0x0000, {0xDB, 0xBE, 0x76});
  Z80Run(228);
  EXPECT_EQ(portsRead, std::vector<uint8_t>{0xBE});
  EXPECT_EQ(sega.z80.A, 0x5A);
  EXPECT_EQ(sega.z80.F, kFlagZ);
}

TEST_F(Z80Base, AccumulatorAndCarryFlagInstructions) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, f;
    uint8_t wantA, wantF;
  };
  const Case cases[] = {
      {"DAA 9A after add", {0x27}, 0x9A, 0x00, 0x00, 0x55},
      {"DAA 00 after sub with H", {0x27}, 0x00, 0x12, 0xFA, 0x96},
      // Above 0x99 after a subtraction: both corrections, and the carry.
      {"DAA 9A after sub", {0x27}, 0x9A, 0x02, 0x34, 0x03},
      {"CPL", {0x2F}, 0x5A, 0xC1, 0xA5, 0xD3},
      {"SCF keeps S Z P/V 3 5", {0x37}, 0x00, 0xFE, 0x00, 0xED},
      {"SCF then CCF", {0x37, 0x3F}, 0x00, 0x00, 0x00, 0x10},
      {"CCF of a clear carry", {0x3F}, 0x00, 0x12, 0x00, 0x01},
      {"RLCA", {0x07}, 0x81, 0xFE, 0x03, 0xED},
      {"RRCA", {0x0F}, 0x01, 0x00, 0x80, 0x01},
      {"RLA", {0x17}, 0x80, 0x01, 0x01, 0x01},
      {"RRA", {0x1F}, 0x01, 0x28, 0x00, 0x29},
      {"RRC A (CB 0F) full flags", {0xCB, 0x0F}, 0x01, 0x00, 0x80, 0x81},
      {"BIT 7,A set", {0xCB, 0x7F}, 0x80, 0x29, 0x80, 0x91},
      {"BIT 7,A clear", {0xCB, 0x7F}, 0x7F, 0x29, 0x7F, 0x55},
      {"BIT 3,A set", {0xCB, 0x5F}, 0x08, 0x00, 0x08, 0x10},
  };
  for (const Case& c : cases) {
    ResetMachine();
    sega.z80.A = c.a;
    sega.z80.F = c.f;
    for (size_t i = 0; i < c.code.size(); i++) memory[i] = c.code[i];
    memory[c.code.size()] = 0x76;
    Z80Run(228);
    EXPECT_EQ(sega.z80.A, c.wantA) << c.name;
    EXPECT_EQ(sega.z80.F, c.wantF) << c.name;
  }
}

TEST_F(Z80Base, BitOnMemoryReadsThroughHl) {
  sega.z80.HL = 0x9000;
  memory[0x9000] = 0x80;
  sega.z80.F = kFlagC;
  EXPECT_EQ(Cost(0x0000, {0xCB, 0x7E}), 12);
  EXPECT_EQ(sega.z80.F, kFlagS | kFlagH | kFlagC);
  EXPECT_EQ(memory[0x9000], 0x80);
}

TEST_F(Z80Base, SixteenBitLoadsAndAdds) {
  Load(0x8000, {0x34, 0x12});
  sega.z80.HL = 0xABCD;
  Load(0x0000, {0x22, 0x10, 0x80, 0x2A, 0x00, 0x80, 0x31, 0xFE, 0xFF, 0x39});
  // LD (0x8010),HL; LD HL,(0x8000); LD SP,0xFFFE; ADD HL,SP
  Probe(0x000A);
  sega.z80.F = 0xFF;
  Z80Run(228);
  EXPECT_EQ(memory[0x8010], 0xCD);
  EXPECT_EQ(memory[0x8011], 0xAB);
  EXPECT_EQ(sega.z80.HL, 0x1232);
  // S, Z, P/V kept; H from bit 12 (0x2 + 0xF + carry from below); C out.
  EXPECT_EQ(sega.z80.F, kFlagS | kFlagZ | kFlagPV | kFlagH | kFlagC);
  struct Case {
    uint16_t hl, bc;
    uint8_t wantF;
  };
  for (const Case& c : {Case{0x0FFF, 0x0001, kFlagH}, Case{0x8000, 0x8000, kFlagC},
                        Case{0x1000, 0x0FFF, 0}}) {
    ResetMachine();
    sega.z80.HL = c.hl;
    sega.z80.BC = c.bc;
    sega.z80.F = kFlag3 | kFlag5 | kFlagN;
    Cost(0x0000, {0x09});
    EXPECT_EQ(sega.z80.HL, static_cast<uint16_t>(c.hl + c.bc));
    EXPECT_EQ(sega.z80.F, c.wantF) << std::hex << c.hl << "+" << c.bc;
  }
}

}  // namespace
