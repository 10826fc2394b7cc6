// Opcode costs: the table itself, entry by entry, and what the interpreter
// actually charges for each opcode, taken branches included.
#include <set>

#include "cpu_harness.h"

namespace {

using namespace gbtest;

// The cost table as the console's timing sheet for this machine gives it.
constexpr uint8_t kPrintedCycles[16][16] = {
    {4, 12, 8, 8, 4, 4, 8, 4, 4, 12, 8, 8, 4, 4, 8, 4},
    {8, 12, 8, 8, 4, 4, 8, 4, 8, 12, 8, 8, 4, 4, 8, 4},
    {8, 12, 8, 8, 4, 4, 8, 4, 8, 12, 8, 8, 4, 4, 8, 4},
    {8, 12, 8, 8, 12, 12, 12, 4, 8, 12, 8, 8, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {8, 8, 8, 8, 8, 8, 4, 8, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {16, 12, 12, 16, 12, 16, 8, 16, 16, 16, 12, 0, 12, 12, 8, 16},
    {16, 10, 12, 16, 12, 16, 8, 16, 16, 16, 12, 16, 12, 12, 8, 16},
    {12, 12, 8, 12, 12, 16, 8, 16, 16, 4, 16, 12, 12, 12, 8, 16},
    {12, 12, 8, 4, 12, 16, 8, 16, 12, 8, 16, 4, 12, 12, 8, 16},
};

TEST(GbCycleTable, MatchesThePrintedTableEntryByEntry) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(GbCycleTable[op], kPrintedCycles[op >> 4][op & 15]) << "opcode " << std::hex << op;
  }
}

TEST(GbCycleTable, CbSecondBytesCostEightOrSixteenWithHl) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(GbCbCycles(static_cast<uint8_t>(op)), (op & 7) == 6 ? 16 : 8) << std::hex << op;
  }
}

// Instruction length in bytes, from the opcode map.
int Length(int op) {
  static const std::set<int> two = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x18, 0x20,
                                    0x28, 0x30, 0x38, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6,
                                    0xFE, 0xE0, 0xF0, 0xE8, 0xF8, 0xCB};
  static const std::set<int> three = {0x01, 0x11, 0x21, 0x31, 0x08, 0xC2, 0xC3, 0xC4, 0xCA, 0xCC,
                                      0xCD, 0xD2, 0xD4, 0xDA, 0xDC, 0xEA, 0xFA};
  if (two.count(op)) return 2;
  if (three.count(op)) return 3;
  return 1;
}

struct Landing {
  uint16_t pc;    // where the instruction leaves pc
  int extra;      // cycles on top of the table for a taken branch
};

// With F = 0 (NZ and NC hold), zero operands, stack bytes 0 and HL = 0x014D.
Landing LandingOf(int op) {
  const uint16_t next = static_cast<uint16_t>(0x100 + Length(op));
  switch (op) {
    case 0x20: case 0x30: return {next, 4};       // JR NZ / NC taken, e = 0
    case 0x28: case 0x38: return {next, 0};
    case 0x18: return {next, 0};
    case 0xC2: case 0xD2: return {0x0000, 4};     // JP NZ / NC taken
    case 0xCA: case 0xDA: return {next, 0};
    case 0xC3: return {0x0000, 0};
    case 0xC4: case 0xD4: return {0x0000, 12};    // CALL NZ / NC taken
    case 0xCC: case 0xDC: return {next, 0};
    case 0xCD: return {0x0000, 0};
    case 0xC0: case 0xD0: return {0x0000, 4};     // RET NZ / NC taken
    case 0xC8: case 0xD8: return {next, 0};
    case 0xC9: case 0xD9: return {0x0000, 0};
    case 0xE9: return {0x014D, 0};
    default:
      if ((op & 0xC7) == 0xC7) return {static_cast<uint16_t>(op & 0x38), 0};  // RST
      return {next, 0};
  }
}

// NOPs that run after the instruction when the slice has `budget` cycles.
int NopsAfter(int budget, int cost) {
  const int left = budget - cost;
  return left > 0 ? (left + 3) / 4 : 0;
}

// Runs opcode `op` (operand bytes 0) at 0x0100 in a slice of `budget` and
// returns the pc reached; everything around is NOPs. The machine is booted
// on an all-zero cartridge by the fixture.
uint16_t RunOpcode(int op, int second, int budget) {
  ResetMachine();
  std::memset(gb.memoryImage + 0xFF80, 0, 0x80);  // stack bytes and IE
  gb.memoryImage[0x100] = static_cast<uint8_t>(op);
  gb.memoryImage[0x101] = static_cast<uint8_t>(second);
  gb.cpu.f = 0;
  GbCpuRun(budget);
  return gb.cpu.pc;
}

class ChargedCycles : public Machine {
 protected:
  void SetUp() override { ASSERT_TRUE(Boot(Cart(0x8000))); }
};

// Two budgets 2 cycles apart tell every pair of costs apart (all are even).
TEST_F(ChargedCycles, EveryOpcodeChargesTheTablePlusTheTakenBranch) {
  for (int op = 0; op < 256; ++op) {
    if (op == 0x76 || op == 0x10 || op == 0xCB) continue;  // HALT and STOP end the slice
    const Landing landing = LandingOf(op);
    const int cost = kPrintedCycles[op >> 4][op & 15] + landing.extra;
    for (int budget : {101, 103}) {
      const uint16_t pc = RunOpcode(op, 0, budget);
      EXPECT_EQ(pc, landing.pc + NopsAfter(budget, cost))
          << "opcode " << std::hex << op << std::dec << " budget " << budget;
    }
  }
}

TEST_F(ChargedCycles, EveryCbInstructionChargesItsSecondByte) {
  for (int second = 0; second < 256; ++second) {
    const int cost = (second & 7) == 6 ? 16 : 8;
    for (int budget : {101, 103}) {
      const uint16_t pc = RunOpcode(0xCB, second, budget);
      EXPECT_EQ(pc, 0x102 + NopsAfter(budget, cost)) << "CB " << std::hex << second;
    }
  }
}

TEST_F(ChargedCycles, HaltChargesFourAndEndsTheSlice) {
  ResetMachine();
  gb.memoryImage[0x100] = 0x76;
  GbCpuRun(456);
  EXPECT_EQ(gb.cpu.pc, 0x0100);
  EXPECT_EQ(gb.cpu.halted, 1);
}

}  // namespace
