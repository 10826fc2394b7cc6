// Processor control: reset, interrupt dispatch, HALT, EI / RETI, the timer's
// per-slice catch-up, the speed switch, the STAT wait-loop skip, and where
// instruction bytes are fetched from.
#include <vector>

#include "cpu_harness.h"

namespace {

using namespace gbtest;

class Control : public Machine {
 protected:
  // Code into work RAM at `at`.
  static void Lay(uint16_t at, const std::vector<uint8_t>& code) {
    for (uint8_t b : code) GbWriteByte(at++, b);
  }
  static uint16_t StackTop() { return GbReadWord(gb.cpu.sp); }
};

TEST_F(Control, ResetValues) {
  ASSERT_TRUE(Boot(Cart()));
  EXPECT_EQ(Af(), 0x1120);
  EXPECT_EQ(Bc(), 0x0013);
  EXPECT_EQ(De(), 0x00D8);
  EXPECT_EQ(Hl(), 0x014D);
  EXPECT_EQ(gb.cpu.sp, 0xFFFE);
  EXPECT_EQ(gb.cpu.pc, 0x0100);
  EXPECT_EQ(gb.cpu.ime, 0);
  EXPECT_EQ(gb.cpu.halted, 0);
}

TEST_F(Control, StateBytesLayout) {
  gb.cpu = GbCpuState{0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x1234, 0xABCD, 1, 1};
  uint8_t bytes[kGbCpuStateBytes];
  GbCpuStateToBytes(bytes);
  const uint8_t want[kGbCpuStateBytes] = {0xF0, 0x01, 0, 0, 0x02, 0x03, 0, 0, 0x04, 0x05, 0, 0, 0x06,
                                          0x07, 0, 0, 0x34, 0x12, 0, 0, 0xCD, 0xAB, 0, 0, 1, 1};
  for (int i = 0; i < kGbCpuStateBytes; ++i) EXPECT_EQ(bytes[i], want[i]) << "offset " << i;
  gb.cpu = GbCpuState{};
  GbCpuStateFromBytes(want);
  EXPECT_EQ(gb.cpu.c, 0x02);
  EXPECT_EQ(gb.cpu.b, 0x03);
  EXPECT_EQ(gb.cpu.sp, 0x1234);
  EXPECT_EQ(gb.cpu.pc, 0xABCD);
  EXPECT_EQ(gb.cpu.halted, 1);
}

TEST_F(Control, DispatchCases) {
  struct Case {
    uint8_t ie, iflags, ime, halted;
    uint16_t wantPc;       // 0x1234 = nothing taken
    uint8_t wantIf;
    uint16_t wantPushed;   // 0 = nothing pushed
  } cases[] = {
      {0x05, 0x05, 1, 0, 0x0040, 0x04, 0x1234},  // lowest bit first
      {0x20 | 0x01, 0x20, 1, 0, 0x1234, 0x20, 0},  // bit 5 alone is no interrupt
      {0xFF, 0xE0, 1, 1, 0x1234, 0xE0, 0},
      {0x02, 0x03, 1, 0, 0x0048, 0x01, 0x1234},
      {0x1F, 0x10, 1, 0, 0x0060, 0x00, 0x1234},
      {0x04, 0x04, 0, 0, 0x1234, 0x04, 0},        // ime clear and running: nothing
      {0x08, 0x08, 0, 1, 0x1235, 0x08, 0},        // halted, ime clear: wakes past HALT, IF kept
      {0x08, 0x08, 1, 1, 0x0058, 0x00, 0x1235},   // halted, ime set: wakes into the handler
  };
  ASSERT_TRUE(Boot(Cart()));
  for (const Case& c : cases) {
    gb.cpu.sp = 0xD000;
    GbWriteWord(0xCFFE, 0);
    gb.interruptEnable = c.ie;
    gb.interruptFlags = c.iflags;
    gb.cpu.ime = c.ime;
    gb.cpu.halted = c.halted;
    const uint16_t pc = GbDispatchInterrupt(0x1234);
    EXPECT_EQ(pc, c.wantPc) << int(c.ie) << " " << int(c.iflags);
    EXPECT_EQ(gb.interruptFlags, c.wantIf);
    if (pc != 0x1234) {
      EXPECT_EQ(gb.cpu.halted, 0);
    }
    if (c.wantPushed) {
      EXPECT_EQ(gb.cpu.sp, 0xCFFE);
      EXPECT_EQ(GbReadWord(0xCFFE), c.wantPushed);
      EXPECT_EQ(gb.cpu.ime, 0);
      EXPECT_EQ(gb.cpu.halted, 0);
    } else {
      EXPECT_EQ(gb.cpu.sp, 0xD000);
    }
  }
}

// ROM with a HALT at every interrupt vector, so a dispatch stops there.
Cart VectorCart() {
  Cart cart;
  for (uint16_t v : {0x40, 0x48, 0x50, 0x58, 0x60}) cart.Put(v, {0x76});
  return cart;
}

TEST_F(Control, HaltWithImeClearWakesOnAnEnabledRequestWithoutTheHandler) {
  ASSERT_TRUE(Boot(VectorCart()));
  Lay(0xC000, {0x76, 0x3C, 0x18, 0xFE});  // HALT; INC A; JR to itself
  gb.cpu.pc = 0xC000;
  gb.cpu.sp = 0xD000;
  gb.interruptEnable = 0x01;
  const uint8_t a = gb.cpu.a;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.pc, 0xC000);
  EXPECT_EQ(gb.cpu.halted, 1);
  GbCpuRun(456);  // nothing requested: still waiting
  EXPECT_EQ(gb.cpu.pc, 0xC000);
  EXPECT_EQ(gb.cpu.halted, 1);
  gb.interruptFlags = 0x04;  // requested but not enabled: still waiting
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.halted, 1);
  gb.interruptFlags = 0x05;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.halted, 0);
  EXPECT_EQ(gb.cpu.pc, 0xC002);  // went on after the HALT, now spinning
  EXPECT_EQ(gb.cpu.a, static_cast<uint8_t>(a + 1));
  EXPECT_EQ(gb.cpu.sp, 0xD000);  // no handler was called
  EXPECT_EQ(gb.interruptFlags, 0x05);
  EXPECT_EQ(gb.cpu.ime, 0);
}

// HALT run while an enabled interrupt is already requested: the code at
// 0xC000 requests the VBlank interrupt through IF, then HALT at 0xC004.
TEST_F(Control, HaltWithAnInterruptAlreadyPending) {
  struct Case {
    const char* name;
    uint8_t ime, ie;
    std::vector<uint8_t> afterHalt;
    uint16_t wantPc;
    uint8_t wantA, wantB, wantD, wantHalted;
  } cases[] = {
      // The byte after HALT is read twice: INC B runs twice.
      {"ime 0: INC B twice", 0, 0x01, {0x04, 0x18, 0xFE}, 0xC006, 0x01, 0x02, 0x00, 0},
      // LD A,n takes its own opcode as the operand; the operand runs as INC D.
      {"ime 0: LD A,n reads its opcode as operand", 0, 0x01, {0x3E, 0x14, 0x18, 0xFE}, 0xC007, 0x3E, 0x00, 0x01, 0},
      // A second HALT after the first: the processor keeps spinning there.
      {"ime 0: HALT HALT spins", 0, 0x01, {0x76, 0x04}, 0xC004, 0x01, 0x00, 0x00, 0},
      // Not enabled: an ordinary HALT.
      {"ime 0: request not enabled", 0, 0x02, {0x04}, 0xC004, 0x01, 0x00, 0x00, 1},
      // ime 1: it halts and the next slice takes the interrupt, as before.
      {"ime 1: halts", 1, 0x01, {0x04}, 0xC004, 0x01, 0x00, 0x00, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(VectorCart()));
    std::vector<uint8_t> code = {0x3E, 0x01, 0xE0, 0x0F, 0x76};  // LD A,1; LDH (IF),A; HALT
    code.insert(code.end(), c.afterHalt.begin(), c.afterHalt.end());
    Lay(0xC000, code);
    gb.cpu.pc = 0xC000;
    gb.cpu.sp = 0xD000;
    gb.cpu.b = gb.cpu.d = 0;
    gb.cpu.ime = c.ime;
    gb.interruptEnable = c.ie;
    gb.interruptFlags = 0;
    GbCpuRun(100);
    EXPECT_EQ(gb.cpu.pc, c.wantPc);
    EXPECT_EQ(gb.cpu.a, c.wantA);
    EXPECT_EQ(gb.cpu.b, c.wantB);
    EXPECT_EQ(gb.cpu.d, c.wantD);
    EXPECT_EQ(gb.cpu.halted, c.wantHalted);
    EXPECT_EQ(gb.interruptFlags, 0x01);
    EXPECT_EQ(gb.cpu.sp, 0xD000);
    if (c.ime) {
      GbCpuRun(456);
      EXPECT_EQ(gb.cpu.pc, 0x0040);
      EXPECT_EQ(StackTop(), 0xC005);
      EXPECT_EQ(gb.interruptFlags, 0);
    }
  }
}

TEST_F(Control, EiTakesAPendingInterruptBeforeTheNextInstruction) {
  ASSERT_TRUE(Boot(VectorCart()));
  Lay(0xC000, {0xFB, 0x3C});  // EI; INC A
  gb.cpu.pc = 0xC000;
  gb.cpu.sp = 0xD000;
  gb.interruptEnable = gb.interruptFlags = 0x04;
  const uint8_t a = gb.cpu.a;
  GbCpuRun(8);
  EXPECT_EQ(gb.cpu.pc, 0x0050);
  EXPECT_EQ(gb.cpu.a, a);
  EXPECT_EQ(StackTop(), 0xC001);
}

TEST_F(Control, RetiTakesThePendingInterruptOnlyAtTheNextSlice) {
  ASSERT_TRUE(Boot(VectorCart()));
  Lay(0xC000, {0xD9});
  Lay(0xC100, {0x00, 0x00});
  gb.cpu.pc = 0xC000;
  gb.cpu.sp = 0xCFFE;
  GbWriteWord(0xCFFE, 0xC100);
  gb.interruptEnable = gb.interruptFlags = 0x02;
  GbCpuRun(20);  // RETI (16) then one NOP
  EXPECT_EQ(gb.cpu.pc, 0xC101);
  EXPECT_EQ(gb.cpu.ime, 1);
  EXPECT_EQ(gb.interruptFlags, 0x02);
  GbCpuRun(4);
  EXPECT_EQ(gb.cpu.pc, 0x0048);
  EXPECT_EQ(StackTop(), 0xC101);
}

TEST_F(Control, IeWrittenThroughTheHighPageInstructionsDispatchesAtOnce) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    bool dispatched;
  } cases[] = {
      {"LDH (FF),A", {0x3E, 0x01, 0xE0, 0xFF, 0x3C, 0x76}, true},
      {"LD (C),A with C = FF", {0x3E, 0x01, 0x0E, 0xFF, 0xE2, 0x3C, 0x76}, true},
      {"LD (FFFF),A", {0x3E, 0x01, 0xEA, 0xFF, 0xFF, 0x3C, 0x76}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(VectorCart()));
    Lay(0xC000, c.code);
    gb.cpu.pc = 0xC000;
    gb.cpu.sp = 0xD000;
    gb.cpu.ime = 1;
    gb.interruptFlags = 0x01;
    GbCpuRun(200);
    EXPECT_EQ(gb.interruptEnable, 0x01);
    if (c.dispatched) {
      EXPECT_EQ(gb.cpu.pc, 0x0040);
      EXPECT_EQ(gb.cpu.a, 0x01);  // the INC A after the write never ran
    } else {
      EXPECT_EQ(gb.cpu.a, 0x02);
      EXPECT_EQ(gb.cpu.halted, 1);
      EXPECT_EQ(gb.interruptFlags, 0x01);  // taken at the next call
      GbCpuRun(4);
      EXPECT_EQ(gb.cpu.pc, 0x0040);
    }
  }
}

TEST_F(Control, TimerStepsFallDueAtTheStartOfEachSlice) {
  ASSERT_TRUE(Boot(Cart()));
  Lay(0xC000, {0xF0, 0x05, 0x76});  // LDH A,(TIMA); HALT
  HighPageWrite(0xFF07, 0x05);      // period 16
  EXPECT_EQ(gb.timer.timerPeriod, 16);
  EXPECT_EQ(gb.timer.timerNext, gb.timer.cycleCounter + 16);
  gb.cpu.pc = 0xC000;
  GbCpuRun(80);
  EXPECT_EQ(gb.timer.tima, 4);
  EXPECT_EQ(gb.cpu.a, 4);  // already advanced for the first instruction
}

TEST_F(Control, TimerKeepsItsRateAcrossTheCounterWrap) {
  ASSERT_TRUE(Boot(Cart()));
  Lay(0xC000, {0x76});
  gb.timer.cycleCounter = 0xFF00;
  HighPageWrite(0xFF07, 0x05);
  HighPageWrite(0xFF06, 0x00);
  int64_t total = 0;
  for (int call = 1; call <= 300; ++call) {  // passes the 16-bit wrap twice
    const uint8_t before = gb.timer.tima;
    gb.cpu.pc = 0xC000;
    gb.cpu.halted = 0;
    GbCpuRun(456);
    const int steps = static_cast<uint8_t>(gb.timer.tima - before);
    if (call == 1) {
      EXPECT_EQ(steps, 28);
    }
    total += steps;
    // Steps fall due at 16, 32, ... cycles after the TAC write, counted once
    // the counter has passed them.
    ASSERT_EQ(total, (456 * call - 1) / 16) << "call " << call;
  }
}

TEST_F(Control, TimerOverflowReloadsTmaAndRequestsTheInterrupt) {
  ASSERT_TRUE(Boot(Cart()));
  Lay(0xC000, {0x76});
  HighPageWrite(0xFF07, 0x04);  // period 1024
  gb.timer.tima = 0xFF;
  gb.timer.tma = 0x80;
  gb.timer.timerNext = static_cast<uint16_t>(gb.timer.cycleCounter + 100);
  gb.cpu.pc = 0xC000;
  GbCpuRun(456);
  EXPECT_EQ(gb.timer.tima, 0x80);
  EXPECT_EQ(gb.interruptFlags & 0x04, 0x04);
}

// A running timer whose period cannot move timerNext (0 from reset, or a
// multiple of 65536 out of a damaged state file) steps once and goes on.
TEST_F(Control, TimerWithAPeriodThatCannotAdvanceStepsOnceAndReturns) {
  for (int32_t period : {0, 0x10000, -0x20000}) {
    ASSERT_TRUE(Boot(Cart()));
    Lay(0xC000, {0x76});
    gb.timer.timerEnabled = 4;
    gb.timer.timerPeriod = period;
    gb.timer.timerNext = 0;
    gb.timer.cycleCounter = 0x100;
    gb.cpu.pc = 0xC000;
    GbCpuRun(456);
    EXPECT_EQ(gb.timer.tima, 1) << period;
    EXPECT_EQ(gb.cpu.halted, 1) << period;
  }
}

TEST_F(Control, StopSwitchesSpeedAndScalesTheRestOfTheSlice) {
  ASSERT_TRUE(Boot(Cart()));
  Lay(0xC000, {0x10, 0x00});  // STOP, then NOPs (work RAM is zero)
  HighPageWrite(0xFF4D, 0x01);
  EXPECT_EQ(HighPageRead(0xFF4D), 0x01);
  gb.cpu.pc = 0xC000;
  GbCpuRun(308);  // 300 left after the STOP's 8, doubled to 600: 150 NOPs
  EXPECT_EQ(gb.speedFactor, 2);
  EXPECT_EQ(gb.speedSwitchArmed, 0);
  EXPECT_EQ(gb.cpu.pc, 0xC002 + 150);
  EXPECT_EQ(HighPageRead(0xFF4D), 0x80);

  HighPageWrite(0xFF4D, 0x01);
  gb.cpu.pc = 0xC000;
  GbCpuRun(304);  // 608 in double speed: 600 left, halved to 300: 75 NOPs
  EXPECT_EQ(gb.speedFactor, 1);
  EXPECT_EQ(gb.cpu.pc, 0xC002 + 75);
}

TEST_F(Control, StopWithoutTheSwitchWaitsForAPressAndResumesAfterItsOperand) {
  ASSERT_TRUE(Boot(VectorCart()));
  Lay(0xC000, {0x10, 0x00, 0x3C});
  gb.cpu.pc = 0xC000;
  gb.cpu.sp = 0xD000;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.pc, 0xC000);
  EXPECT_EQ(gb.cpu.halted, kGbStopped);
  EXPECT_EQ(gb.speedFactor, 1);
  // Another interrupt does not end it.
  gb.cpu.ime = 1;
  gb.interruptEnable = 0x14;
  gb.interruptFlags = 0x04;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.pc, 0xC000);
  EXPECT_EQ(gb.cpu.halted, kGbStopped);
  // A press does, and requests the joypad interrupt.
  gb.interruptFlags = 0;
  HighPageWrite(0xFF00, 0x10);  // the buttons
  GbUpdatePad(0x10);            // A
  EXPECT_EQ(gb.cpu.halted, 0);
  EXPECT_EQ(gb.interruptFlags & 0x10, 0x10);
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.pc, 0x0060);
  EXPECT_EQ(StackTop(), 0xC001);
}

TEST_F(Control, StatWaitLoopEndsTheSliceOnlyWhenTheJumpWouldBeTaken) {
  struct Case {
    const char* name;
    uint8_t jr, d, mode;
    bool skipped;
  } cases[] = {
      {"JR NZ, mode 2", 0x20, 0xFA, 2, true},
      {"JR NZ, mode 0", 0x20, 0xFA, 0, false},
      {"JR Z, mode 0", 0x28, 0xFA, 0, true},
      {"JR Z, mode 2", 0x28, 0xFA, 2, false},
      {"JR NZ back 8, mode 2", 0x20, 0xF8, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(Cart()));
    // NOPs, then LDH A,(STAT); AND 3; JR cc,d; HALT.
    Lay(0xC002, {0xF0, 0x41, 0xE6, 0x03, c.jr, c.d, 0x76});
    gb.lcd.stat = c.mode;
    gb.cpu.pc = 0xC002;
    GbCpuRun(456);
    if (c.skipped) {
      EXPECT_EQ(gb.cpu.pc, 0xC004);  // on the AND
      EXPECT_EQ(gb.cpu.a, 0x80 | c.mode);
      EXPECT_EQ(gb.cpu.halted, 0);
    } else {
      EXPECT_NE(gb.cpu.pc, 0xC004);
    }
  }
}

// 128 KB MBC1 cartridge; bank n is filled with n.
Cart BankedCart() {
  Cart cart(0x20000, 0x01, 0x02);
  cart.MarkBanks();
  cart.Put(0x0100, {0xC3, 0x00, 0x41});  // JP 4100
  // Bank 1: select bank 3, read 0x4200 into B, then JP 4300.
  cart.Put(0x4100, {0x3E, 0x03, 0xEA, 0x00, 0x20, 0xFA, 0x00, 0x42, 0x47, 0xC3, 0x00, 0x43}, 1);
  cart.Put(0x4300, {0x3E, 0x55, 0x76}, 1);
  // Bank 3 has other code at the same addresses.
  cart.Put(0x4105, {0x3E, 0x99, 0x47, 0x76}, 3);
  cart.Put(0x4300, {0x3E, 0x77, 0x76}, 3);
  return cart;
}

TEST_F(Control, BankSwitchReachesDataReadsAtOnceAndFetchesAfterAJump) {
  ASSERT_TRUE(Boot(BankedCart()));
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.b, 3);     // data read of 0x4200 saw bank 3 ...
  EXPECT_EQ(gb.cpu.a, 0x77);  // ... the fall-through came from bank 1, the JP target from bank 3
  EXPECT_EQ(gb.cpu.pc, 0x4302);
  EXPECT_EQ(gb.cpu.halted, 1);
}

// Pages 4-7 are one host block: running on from 0x4FFF to 0x5000 keeps the
// bank the fetches were taken from, even after a switch.
TEST_F(Control, FetchKeepsTheOldBankAcrossPagesOfTheSameBlock) {
  Cart cart(0x20000, 0x01, 0x02);
  cart.Put(0x0100, {0xC3, 0xF9, 0x4F});                            // JP 4FF9
  cart.Put(0x4FF9, {0x3E, 0x03, 0xEA, 0x00, 0x20, 0x00, 0x00}, 1);  // select bank 3, NOP, NOP
  cart.Put(0x5000, {0x3E, 0x11, 0x76}, 1);
  cart.Put(0x5000, {0x3E, 0x33, 0x76}, 3);
  ASSERT_TRUE(Boot(cart));
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.a, 0x11);
  EXPECT_EQ(GbReadByte(0x5001), 0x33);  // while the map shows bank 3
}

TEST_F(Control, TakenJpNzReadsItsTargetThroughTheMap) {
  Cart cart(0x20000, 0x01, 0x02);
  cart.Put(0x0100, {0xC3, 0x00, 0x41});
  // Bank 1: select bank 3, then JP NZ / JP Z with target 4300 in bank 1's bytes.
  cart.Put(0x4100, {0x3E, 0x03, 0xEA, 0x00, 0x20, 0xC2, 0x00, 0x43}, 1);
  cart.Put(0x4106, {0x00, 0x44}, 3);  // the operand as the map shows it after the switch
  cart.Put(0x4300, {0x3E, 0x43, 0x76}, 3);
  cart.Put(0x4400, {0x3E, 0x44, 0x76}, 3);
  ASSERT_TRUE(Boot(cart));
  gb.cpu.f = 0;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.a, 0x44);

  cart.Put(0x4105, {0xCA}, 1);  // JP Z reads its operand as fetched
  ASSERT_TRUE(Boot(cart));
  gb.cpu.f = 0x80;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.a, 0x43);
}

// Instruction bytes that run on across a border where the next page lies
// elsewhere in host memory come from that page.
TEST_F(Control, FetchFollowsPcAcrossBordersOfSeparateHostBlocks) {
  struct Case {
    const char* name;
    uint16_t start;    // LD A,n with its opcode here and its operand at the next page
    uint8_t operand;
  } cases[] = {
      {"ROM bank 0 into the switched bank", 0x3FFF, 0x02},
      {"switched bank into video RAM past the file's end", 0x7FFF, 0x24},
      {"work RAM bank 0 into bank 1", 0xCFFF, 0x42},
      {"echo page into the high page", 0xEFFF, 0x35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cart cart(0x8000);  // 32 KB: nothing after 0x7FFF in the file
    cart.Put(0x3FFF, {0x3E});
    cart.Put(0x4000, {0x02, 0x76}, 1);
    cart.Put(0x7FFF, {0x3E}, 1);
    ASSERT_TRUE(Boot(cart));
    GbWriteByte(0x8000, 0x24);
    GbWriteByte(0x8001, 0x76);
    GbWriteByte(0xCFFF, 0x3E);
    GbWriteByte(0xD000, 0x42);
    GbWriteByte(0xD001, 0x76);
    gb.memoryImage[0xF000] = 0x35;
    gb.memoryImage[0xF001] = 0x76;
    gb.cpu.pc = c.start;
    GbCpuRun(456);
    EXPECT_EQ(gb.cpu.a, c.operand);
    EXPECT_EQ(gb.cpu.pc, static_cast<uint16_t>(c.start + 2));
    EXPECT_EQ(gb.cpu.halted, 1);
  }
}

// JR back over the start of the run of pages pc was in: the bytes come from
// the page it lands on, not from before the run's host block.
TEST_F(Control, JrBackOutOfARunFetchesFromThePageItLandsOn) {
  struct Case {
    const char* name;
    uint16_t jr;  // JR -18 here, to jr - 16
  } cases[] = {
      {"switched bank 2 back into bank 0", 0x4000},
      {"work RAM bank 1 back into bank 0", 0xD000},
      {"video RAM back into the switched bank", 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cart cart(0x10000, 0x01, 0x01);  // MBC1, 64 KB
    cart.Put(0x3FF0, {0x3E, 0x5A, 0x76});     // bank 0: LD A,0x5A; HALT
    cart.Put(0x7FF0, {0x3E, 0x5A, 0x76}, 2);  // bank 2 likewise
    cart.Put(0x7FF0, {0x3E, 0x11, 0x76}, 1);  // bank 1: what lies before bank 2 in the file
    cart.Put(0x4000, {0x18, 0xEE}, 2);
    ASSERT_TRUE(Boot(cart));
    GbWriteByte(0x2000, 0x02);
    GbWriteByte(0xCFF0, 0x3E);  // work RAM bank 0 in the image
    GbWriteByte(0xCFF1, 0x5A);
    GbWriteByte(0xCFF2, 0x76);
    gb.wramBanks[0x0FF0] = 0x3E;  // the bytes before bank 1 in its block
    gb.wramBanks[0x0FF1] = 0x11;
    gb.wramBanks[0x0FF2] = 0x76;
    GbWriteByte(0xD000, 0x18);
    GbWriteByte(0xD001, 0xEE);
    GbWriteByte(0x8000, 0x18);
    GbWriteByte(0x8001, 0xEE);
    gb.cpu.a = 0;
    gb.cpu.pc = c.jr;
    GbCpuRun(456);
    EXPECT_EQ(gb.cpu.a, 0x5A);
    EXPECT_EQ(gb.cpu.pc, static_cast<uint16_t>(c.jr - 16 + 2));
    EXPECT_EQ(gb.cpu.halted, 1);
  }
}

TEST_F(Control, FetchWrapsFromTheTopOfTheAddressSpaceToRomBankZero) {
  Cart cart;
  cart.Put(0x0000, {0x76});
  ASSERT_TRUE(Boot(cart));
  GbWriteByte(0xFFFE, 0x3E);    // LD A,n in high RAM, its operand the IE byte
  HighPageWrite(0xFFFF, 0x1E);
  gb.cpu.pc = 0xFFFE;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.a, 0x1E);
  EXPECT_EQ(gb.cpu.pc, 0x0000);
  EXPECT_EQ(gb.cpu.halted, 1);
}

}  // namespace
