// The Z80 core: reset, the stored record, the run budget, HALT, interrupt
// entry, R, and the flag rules of the 8-bit arithmetic checked exhaustively
// against rules written out here.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/sega/z80_ops.h"
#include "z80_harness.h"

namespace {

using Z80Core = Z80Harness;

TEST_F(Z80Core, ResetSetsTheRecordAndItsStoredLayout) {
  std::memset(&sega.z80, 0x5A, sizeof sega.z80);
  Z80Reset();
  uint8_t image[kZ80StateBytes];
  Z80SaveState(image);
  std::array<uint8_t, kZ80StateBytes> expected{};
  expected[0] = 0x40;                    // F: Z set
  expected[16] = expected[17] = 0xFF;    // IX
  expected[20] = expected[21] = 0xFF;    // IY
  expected[24] = 0x00, expected[25] = 0xFF;  // SP 0xFF00
  expected[33] = sega.z80.R;                  // the random refresh byte
  expected[38] = 0xFF;                   // busByte
  for (size_t i = 0; i < kZ80StateBytes; i++) EXPECT_EQ(image[i], expected[i]) << "offset " << i;
}

TEST_F(Z80Core, StoredLayoutPutsEachFieldAtItsOffset) {
  sega.z80.AF = 0x0201; sega.z80.BC = 0x0605; sega.z80.DE = 0x0A09; sega.z80.HL = 0x0E0D;
  sega.z80.IX = 0x1211; sega.z80.IY = 0x1615; sega.z80.SP = 0x1A19; sega.z80.PC = 0x1E1D;
  sega.z80.I = 0x21; sega.z80.R = 0x22; sega.z80.nmiFlag = 1; sega.z80.im = 2; sega.z80.iff1 = 1; sega.z80.iff2 = 1;
  sega.z80.busByte = 0x27; sega.z80.halted = 1;
  sega.z80.altAF = 0x2A29; sega.z80.altBC = 0x2E2D; sega.z80.altDE = 0x3231; sega.z80.altHL = 0x3635;
  uint8_t image[kZ80StateBytes];
  Z80SaveState(image);
  const std::array<uint8_t, kZ80StateBytes> expected = {
      0x01, 0x02, 0, 0, 0x05, 0x06, 0, 0, 0x09, 0x0A, 0, 0, 0x0D, 0x0E, 0, 0,
      0x11, 0x12, 0, 0, 0x15, 0x16, 0, 0, 0x19, 0x1A, 0, 0, 0x1D, 0x1E, 0, 0,
      0x21, 0x22, 1, 2, 1, 1, 0x27, 1, 0x29, 0x2A, 0, 0, 0x2D, 0x2E, 0, 0,
      0x31, 0x32, 0, 0, 0x35, 0x36, 0, 0};
  for (size_t i = 0; i < kZ80StateBytes; i++) EXPECT_EQ(image[i], expected[i]) << "offset " << i;

  // Loading gives the record back; reserved bytes in a file are ignored.
  uint8_t withJunk[kZ80StateBytes];
  std::memcpy(withJunk, image, sizeof image);
  for (size_t at : {2, 3, 6, 7, 30, 31, 42, 43, 54, 55}) withJunk[at] = 0xEE;
  Z80Reset();
  Z80LoadState(withJunk);
  uint8_t again[kZ80StateBytes];
  Z80SaveState(again);
  EXPECT_EQ(0, std::memcmp(image, again, sizeof image));
  EXPECT_EQ(sega.z80.B, 0x06);
  EXPECT_EQ(sega.z80.IXH, 0x12);
  EXPECT_EQ(sega.z80.IYL, 0x15);
}

TEST_F(Z80Core, FirstRunAfterResetStartsAtZeroWithTheResetStack) {
  Load(0x0000, {0xF5, 0xED, 0x57});  // PUSH AF; LD A,I (P/V shows iff2)
  Probe(0x0003);
  Z80Run(228);
  EXPECT_EQ(memory[0xFEFE], 0x40);  // F was pushed as the low byte
  EXPECT_EQ(memory[0xFEFF], 0x00);
  EXPECT_EQ(sega.z80.SP, 0xFEFE);
  EXPECT_EQ(sega.z80.F & kFlagPV, 0);  // interrupts disabled
  ASSERT_FALSE(writes.empty());
}

TEST_F(Z80Core, ZeroOrNegativeBudgetRunsOnlyTheInterruptEntry) {
  struct Case {
    int32_t budget;
    uint8_t request;
    uint16_t expectedPc;
  };
  for (const Case& c : {Case{0, 0, 0x0100}, Case{-5, 0, 0x0100}, Case{0, kIrqRequest, 0x0038},
                        Case{-5, kIrqRequest, 0x0038}, Case{0, kNmiRequest, 0x0066}}) {
    ResetMachine();
    Load(0x0100, {0x3C});  // INC A
    sega.z80.PC = 0x0100;
    sega.z80.iff1 = sega.z80.iff2 = 1;
    sega.z80.im = 1;
    sega.InterruptRequest = c.request;
    Z80Run(c.budget);
    EXPECT_EQ(sega.z80.PC, c.expectedPc) << c.budget << " " << int(c.request);
    EXPECT_EQ(sega.z80.A, 0) << "no instruction may run";
    if (c.request) {
      EXPECT_EQ(sega.z80.SP, 0xFEFE);
      EXPECT_EQ(SmsReadWord(0xFEFE), 0x0100);
      EXPECT_EQ(sega.InterruptRequest, 0);
    }
  }
}

TEST_F(Z80Core, OvershootIsDroppedAtTheEndOfACall) {
  Load(0x0000, {0x01, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00});  // LD BC,nn; NOPs
  Z80Run(2);  // a 10-cycle instruction still runs whole
  EXPECT_EQ(sega.z80.BC, 0x1234);
  EXPECT_EQ(sega.z80.PC, 3);
  Z80Run(8);  // the -8 is not carried: two NOPs run
  EXPECT_EQ(sega.z80.PC, 5);
  Z80Run(1);
  EXPECT_EQ(sega.z80.PC, 6);
}

TEST_F(Z80Core, HaltEndsTheSliceAndSitsOnItsOpcode) {
  Load(0x0200, {0x76, 0x3C});
  sega.z80.PC = 0x0200;
  for (int call = 0; call < 3; call++) {
    Z80Run(228);
    EXPECT_EQ(sega.z80.PC, 0x0200);
    EXPECT_EQ(sega.z80.halted, 1);
    EXPECT_EQ(sega.z80.A, 0);
  }
}

// How each kind of request releases a HALT at 0x0200 on the next call.
TEST_F(Z80Core, HaltReleaseByEachRequest) {
  struct Case {
    const char* name;
    uint8_t request;
    uint8_t iff1, iff2, im;
    uint16_t expectedPc;     // where execution goes
    bool pushes;             // the address after the HALT is pushed
    uint8_t requestAfter;    // what is left pending
    int32_t entryCost;       // cycles before the first instruction there
  };
  const Case cases[] = {
      {"irq mode 1", kIrqRequest, 1, 1, 1, 0x0038, true, 0, 11},
      {"irq mode 0", kIrqRequest, 1, 1, 0, 0x0038, true, 0, 11},
      {"irq mode 2", kIrqRequest, 1, 1, 2, 0x4321, true, 0, 0},
      {"irq while disabled", kIrqRequest, 0, 0, 1, 0x0201, false, kIrqRequest, 0},
      {"nmi", kNmiRequest, 1, 1, 1, 0x0066, true, 0, 0},
      {"nmi while disabled", kNmiRequest, 0, 1, 1, 0x0066, true, 0, 0},
      {"nmi with irq pending", kNmiRequest | kIrqRequest, 1, 1, 1, 0x0066, true, kIrqRequest, 0},
  };
  for (const Case& c : cases) {
    ResetMachine();
    Load(0x0200, {0x76});
    sega.z80.I = 0x10;
    Load(0x10FF, {0x21, 0x43});  // mode-2 vector
    Probe(0x0201);
    Probe(0x0038);
    Probe(0x0066);
    Probe(0x4321);
    sega.z80.PC = 0x0200;
    sega.z80.SP = 0xD000;
    Z80Run(228);
    ASSERT_EQ(sega.z80.halted, 1);
    sega.z80.iff1 = c.iff1;
    sega.z80.iff2 = c.iff2;
    sega.z80.im = c.im;
    sega.InterruptRequest = c.request;
    EXPECT_EQ(RunToProbe(), c.entryCost) << c.name;
    EXPECT_EQ(sega.InterruptRequest, c.requestAfter) << c.name;
    // The probe is OUT (n),A followed by HALT, so PC rests two past it.
    EXPECT_EQ(sega.z80.PC, c.expectedPc + 2) << c.name;
    if (c.pushes) {
      EXPECT_EQ(sega.z80.SP, 0xCFFE) << c.name;
      EXPECT_EQ(SmsReadWord(0xCFFE), 0x0201) << c.name;
    } else {
      EXPECT_EQ(sega.z80.SP, 0xD000) << c.name;
    }
    if (c.request & kNmiRequest) {
      EXPECT_EQ(sega.z80.iff1, 0) << c.name;
      EXPECT_EQ(sega.z80.iff2, c.iff2) << c.name;
      EXPECT_EQ(sega.z80.nmiFlag, 1) << c.name;
    } else if (c.iff1) {
      EXPECT_EQ(sega.z80.iff1, 0) << c.name;
      EXPECT_EQ(sega.z80.iff2, 0) << c.name;
    }
  }
}

TEST_F(Z80Core, EiTakesAPendingInterruptBeforeTheNextInstruction) {
  struct Case {
    uint8_t im;
    uint16_t handler;
    int32_t cost;  // EI and the entry
  };
  for (const Case& c : {Case{1, 0x0038, 4 + 11}, Case{0, 0x0038, 4 + 11}, Case{2, 0x5678, 4}}) {
    ResetMachine();
    sega.z80.im = c.im;
    sega.z80.I = 0x20;
    Load(0x20FF, {0x78, 0x56});
    Probe(0x0038);
    Probe(0x5678);
    sega.InterruptRequest = kIrqRequest;
    sega.z80.SP = 0xD000;
    sega.z80.nmiFlag = 1;
    EXPECT_EQ(Cost(0x0300, {0xFB, 0x3C}), c.cost) << int(c.im);
    EXPECT_EQ(sega.z80.A, 0) << "INC A after EI must not run first";
    EXPECT_EQ(SmsReadWord(0xCFFE), 0x0301);
    EXPECT_EQ(sega.z80.nmiFlag, 0);
    EXPECT_EQ(sega.z80.iff1, 0);
  }
}

TEST_F(Z80Core, InterruptsAreNotSampledBetweenOrdinaryInstructions) {
  // The request rises during the slice (a port read); it waits for the next
  // call, and RETI does not sample it either.
  z80PortRead = [](uint8_t) -> uint8_t {
    sega.InterruptRequest = kIrqRequest;
    return 0;
  };
  Load(0xD000, {0x00, 0x02});  // return address 0x0200 on the stack
  sega.z80.SP = 0xD000;
  Load(0x0100, {0xDB, 0x00, 0x3C, 0x3C, 0xED, 0x4D});  // IN A,(0); INC A; INC A; RETI
  Load(0x0200, {0x76});
  sega.z80.PC = 0x0100;
  sega.z80.iff1 = sega.z80.iff2 = 1;
  sega.z80.im = 1;
  Z80Run(228);
  EXPECT_EQ(sega.z80.A, 2);
  EXPECT_EQ(sega.z80.PC, 0x0200);
  EXPECT_EQ(sega.InterruptRequest, kIrqRequest);
  Load(0x0038, {0x76});
  Z80Run(228);
  EXPECT_EQ(sega.z80.PC, 0x0038);
}

TEST_F(Z80Core, RetnSamplesInterruptsAndRestoresIff1) {
  Load(0xD000, {0x00, 0x04});
  sega.z80.SP = 0xD000;
  sega.z80.iff1 = 0;
  sega.z80.iff2 = 1;
  sega.z80.im = 1;
  sega.z80.nmiFlag = 1;
  Probe(0x0038);
  // Not pending: RETN returns to 0x0400 with iff1 copied from iff2.
  EXPECT_EQ(Cost(0x0100, {0xED, 0x45}, {0x0400}), 8);
  EXPECT_EQ(sega.z80.iff1, 1);
  EXPECT_EQ(sega.z80.nmiFlag, 0);
  // Pending (but not taken at the start of the call, iff1 being 0): taken
  // right after RETN, pushing the return address.
  ResetMachine();
  Load(0xD000, {0x00, 0x04});
  sega.z80.SP = 0xD000;
  sega.z80.iff2 = 1;
  sega.z80.im = 1;
  Probe(0x0038);
  Probe(0x0400);
  Load(0x0100, {0xED, 0x45});
  sega.z80.PC = 0x0100;
  sega.InterruptRequest = kIrqRequest;
  EXPECT_EQ(RunToProbe(), 8 + 11);
  EXPECT_EQ(SmsReadWord(0xD000), 0x0400);
  EXPECT_EQ(sega.z80.SP, 0xD000);
}

TEST_F(Z80Core, ModeTwoReadsTheVectorAcrossAPage) {
  sega.z80.I = 0x3A;
  Load(0x3AFF, {0xCD});
  Load(0x3B00, {0xAB});
  Probe(0xABCD);
  sega.z80.im = 2;
  sega.z80.iff1 = sega.z80.iff2 = 1;
  sega.z80.PC = 0x0500;
  sega.z80.SP = 0xC100;
  sega.InterruptRequest = kIrqRequest;
  EXPECT_EQ(RunToProbe(), 0);  // the entry charges nothing
  EXPECT_EQ(SmsReadWord(0xC0FE), 0x0500);
}

TEST_F(Z80Core, ModeZeroExecutesTheBusByte) {
  for (uint8_t busByte : {uint8_t{0xFF}, uint8_t{0xD7}}) {
    ResetMachine();
    sega.z80.busByte = busByte;
    sega.z80.iff1 = sega.z80.iff2 = 1;
    sega.z80.PC = 0x0600;
    sega.InterruptRequest = kIrqRequest;
    Probe(busByte & 0x38);
    EXPECT_EQ(RunToProbe(), 11);
    EXPECT_EQ(Z80Pop(), 0x0600);
  }
}

TEST_F(Z80Core, LdARTwiceInARowDiffersByItsTwoFetches) {
  Load(0x0000, {0xED, 0x5F, 0x47, 0xED, 0x5F});  // LD A,R; LD B,A; LD A,R
  Probe(0x0005);
  RunToProbe();
  EXPECT_EQ((sega.z80.A - sega.z80.B) & 0x7F, 3);  // LD B,A, then the ED and the 5F
  Load(0x0100, {0xED, 0x5F, 0xED, 0x5F});  // back to back: the second sees the first's value
  Probe(0x0104);
  sega.z80.PC = 0x0100;
  const uint8_t before = sega.z80.R;
  RunToProbe();
  EXPECT_EQ(sega.z80.A, static_cast<uint8_t>((before & 0x80) | ((before + 4) & 0x7F)));
}

// R's low seven bits count opcode fetches: one a plain opcode, two for a
// prefixed one (CB, ED, DD, FD, and DD CB / FD CB, whose displacement and
// last byte are operands), each round of a repeating block form again; a
// prefix that stands alone counts one and the opcode after it its own.
TEST_F(Z80Core, RefreshRegisterCountsOpcodeFetches) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;  // between EX AF,AF' and the second LD A,R
    int fetches;
  };
  const Case kCases[] = {
      {"NOP", {0x00}, 1},
      {"LD HL,nn", {0x21, 0x34, 0x12}, 1},
      {"RLC B", {0xCB, 0x00}, 2},
      {"NEG", {0xED, 0x44}, 2},
      {"LD IX,nn", {0xDD, 0x21, 0x00, 0x80}, 2},
      {"LD A,(IY+d)", {0xFD, 0x7E, 0x05}, 2},
      {"RLC (IX+d)", {0xDD, 0xCB, 0x02, 0x06}, 2},
      {"SET 0,(IY+d)", {0xFD, 0xCB, 0x01, 0xC6}, 2},
      {"DD before NOP", {0xDD, 0x00}, 2},
      {"FD FD LD IY,nn", {0xFD, 0xFD, 0x21, 0x00, 0x80}, 3},
      {"LDIR over 3 bytes", {0x21, 0x00, 0x90, 0x11, 0x00, 0xA0, 0x01, 0x03, 0x00, 0xED, 0xB0}, 3 + 3 * 2},
      {"CPIR over 3 bytes", {0x21, 0x00, 0x90, 0x01, 0x03, 0x00, 0x3E, 0xFF, 0xED, 0xB1}, 3 + 3 * 2},
      {"OTIR over 3 bytes", {0x21, 0x00, 0x90, 0x01, 0x10, 0x03, 0xED, 0xB3}, 2 + 3 * 2},
      {"JR +0", {0x18, 0x00}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetMachine();
    // The first value is put aside in A': none of the cases touches it.
    std::vector<uint8_t> program = {0xED, 0x5F, 0x08};
    program.insert(program.end(), c.code.begin(), c.code.end());
    program.insert(program.end(), {0xED, 0x5F});
    for (size_t i = 0; i < program.size(); i++) memory[0x0200 + i] = program[i];
    Probe(static_cast<uint16_t>(0x0200 + program.size()));
    sega.z80.PC = 0x0200;
    sega.z80.IX = sega.z80.IY = 0x8000;
    RunToProbe();
    EXPECT_EQ((sega.z80.A - (sega.z80.altAF >> 8)) & 0x7F, 1 + c.fetches + 2);
  }
}

TEST_F(Z80Core, RefreshRegisterKeepsBitSevenAsWritten) {
  // LD A,0xFF; LD R,A; 200 NOPs; LD A,R
  std::vector<uint8_t> program = {0x3E, 0xFF, 0xED, 0x4F};
  program.insert(program.end(), 200, 0x00);
  program.insert(program.end(), {0xED, 0x5F});
  for (size_t i = 0; i < program.size(); i++) memory[0x0300 + i] = program[i];
  Probe(static_cast<uint16_t>(0x0300 + program.size()));
  sega.z80.PC = 0x0300;
  RunToProbe();
  EXPECT_EQ(sega.z80.A, 0x80 | ((0x7F + 200 + 2) & 0x7F));
  // Written with bit 7 clear, it stays clear however far the count runs.
  Load(0x0500, {0x3E, 0x10, 0xED, 0x4F, 0x18, 0xFE});  // LD A,0x10; LD R,A; JR self
  sega.z80.PC = 0x0500;
  Z80Run(228 * 50);
  EXPECT_EQ(sega.z80.R & 0x80, 0);
}

// The reset value is the same at every start of a game, so runs repeat.
TEST_F(Z80Core, RefreshRegisterStartsFromTheSameValueEachReset) {
  Z80Reset();
  const uint8_t first = sega.z80.R;
  Load(0x0000, {0x00, 0x00, 0x00});
  Probe(0x0003);
  RunToProbe();
  EXPECT_NE(sega.z80.R, first);
  Z80Reset();
  EXPECT_EQ(sega.z80.R, first);
}

TEST(Z80FlagTables, ValuesNamedForTheConsole) {
  EXPECT_EQ(SzpFlagTable[0x00], 0x44);
  EXPECT_EQ(SzpFlagTable[0x80], 0x80);
  EXPECT_EQ(IncFlagTable[0x00], 0x50);
  EXPECT_EQ(IncFlagTable[0x80], 0x94);
  EXPECT_EQ(DecFlagTable[0x00], 0x42);
  EXPECT_EQ(DecFlagTable[0x7F], 0x16);
  for (int v = 0; v < 256; v++) {
    for (const Z80Table* t : {&SzFlagTable, &SzpFlagTable, &IncFlagTable, &DecFlagTable})
      EXPECT_EQ((*t)[v] & kFlags35, 0) << v;
    int ones = __builtin_popcount(v);
    EXPECT_EQ(SzpFlagTable[v], (v & 0x80) | (v == 0 ? 0x40 : 0) | (ones % 2 == 0 ? 0x04 : 0)) << v;
  }
}

// ---- Exhaustive 8-bit arithmetic, against the rules written out anew ----

struct Expect {
  uint8_t a;
  uint8_t f;
};

uint8_t Sign(unsigned r) { return (r & 0x80) ? 0x80 : 0; }
uint8_t Zero(unsigned r) { return (r & 0xFF) == 0 ? 0x40 : 0; }
uint8_t Parity(unsigned r) { return __builtin_popcount(r & 0xFF) % 2 == 0 ? 0x04 : 0; }

// kind: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP.
Expect Reference(int kind, int a, int v, uint8_t f) {
  int c = f & 1;
  uint8_t keep35 = f & 0x28;
  switch (kind) {
    case 0:
    case 1: {
      int carryIn = kind == 1 ? c : 0;
      int sum = a + v + carryIn;
      int signedSum = int8_t(a) + int8_t(v) + carryIn;
      uint8_t flags = Sign(sum) | Zero(sum) | keep35;
      if ((a & 15) + (v & 15) + carryIn > 15) flags |= 0x10;
      if (signedSum < -128 || signedSum > 127) flags |= 0x04;
      if (sum > 255) flags |= 0x01;
      return {uint8_t(sum), flags};
    }
    case 2:
    case 3:
    case 7: {
      int borrow = kind == 3 ? c : 0;
      int diff = a - v - borrow;
      int signedDiff = int8_t(a) - int8_t(v) - borrow;
      uint8_t flags = Sign(diff) | Zero(diff) | keep35 | 0x02;
      if ((a & 15) - (v & 15) - borrow < 0) flags |= 0x10;
      if (signedDiff < -128 || signedDiff > 127) flags |= 0x04;
      if (diff < 0) flags |= 0x01;
      return {kind == 7 ? uint8_t(a) : uint8_t(diff), flags};
    }
    case 4: {
      int r = a & v;
      return {uint8_t(r), uint8_t(Sign(r) | Zero(r) | Parity(r) | 0x10)};
    }
    case 5: {
      int r = a ^ v;
      return {uint8_t(r), uint8_t(Sign(r) | Zero(r) | Parity(r))};
    }
    default: {
      int r = a | v;
      return {uint8_t(r), uint8_t(Sign(r) | Zero(r) | Parity(r))};
    }
  }
}

TEST_F(Z80Core, EightBitArithmeticFlagsOverEveryOperandPair) {
  const char* names[] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
  for (int kind = 0; kind < 8; kind++) {
    memory[0] = static_cast<uint8_t>(0x80 + kind * 8);  // ALU A,B
    memory[1] = 0x76;
    int failures = 0;
    for (int a = 0; a < 256 && failures < 5; a++) {
      for (int v = 0; v < 256; v++) {
        for (int carry = 0; carry < 2; carry++) {
          // Alternate bits 3 and 5 so that both keeping and clearing show.
          uint8_t f = static_cast<uint8_t>(carry | ((a ^ v) & 1 ? 0x28 : 0) | ((v & 2) ? 0xC6 : 0));
          sega.z80.A = static_cast<uint8_t>(a);
          sega.z80.B = static_cast<uint8_t>(v);
          sega.z80.F = f;
          sega.z80.PC = 0;
          Z80Run(1);
          Expect e = Reference(kind, a, v, f);
          if (sega.z80.A != e.a || sega.z80.F != e.f) {
            ADD_FAILURE() << names[kind] << " A=" << a << " v=" << v << " F=" << int(f)
                          << ": got A=" << int(sega.z80.A) << " F=" << int(sega.z80.F) << ", want A="
                          << int(e.a) << " F=" << int(e.f);
            if (++failures >= 5) break;
          }
        }
      }
    }
  }
}

TEST_F(Z80Core, IncAndDecFlagsOverEveryByte) {
  for (int dec = 0; dec < 2; dec++) {
    memory[0] = dec ? 0x05 : 0x04;  // DEC B / INC B
    for (int v = 0; v < 256; v++) {
      for (uint8_t f : {uint8_t{0x00}, uint8_t{0x29}, uint8_t{0xFF}}) {
        sega.z80.B = static_cast<uint8_t>(v);
        sega.z80.F = f;
        sega.z80.PC = 0;
        Z80Run(1);
        uint8_t r = static_cast<uint8_t>(dec ? v - 1 : v + 1);
        uint8_t want = Sign(r) | Zero(r) | (f & 0x01);
        if (dec) {
          want |= 0x02;
          if ((v & 15) == 0) want |= 0x10;
          if (v == 0x80) want |= 0x04;
        } else {
          if ((v & 15) == 15) want |= 0x10;
          if (v == 0x7F) want |= 0x04;
        }
        ASSERT_EQ(sega.z80.B, r) << dec << " " << v;
        ASSERT_EQ(sega.z80.F, want) << (dec ? "DEC " : "INC ") << v << " F=" << int(f);
      }
    }
  }
}

// Decimal adjust, digit by digit: the low digit needs fixing when it is not
// a decimal digit or a half carry came out of it; the high digit when a
// carry came out of the byte, or it is not a decimal digit, or it is a 9
// that the low digit's fix will carry into. A fix adds (after an addition)
// or takes away (after a subtraction) 6 in its digit; the carry out is the
// high digit's fix. H: what the low digit's fix carried out or borrowed.
Expect DaaReference(int a, uint8_t f) {
  const bool subtracted = f & 0x02, half = f & 0x10, carried = f & 0x01;
  const int high = a / 16, low = a % 16;
  const bool fixLow = half || low > 9;
  const bool fixHigh = carried || high > 9 || (high == 9 && low > 9);
  const int adjust = (fixLow ? 6 : 0) + (fixHigh ? 6 * 16 : 0);
  const uint8_t r = static_cast<uint8_t>(((subtracted ? a - adjust : a + adjust) % 256 + 256) % 256);
  const bool halfOut = subtracted ? half && low < 6 : low > 9;
  return {r, uint8_t(Sign(r) | Zero(r) | Parity(r) | (f & 0x2A) | (halfOut ? 0x10 : 0) | (fixHigh ? 1 : 0))};
}

// All 2,048 combinations of A, N, H and C, each with bits 3 and 5 (and the
// flags DAA replaces) both clear and set.
TEST_F(Z80Core, DaaOverEveryValueAndFlagCombination) {
  memory[0] = 0x27;
  for (int a = 0; a < 256; a++) {
    for (int combo = 0; combo < 16; combo++) {
      uint8_t f = static_cast<uint8_t>(((combo & 1) ? 0x02 : 0) | ((combo & 2) ? 0x10 : 0) |
                                       ((combo & 4) ? 0x01 : 0) | ((combo & 8) ? 0xEC : 0));
      sega.z80.A = static_cast<uint8_t>(a);
      sega.z80.F = f;
      sega.z80.PC = 0;
      Z80Run(1);
      Expect e = DaaReference(a, f);
      ASSERT_EQ(sega.z80.A, e.a) << "A=" << a << " F=" << int(f);
      ASSERT_EQ(sega.z80.F, e.f) << "A=" << a << " F=" << int(f);
    }
  }
}

// What DAA is for: after ADD or SUB of two decimal numbers 0-99 (and ADC /
// SBC with a carry in), A holds the decimal digits of the result modulo 100
// and C tells that it went past 99 or below 0.
TEST_F(Z80Core, DaaMakesDecimalSumsAndDifferences) {
  auto bcd = [](int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); };
  for (int x = 0; x < 100; x++) {
    for (int y = 0; y < 100; y++) {
      for (int carryIn = 0; carryIn < 2; carryIn++) {
        for (bool subtract : {false, true}) {
          // LD A,x; LD B,y; SCF + CCF or SCF; ADC A,B or SBC A,B; DAA
          Load(0x0000, {0x3E, bcd(x), 0x06, bcd(y), 0x37, uint8_t(carryIn ? 0x00 : 0x3F),
                        uint8_t(subtract ? 0x98 : 0x88), 0x27});
          Probe(0x0008);
          sega.z80.PC = 0;
          RunToProbe();
          const int exact = subtract ? x - y - carryIn : x + y + carryIn;
          ASSERT_EQ(sega.z80.A, bcd((exact + 100) % 100)) << x << (subtract ? " - " : " + ") << y << " c" << carryIn;
          ASSERT_EQ(sega.z80.F & kFlagC, (exact < 0 || exact > 99) ? kFlagC : 0) << x << " " << y;
        }
      }
    }
  }
}

}  // namespace
