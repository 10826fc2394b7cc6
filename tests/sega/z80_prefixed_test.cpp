// The ED, DD, FD, DD CB and FD CB groups: which opcodes exist, the index forms
// compared with the HL forms they stand for, block instructions, and the
// edge cases of 16-bit arithmetic, interrupt registers and ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "core/sega/z80_ops.h"
#include "z80_harness.h"

namespace {

using Z80Prefixed = Z80Harness;

void FillPattern() {
  for (int i = 0; i < 65536; i++) Z80Harness::memory[i] = static_cast<uint8_t>(i * 7 + 3);
}

void SetRegisters() {
  sega.z80.A = 0x3C; sega.z80.F = 0x95; sega.z80.B = 0x12; sega.z80.C = 0x34; sega.z80.D = 0x56; sega.z80.E = 0x78;
  sega.z80.HL = 0x4321; sega.z80.IX = 0x6789; sega.z80.IY = 0x2468; sega.z80.SP = 0xC800;
}

struct Outcome {
  Z80State state;
  std::vector<uint8_t> memory;
};

TEST_F(Z80Prefixed, EdOpcodesNotListedDoNothingInEightCycles) {
  std::set<int> defined;
  for (int s : {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4D,
                0x4F, 0x50, 0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5E, 0x5F,
                0x60, 0x61, 0x62, 0x63, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6F, 0x70, 0x72, 0x73,
                0x78, 0x79, 0x7A, 0x7B, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0,
                0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
    defined.insert(s);
  for (int s = 0; s < 256; s++) {
    ResetMachine();
    FillPattern();
    SetRegisters();
    Z80State before = sega.z80;
    if (defined.count(s)) {
      std::vector<uint8_t> memoryBefore = memory;
      Load(0x0100, {0xED, static_cast<uint8_t>(s), 0x3C});  // then INC A
      memoryBefore[0x100] = 0xED, memoryBefore[0x101] = static_cast<uint8_t>(s), memoryBefore[0x102] = 0x3C;
      sega.z80.PC = 0x0100;
      Z80Run(228);
      bool untouched = std::memcmp(&before.AF, &sega.z80.AF, 2) == 0 && before.BC == sega.z80.BC &&
                       before.DE == sega.z80.DE && before.HL == sega.z80.HL && before.SP == sega.z80.SP &&
                       before.I == sega.z80.I && before.im == sega.z80.im && memory == memoryBefore &&
                       writes.empty() && portsRead.empty();
      EXPECT_FALSE(untouched && sega.z80.PC == 0x0102) << "ED " << std::hex << s << " did nothing";
      continue;
    }
    // The probe after it runs in the same slice and sees 8 cycles spent.
    EXPECT_EQ(Cost(0x0100, {0xED, static_cast<uint8_t>(s)}), 8) << "ED " << std::hex << s;
    EXPECT_EQ(sega.z80.PC, 0x0104) << "ED " << std::hex << s;  // on the probe's HALT
    EXPECT_TRUE(sega.z80.AF == before.AF && sega.z80.BC == before.BC && sega.z80.DE == before.DE &&
                sega.z80.HL == before.HL && sega.z80.IX == before.IX && sega.z80.IY == before.IY &&
                sega.z80.SP == before.SP && sega.z80.I == before.I && sega.z80.im == before.im &&
                sega.z80.iff1 == before.iff1)
        << "ED " << std::hex << s;
    EXPECT_TRUE(portsRead.empty()) << "ED " << std::hex << s;
    std::vector<uint8_t> after = memory;
    ResetMachine();
    FillPattern();
    Load(0x0100, {0xED, static_cast<uint8_t>(s)});
    Probe(0x0102);
    EXPECT_TRUE(after == memory) << "ED " << std::hex << s;
  }
}

// The opcode after a prefix that it does not change: every unprefixed opcode
// that uses no HL, H, L or (HL), with EX DE,HL and EXX (the prefix leaves them
// alone too), ED and the prefixes themselves. The prefixed run must end as the
// unprefixed one does, with the opcode at the same address.
TEST_F(Z80Prefixed, PrefixBeforeAnOpcodeWithoutHlIsPassedOver) {
  std::set<int> indexForms = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B,
                              0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C,
                              0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62,
                              0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                              0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7C, 0x7D,
                              0x7E, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
  for (int alu = 0x84; alu <= 0xBC; alu += 8) indexForms.insert({alu, alu + 1, alu + 2});
  for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
    for (int s = 0; s < 256; s++) {
      if (indexForms.count(s)) continue;
      // One instruction: a budget of 1, and 4 more for the prefix.
      auto run = [&](uint16_t start) {
        ResetMachine();
        FillPattern();
        SetRegisters();
        sega.z80.iff1 = sega.z80.iff2 = 1;
        memory[0x00FF] = prefix;
        memory[0x0100] = static_cast<uint8_t>(s);
        readValues = {0x5A};
        sega.z80.PC = start;
        Z80Run(start == 0x0100 ? 1 : 1 + 4);
        return Outcome{sega.z80, memory};
      };
      Outcome plain = run(0x0100);
      std::vector<PortWrite> plainWrites = writes;
      std::vector<uint8_t> plainReads = portsRead;
      Outcome prefixed = run(0x00FF);
      const std::string what = std::to_string(prefix) + " " + std::to_string(s);
      // Every stored register but R (a new random byte at each reset).
      uint8_t plainBytes[kZ80StateBytes], prefixedBytes[kZ80StateBytes];
      sega.z80 = plain.state;
      Z80SaveState(plainBytes);
      sega.z80 = prefixed.state;
      Z80SaveState(prefixedBytes);
      plainBytes[33] = prefixedBytes[33] = 0;
      EXPECT_EQ(std::memcmp(plainBytes, prefixedBytes, kZ80StateBytes), 0) << what;
      EXPECT_EQ(prefixed.state.PC, plain.state.PC) << what;
      EXPECT_EQ(prefixed.state.AF, plain.state.AF) << what;
      EXPECT_TRUE(prefixed.memory == plain.memory) << what;
      EXPECT_EQ(portsRead, plainReads) << what;
      ASSERT_EQ(writes.size(), plainWrites.size()) << what;
      for (size_t i = 0; i < writes.size(); i++) {
        EXPECT_EQ(writes[i].port, plainWrites[i].port) << what;
        EXPECT_EQ(writes[i].value, plainWrites[i].value) << what;
        EXPECT_EQ(writes[i].cyclesToGo, plainWrites[i].cyclesToGo) << what;
      }
    }
  }
}

TEST_F(Z80Prefixed, PrefixBeforeLdANRunsLdAN) {
  Load(0x0000, {0xDD, 0x3E, 0x05, 0x76});
  sega.z80.B = 3;
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 3);  // on the HALT
  EXPECT_EQ(sega.z80.A, 5);
  EXPECT_EQ(sega.z80.B, 3);
  EXPECT_EQ(sega.z80.IX, 0xFFFF);
}

// A long run of prefixes is a run of 4-cycle steps: the slice ends in it when
// the budget is spent, and the next call goes on from there.
TEST_F(Z80Prefixed, RunOfPrefixesSpendsTheBudget) {
  for (int a = 0; a < 0x400; a++) memory[a] = (a & 1) ? 0xFD : 0xDD;
  Load(0x400, {0x21, 0x34, 0x12, 0x76});  // LD IY,0x1234 (the last prefix is FD)
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 57);  // 57 prefixes of 4 cycles
  for (int call = 0; call < 20; call++) Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 0x403);
  EXPECT_EQ(sega.z80.IY, 0x1234);
  EXPECT_EQ(sega.z80.IX, 0xFFFF);
}

// Runs one instruction at 0x0100 (a HALT after it) from the pattern memory.
Outcome RunOne(const std::vector<uint8_t>& code, const std::function<void()>& setup,
               bool pattern = true) {
  Z80Harness::ResetMachine();
  if (pattern) FillPattern();
  SetRegisters();
  setup();
  for (size_t i = 0; i < code.size(); i++) Z80Harness::memory[0x0100 + i] = code[i];
  Z80Harness::memory[0x0100 + code.size()] = 0x76;
  sega.z80.PC = 0x0100;
  Z80Run(1);
  return {sega.z80, Z80Harness::memory};
}

// Every index form behaves as its HL form with HL, H, L, (HL) replaced.
TEST_F(Z80Prefixed, IndexFormsMatchTheirHlForms) {
  const std::vector<int> halfForms = {0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x44, 0x45, 0x4C, 0x4D,
                                      0x54, 0x55, 0x5C, 0x5D, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
                                      0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D, 0x84, 0x85,
                                      0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD,
                                      0xB4, 0xB5, 0xBC, 0xBD};
  const std::vector<int> wordForms = {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x2A, 0x23,
                                      0x2B, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
  const std::vector<int> memoryForms = {0x34, 0x35, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E,
                                        0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x86, 0x8E,
                                        0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE};
  const uint16_t x = 0x9ABC;
  for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
    auto index = [&]() -> uint16_t& { return prefix == 0xDD ? sega.z80.IX : sega.z80.IY; };
    auto compare = [&](const Outcome& plain, const Outcome& indexed, int s, int pcExtra,
                       bool hlSame) {
      const Z80State& p = plain.state;
      const Z80State& q = indexed.state;
      std::string what = std::to_string(prefix) + " " + std::to_string(s);
      EXPECT_EQ(q.AF, p.AF) << what;
      EXPECT_EQ(q.BC, p.BC) << what;
      EXPECT_EQ(q.DE, p.DE) << what;
      EXPECT_EQ(q.SP, p.SP) << what;
      EXPECT_EQ(q.PC, s == 0xE9 ? p.PC : p.PC + pcExtra) << what;
      if (hlSame) {
        EXPECT_EQ(q.HL, p.HL) << what;
      } else {
        EXPECT_EQ(prefix == 0xDD ? q.IX : q.IY, p.HL) << what;
        EXPECT_EQ(q.HL, 0x4321) << what;
      }
      // Apart from the code itself, memory must agree.
      EXPECT_TRUE(std::equal(plain.memory.begin() + 0x110, plain.memory.end(),
                             indexed.memory.begin() + 0x110) &&
                  std::equal(plain.memory.begin(), plain.memory.begin() + 0x100,
                             indexed.memory.begin()))
          << what;
    };
    for (int s : halfForms) {
      // Only LD H,n and LD L,n carry an operand.
      std::vector<uint8_t> plainCode = {static_cast<uint8_t>(s)};
      std::vector<uint8_t> indexedCode = {prefix, static_cast<uint8_t>(s)};
      if (s == 0x26 || s == 0x2E) {
        plainCode.push_back(0x5B);
        indexedCode.push_back(0x5B);
      }
      Outcome plain = RunOne(plainCode, [&] { sega.z80.HL = x; });
      Outcome indexed = RunOne(indexedCode, [&] { index() = x; });
      compare(plain, indexed, s, 1, false);
    }
    for (int s : wordForms) {
      std::vector<uint8_t> tail = {0x10, 0xB0};  // nn = 0xB010 where there is one
      Outcome plain = RunOne({static_cast<uint8_t>(s), tail[0], tail[1]}, [&] { sega.z80.HL = x; });
      Outcome indexed =
          RunOne({prefix, static_cast<uint8_t>(s), tail[0], tail[1]}, [&] { index() = x; });
      compare(plain, indexed, s, 1, false);
    }
    for (int8_t d : {int8_t{5}, int8_t{-5}, int8_t{127}, int8_t{-128}}) {
      const uint16_t address = 0xA000;
      for (int s : memoryForms) {
        Outcome plain = RunOne({static_cast<uint8_t>(s)}, [&] { sega.z80.HL = address; });
        Outcome indexed = RunOne({prefix, static_cast<uint8_t>(s), static_cast<uint8_t>(d)}, [&] {
          sega.z80.HL = address;
          index() = static_cast<uint16_t>(address - d);
        });
        compare(plain, indexed, s, 2, true);
      }
      Outcome plain = RunOne({0x36, 0xE4}, [&] { sega.z80.HL = address; });
      Outcome indexed = RunOne({prefix, 0x36, static_cast<uint8_t>(d), 0xE4}, [&] {
        sega.z80.HL = address;
        index() = static_cast<uint16_t>(address - d);
      });
      compare(plain, indexed, 0x36, 2, true);
    }
  }
}

// DD CB d op / FD CB d op against CB op on (HL), for every op: a register
// field other than 6 also receives the result (BIT only tests).
TEST_F(Z80Prefixed, IndexedBitGroupMatchesTheHlForms) {
  for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
    for (int op = 0; op < 256; op++) {
      const int field = op & 7;
      const bool bitTest = (op & 0xC0) == 0x40;
      const uint8_t memoryForm = static_cast<uint8_t>((op & 0xF8) | 6);
      for (uint8_t v : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0x5A}}) {
        for (uint8_t f : {uint8_t{0x00}, uint8_t{0xFF}}) {
          auto setupIndexed = [&] {
            sega.z80.F = f;
            (prefix == 0xDD ? sega.z80.IX : sega.z80.IY) = 0xA010;
            Z80Harness::memory[0xA00D] = v;
          };
          Outcome indexed =
              RunOne({prefix, 0xCB, 0xFD, static_cast<uint8_t>(op), 0x3C}, setupIndexed, false);
          std::string what = std::to_string(prefix) + " CB " + std::to_string(op) + " v " +
                             std::to_string(v) + " f " + std::to_string(f);
          ASSERT_EQ(indexed.state.PC, 0x0104) << what;
          Outcome plain = RunOne({0xCB, memoryForm}, [&] {
            sega.z80.F = f;
            sega.z80.HL = 0xA00D;
            Z80Harness::memory[0xA00D] = v;
          }, false);
          const uint8_t result = plain.memory[0xA00D];
          ASSERT_EQ(indexed.memory[0xA00D], result) << what;
          if (prefix == 0xFD && bitTest && ((op >> 3) & 7) == 0) {
            // BIT 0,(IY+d) keeps S, P/V and bits 3 and 5.
            uint8_t want = static_cast<uint8_t>((f & 0xAD) | kFlagH | ((v & 1) ? 0 : kFlagZ | kFlagPV));
            EXPECT_EQ(indexed.state.F, want) << what;
          } else {
            EXPECT_EQ(indexed.state.F, plain.state.F) << what;
          }
          // B, C, D, E, H, L, -, A as SetRegisters left them, but for the copy.
          uint8_t want[8] = {0x12, 0x34, 0x56, 0x78, 0x43, 0x21, 0, 0x3C};
          if (!bitTest && field != 6) want[field] = result;
          const Z80State& q = indexed.state;
          const uint8_t got[8] = {q.B, q.C, q.D, q.E, q.H, q.L, 0, q.A};
          for (int r = 0; r < 8; r++) EXPECT_EQ(got[r], want[r]) << what << " register " << r;
        }
      }
    }
  }
}

TEST_F(Z80Prefixed, FdCbBitZeroKeepsSignAndParity) {
  sega.z80.IY = 0xA000;
  memory[0xA003] = 0x01;
  sega.z80.F = kFlagS | kFlagPV;
  EXPECT_EQ(Cost(0x0000, {0xFD, 0xCB, 0x03, 0x46}), 20);
  EXPECT_EQ(sega.z80.F, kFlagS | kFlagPV | kFlagH);
  // The same opcode on IX clears them.
  ResetMachine();
  sega.z80.IX = 0xA000;
  memory[0xA003] = 0x01;
  sega.z80.F = kFlagS | kFlagPV;
  Cost(0x0000, {0xDD, 0xCB, 0x03, 0x46});
  EXPECT_EQ(sega.z80.F, kFlagH);
}

TEST_F(Z80Prefixed, EdFourCDoesNothingAndTheSliceGoesOn) {
  sega.z80.A = 0x80;
  Load(0x0000, {0xED, 0x4C, 0x3C, 0x76});
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 3);    // on the HALT
  EXPECT_EQ(sega.z80.A, 0x81);  // no NEG; INC A ran in the same slice
}

TEST_F(Z80Prefixed, LdirCopiesOneBytePerExecution) {
  Load(0x8000, {0x11, 0x22, 0x33});
  sega.z80.HL = 0x8000;
  sega.z80.DE = 0x9000;
  sega.z80.BC = 3;
  sega.z80.F = 0xFF;
  Load(0x0100, {0xED, 0xB0});
  Probe(0x0102);
  // Each call with a budget of 1 runs one execution; the probe's cost shows
  // what each took.
  const int32_t costs[] = {21, 21};
  sega.z80.PC = 0x0100;
  for (int32_t cost : costs) {
    writes.clear();
    Z80Run(cost);
    EXPECT_EQ(sega.z80.PC, 0x0100);
    EXPECT_TRUE(writes.empty());
  }
  EXPECT_EQ(RunToProbe(), 16);
  EXPECT_EQ(memory[0x9000], 0x11);
  EXPECT_EQ(memory[0x9001], 0x22);
  EXPECT_EQ(memory[0x9002], 0x33);
  EXPECT_EQ(sega.z80.BC, 0);
  EXPECT_EQ(sega.z80.HL, 0x8003);
  EXPECT_EQ(sega.z80.DE, 0x9003);
  EXPECT_EQ(sega.z80.F, 0xFF & ~(kFlagH | kFlagPV | kFlagN));
  // The whole copy measured at once.
  ResetMachine();
  sega.z80.HL = 0x8000;
  sega.z80.DE = 0x9000;
  sega.z80.BC = 3;
  EXPECT_EQ(Cost(0x0100, {0xED, 0xB0}), 21 + 21 + 16);
}

TEST_F(Z80Prefixed, LdirWithBcZeroCopies65536Bytes) {
  FillPattern();
  sega.z80.HL = 0x0000;
  sega.z80.DE = 0x0000;  // onto itself, so the code survives
  sega.z80.BC = 0;
  Load(0x0100, {0xED, 0xB0});
  EXPECT_EQ(Cost(0x0100, {0xED, 0xB0}), 65535 * 21 + 16);
  EXPECT_EQ(sega.z80.BC, 0);
  EXPECT_EQ(sega.z80.HL, 0);
  EXPECT_EQ(sega.z80.DE, 0);
}

TEST_F(Z80Prefixed, LdirAcrossSlicesTakesInterruptsBetweenBytes) {
  sega.z80.HL = 0x8000;
  sega.z80.DE = 0x9000;
  sega.z80.BC = 100;
  sega.z80.SP = 0xC000;
  sega.z80.iff1 = sega.z80.iff2 = 1;
  sega.z80.im = 1;
  Load(0x0200, {0xED, 0xB0});
  Load(0x0038, {0x76});
  sega.z80.PC = 0x0200;
  Z80Run(228);
  uint16_t copied = static_cast<uint16_t>(100 - sega.z80.BC);
  EXPECT_EQ(copied, 11);  // 10 x 21 = 210, the 11th crosses 228
  sega.InterruptRequest = kIrqRequest;
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 0x0038);
  EXPECT_EQ(SmsReadWord(0xBFFE), 0x0200);  // resumes on the ED byte
  EXPECT_EQ(sega.z80.BC, 100 - 11);
}

TEST_F(Z80Prefixed, BlockCompares) {
  struct Case {
    const char* name;
    uint8_t op;
    uint16_t bc;
    int matchAt;  // index of the byte equal to A (-1 none)
    int32_t cycles;
    uint16_t wantBc;
    int hlMoved;
    bool z, pv;
  };
  const Case cases[] = {
      {"CPIR match at the third byte", 0xB1, 5, 2, 58, 2, 3, true, true},
      {"CPIR no match in one byte", 0xB1, 1, -1, 16, 0, 1, false, false},
      {"CPIR match at the last byte", 0xB1, 3, 2, 58, 0, 3, true, false},
      {"CPIR no match in four bytes", 0xB1, 4, -1, 16 + 3 * 21, 0, 4, false, false},
      {"CPI with BC 1", 0xA1, 1, 0, 16, 0, 1, true, false},
      {"CPI with BC 2", 0xA1, 2, -1, 16, 1, 1, false, true},
      {"CPD", 0xA9, 2, 0, 16, 1, -1, true, true},
      {"CPDR ends at BC 0", 0xB9, 3, -1, 21 + 21 + 16, 0, -3, false, false},
      {"CPDR match at the second byte", 0xB9, 5, 1, 21 + 16, 3, -2, true, true},
  };
  for (const Case& c : cases) {
    ResetMachine();
    const uint16_t start = 0x8010;
    bool down = c.op == 0xA9 || c.op == 0xB9;
    for (int i = 0; i < 8; i++) memory[down ? start - i : start + i] = static_cast<uint8_t>(0x40 + i);
    sega.z80.A = 0x20;
    if (c.matchAt >= 0) memory[down ? start - c.matchAt : start + c.matchAt] = 0x20;
    sega.z80.HL = start;
    sega.z80.BC = c.bc;
    sega.z80.F = kFlagC | kFlag3;
    EXPECT_EQ(Cost(0x0100, {0xED, c.op}), c.cycles) << c.name;
    EXPECT_EQ(sega.z80.BC, c.wantBc) << c.name;
    EXPECT_EQ(sega.z80.HL, static_cast<uint16_t>(start + c.hlMoved)) << c.name;
    EXPECT_EQ((sega.z80.F & kFlagZ) != 0, c.z) << c.name;
    EXPECT_EQ((sega.z80.F & kFlagPV) != 0, c.pv) << c.name;
    EXPECT_EQ(sega.z80.F & (kFlagN | kFlagC | kFlag3), kFlagN | kFlagC | kFlag3) << c.name;
  }
}

TEST_F(Z80Prefixed, CpirWithBcZeroSearchesEverything) {
  sega.z80.A = 0x99;  // a byte found nowhere in memory
  sega.z80.HL = 0x0200;
  sega.z80.BC = 0;
  Load(0x0000, {0xED, 0xB1});
  Probe(0x0002);
  Z80Run(1);
  EXPECT_EQ(sega.z80.BC, 0);
  EXPECT_EQ(sega.z80.HL, 0x0200);
  EXPECT_EQ(sega.z80.F & (kFlagZ | kFlagPV), 0);
}

TEST_F(Z80Prefixed, BlockInputAndOutput) {
  // INIR with B = 2: two reads of port C stored at HL, HL + 1.
  readValues = {0x80, 0x00};
  sega.z80.BC = 0x02BF;
  sega.z80.HL = 0x9000;
  sega.z80.F = kFlagC;
  EXPECT_EQ(Cost(0x0100, {0xED, 0xB2}), 21 + 16);
  EXPECT_EQ(portsRead, (std::vector<uint8_t>{0xBF, 0xBF}));
  EXPECT_EQ(memory[0x9000], 0x80);
  EXPECT_EQ(memory[0x9001], 0x00);
  EXPECT_EQ(sega.z80.B, 0);
  EXPECT_EQ(sega.z80.HL, 0x9002);
  EXPECT_EQ(sega.z80.F, kFlagZ | kFlagN | kFlagPV | kFlagC);

  // INI / IND take S and P/V from the byte.
  ResetMachine();
  readValues = {0x81};
  sega.z80.BC = 0x0510;
  sega.z80.HL = 0x9000;
  Cost(0x0100, {0xED, 0xAA});
  EXPECT_EQ(sega.z80.HL, 0x8FFF);
  EXPECT_EQ(sega.z80.B, 4);
  EXPECT_EQ(sega.z80.F, kFlagS | kFlagPV | kFlagN);

  // OUTI passes the budget left after its 16 cycles.
  ResetMachine();
  memory[0x9000] = 0x42;
  sega.z80.BC = 0x027F;
  sega.z80.HL = 0x9000;
  sega.z80.F = kFlagS | kFlagC | kFlag5;
  Load(0x0100, {0xED, 0xA3});
  sega.z80.PC = 0x0100;
  Z80Run(40);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (PortWrite{0x7F, 0x42, 24}));
  EXPECT_EQ(sega.z80.B, 1);
  EXPECT_EQ(sega.z80.F, kFlagS | kFlagC | kFlag5 | kFlagN);

  // OTIR with B = 0 sends 256 bytes, one per execution.
  ResetMachine();
  for (int i = 0; i < 256; i++) memory[0x9000 + i] = static_cast<uint8_t>(i);
  sega.z80.BC = 0x00BE;
  sega.z80.HL = 0x9000;
  EXPECT_EQ(Cost(0x0100, {0xED, 0xB3}), 255 * 21 + 16);
  ASSERT_EQ(writes.size(), 257u);  // and the probe
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(writes[i].port, 0xBE);
    EXPECT_EQ(writes[i].value, i);
  }
  EXPECT_EQ(writes[0].cyclesToGo, kProbeBudget - 16);
  EXPECT_EQ(writes[1].cyclesToGo, kProbeBudget - 21 - 16);
  EXPECT_EQ(sega.z80.B, 0);
  EXPECT_TRUE(sega.z80.F & kFlagZ);

  // OTDR walks down.
  ResetMachine();
  memory[0x9000] = 0xAA;
  memory[0x8FFF] = 0xBB;
  sega.z80.BC = 0x0201;
  sega.z80.HL = 0x9000;
  Cost(0x0100, {0xED, 0xBB});
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].value, 0xAA);
  EXPECT_EQ(writes[1].value, 0xBB);
  EXPECT_EQ(sega.z80.HL, 0x8FFE);
}

TEST_F(Z80Prefixed, LddAndLddr) {
  Load(0x8000, {0x11, 0x22});
  sega.z80.HL = 0x8001;
  sega.z80.DE = 0x9001;
  sega.z80.BC = 2;
  sega.z80.F = 0;
  EXPECT_EQ(Cost(0x0100, {0xED, 0xB8}), 21 + 16);
  EXPECT_EQ(memory[0x9000], 0x11);
  EXPECT_EQ(memory[0x9001], 0x22);
  EXPECT_EQ(sega.z80.HL, 0x7FFF);
  EXPECT_EQ(sega.z80.DE, 0x8FFF);
  ResetMachine();
  sega.z80.BC = 2;
  sega.z80.F = 0;
  Cost(0x0100, {0xED, 0xA8});
  EXPECT_EQ(sega.z80.BC, 1);
  EXPECT_EQ(sega.z80.F, kFlagPV);
}

TEST_F(Z80Prefixed, ArithmeticAndRegisterEdgeCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    std::function<void()> setup;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"NEG 0x80", {0xED, 0x44}, [] { sega.z80.A = 0x80; },
       [] { EXPECT_EQ(sega.z80.A, 0x80); EXPECT_EQ(sega.z80.F & (kFlagPV | kFlagC | kFlagN), kFlagPV | kFlagC | kFlagN); }},
      {"NEG 0", {0xED, 0x44}, [] { sega.z80.A = 0; sega.z80.F = kFlagC; },
       [] { EXPECT_EQ(sega.z80.A, 0); EXPECT_EQ(sega.z80.F & (kFlagZ | kFlagC), kFlagZ); }},
      {"NEG 1", {0xED, 0x44}, [] { sega.z80.A = 1; },
       [] { EXPECT_EQ(sega.z80.A, 0xFF); EXPECT_EQ(sega.z80.F, kFlagS | kFlagH | kFlagN | kFlagC); }},
      {"ADC HL,DE to zero", {0xED, 0x5A}, [] { sega.z80.HL = 0xFFFF; sega.z80.DE = 0; sega.z80.F = kFlagC; },
       [] { EXPECT_EQ(sega.z80.HL, 0); EXPECT_EQ(sega.z80.F, kFlagZ | kFlagH | kFlagC); }},
      {"ADC HL,BC overflow", {0xED, 0x4A}, [] { sega.z80.HL = 0x7FFF; sega.z80.BC = 0; sega.z80.F = kFlagC | kFlag3 | kFlag5; },
       [] { EXPECT_EQ(sega.z80.HL, 0x8000); EXPECT_EQ(sega.z80.F, kFlagS | kFlagH | kFlagPV | kFlag3 | kFlag5); }},
      {"SBC HL,DE to zero", {0xED, 0x52}, [] { sega.z80.HL = 0; sega.z80.DE = 0xFFFF; sega.z80.F = kFlagC; },
       [] { EXPECT_EQ(sega.z80.HL, 0); EXPECT_TRUE(sega.z80.F & kFlagZ); EXPECT_TRUE(sega.z80.F & kFlagC); }},
      {"SBC HL,SP overflow", {0xED, 0x72}, [] { sega.z80.HL = 0x8000; sega.z80.SP = 1; sega.z80.F = 0; },
       [] { EXPECT_EQ(sega.z80.HL, 0x7FFF); EXPECT_EQ(sega.z80.F, kFlagH | kFlagPV | kFlagN); }},
      {"SBC HL,HL with carry", {0xED, 0x62}, [] { sega.z80.HL = 0x1234; sega.z80.F = kFlagC; },
       [] { EXPECT_EQ(sega.z80.HL, 0xFFFF); EXPECT_EQ(sega.z80.F, kFlagS | kFlagH | kFlagN | kFlagC); }},
      {"LD A,I with iff2 keeps 3 and 5", {0xED, 0x57}, [] { sega.z80.I = 0x80; sega.z80.iff2 = 1; sega.z80.F = kFlag3 | kFlag5 | kFlagC | kFlagH; },
       [] { EXPECT_EQ(sega.z80.A, 0x80); EXPECT_EQ(sega.z80.F, kFlagS | kFlagPV | kFlag3 | kFlag5 | kFlagC); }},
      // R has counted LD A,R's own two fetches when it is read: 0x7E + 2 wraps to 0.
      {"LD A,R clears 3 and 5", {0xED, 0x5F}, [] { sega.z80.R = 0x7E; sega.z80.iff2 = 1; sega.z80.F = kFlag3 | kFlag5 | kFlagC; },
       [] { EXPECT_EQ(sega.z80.A, 0); EXPECT_EQ(sega.z80.F, kFlagZ | kFlagPV | kFlagC); }},
      {"LD A,I without iff2", {0xED, 0x57}, [] { sega.z80.I = 0x01; sega.z80.iff2 = 0; sega.z80.F = 0; },
       [] { EXPECT_EQ(sega.z80.F, 0); }},
      {"IN F,(C) reading 0xFF", {0xED, 0x70}, [] { sega.z80.C = 0x10; sega.z80.F = 0; },
       [] { EXPECT_EQ(sega.z80.F, 0xFF); }},
      {"IN A,(C) flags", {0xED, 0x78}, [] { Z80Harness::readValues = {0x00}; sega.z80.BC = 0x55DC; sega.z80.F = 0xFF; },
       [] { EXPECT_EQ(sega.z80.A, 0); EXPECT_EQ(sega.z80.F, kFlagZ | kFlagPV | kFlagC);
            EXPECT_EQ(Z80Harness::portsRead, std::vector<uint8_t>{0xDC}); }},
      {"RRD", {0xED, 0x67}, [] { sega.z80.A = 0x12; sega.z80.HL = 0x9000; Z80Harness::memory[0x9000] = 0x34; sega.z80.F = kFlag3 | kFlagC; },
       [] { EXPECT_EQ(sega.z80.A, 0x14); EXPECT_EQ(Z80Harness::memory[0x9000], 0x23); EXPECT_EQ(sega.z80.F, kFlagPV | kFlagC); }},
      {"RLD", {0xED, 0x6F}, [] { sega.z80.A = 0x12; sega.z80.HL = 0x9000; Z80Harness::memory[0x9000] = 0x34; },
       [] { EXPECT_EQ(sega.z80.A, 0x13); EXPECT_EQ(Z80Harness::memory[0x9000], 0x42); EXPECT_EQ(sega.z80.F, 0); }},
      {"IM 2 then IM 0 then IM 1", {0xED, 0x5E, 0xED, 0x46}, [] {}, [] { EXPECT_EQ(sega.z80.im, 0); }},
      {"IM 1", {0xED, 0x56}, [] {}, [] { EXPECT_EQ(sega.z80.im, 1); }},
      {"IM 2", {0xED, 0x5E}, [] {}, [] { EXPECT_EQ(sega.z80.im, 2); }},
      {"LD I,A", {0xED, 0x47}, [] { sega.z80.A = 0x3B; }, [] { EXPECT_EQ(sega.z80.I, 0x3B); }},
      {"LD (nn),SP then LD DE,(nn)", {0xED, 0x73, 0x00, 0x90, 0xED, 0x5B, 0x00, 0x90},
       [] { sega.z80.SP = 0xBEEF; }, [] { EXPECT_EQ(sega.z80.DE, 0xBEEF); EXPECT_EQ(Z80Harness::memory[0x9000], 0xEF); }},
      {"LD HL,(nn) through ED", {0xED, 0x6B, 0xFF, 0x8F}, [] { Z80Harness::memory[0x8FFF] = 0x01; Z80Harness::memory[0x9000] = 0x02; },
       [] { EXPECT_EQ(sega.z80.HL, 0x0201); }},
      {"RETI leaves iff1", {0xED, 0x4D}, [] { sega.z80.SP = 0xC000; Z80Harness::memory[0xC001] = 0x02; sega.z80.iff1 = 0; sega.z80.iff2 = 1; sega.z80.nmiFlag = 1; },
       [] { EXPECT_EQ(sega.z80.PC, 0x0200); EXPECT_EQ(sega.z80.iff1, 0); EXPECT_EQ(sega.z80.nmiFlag, 0); }},
  };
  for (const Case& c : cases) {
    ResetMachine();
    sega.z80.F = 0;
    c.setup();
    for (size_t i = 0; i < c.code.size(); i++) memory[0x0100 + i] = c.code[i];
    memory[0x0100 + c.code.size()] = 0x76;
    memory[0x0200] = 0x76;
    sega.z80.PC = 0x0100;
    Z80Run(228);
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST_F(Z80Prefixed, OutThroughCPassesTheBudgetLeft) {
  sega.z80.BC = 0xFF7E;  // B is not part of the port number
  sega.z80.D = 0x8F;
  Load(0x0000, {0xED, 0x51});
  Z80Run(30);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (PortWrite{0x7E, 0x8F, 18}));
}

}  // namespace
