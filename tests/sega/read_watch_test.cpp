// Watched reads on the Z80: the debugger's run loop tells the hook of the
// first watched byte an instruction reads as data, for every group of
// opcodes, and of none for instructions that only write or read nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/machine_face.h"
#include "core/sega/read_watch.h"
#include "core/sega/sega_debug.h"
#include "tests/sega/z80_harness.h"

namespace {

std::vector<uint16_t> reads;
std::vector<uint16_t> readers;  // the instruction each read was told of, by a quiet hook
uint16_t readBy = 0xFFFF;

bool NothingChanged(uint16_t) { return false; }
void Heard(uint16_t address, bool write) {
  if (!write) reads.push_back(address), readers.push_back(readBy);
}
const DebugHook kHook = {NothingChanged, Heard, nullptr};
// A debugger with nothing to look at but the watches: the loop calls it
// at no instruction.
bool noStops[0x10000] = {};
bool lookAtEvery = false;
const DebugHook kQuietHook = {NothingChanged, Heard, nullptr, nullptr, noStops, &lookAtEvery, &readBy};

class ReadWatchTest : public Z80Harness {
 protected:
  void SetUp() override {
    Z80Harness::SetUp();
    kinds.assign(0x10000, 0);
    reads.clear();
    SegaSetDebugHook(&kHook);
  }
  void TearDown() override {
    SegaSetWatches(nullptr);
    SegaSetDebugHook(nullptr);
    Z80Harness::TearDown();
  }
  // The registers every case starts from: each pair points somewhere of its own.
  static void SetRegisters() {
    Z80State& z = sega.z80;
    z.BC = 0xC200, z.DE = 0xC300, z.HL = 0xC100, z.IX = 0xC400, z.IY = 0xC500, z.SP = 0xC600, z.F = 0;
  }
  void Watch(uint16_t first, uint16_t last) {
    for (uint32_t a = first; a <= last; ++a) kinds[a] = kWatchRead;
    SegaSetWatches(kinds.data());
    UseFlatMemory(memory.data());  // the watches may have built the console's map
  }
  std::vector<uint8_t> kinds;
};

struct ReadCase {
  const char* name;
  std::vector<uint8_t> code;
  int expected;  // the first byte read, -1: none
};

// Every case under both hooks: the one called before every instruction,
// and the quiet one the loop calls at none (told which instruction read).
TEST_F(ReadWatchTest, EachInstructionReportsTheFirstByteItReads) {
  const ReadCase cases[] = {
      {"NOP", {0x00}, -1},
      {"LD A,(BC)", {0x0A}, 0xC200},
      {"LD A,(DE)", {0x1A}, 0xC300},
      {"LD A,(nn)", {0x3A, 0x34, 0xD2}, 0xD234},
      {"LD HL,(nn)", {0x2A, 0x34, 0xD2}, 0xD234},
      {"LD B,(HL)", {0x46}, 0xC100},
      {"LD (HL),A", {0x77}, -1},
      {"LD (HL),n", {0x36, 0x05}, -1},
      {"LD (nn),A", {0x32, 0x00, 0xD0}, -1},
      {"INC (HL)", {0x34}, 0xC100},
      {"CP (HL)", {0xBE}, 0xC100},
      {"POP BC", {0xC1}, 0xC600},
      {"PUSH BC", {0xC5}, -1},
      {"EX (SP),HL", {0xE3}, 0xC600},
      {"RET", {0xC9}, 0xC600},
      {"RET NZ (taken)", {0xC0}, 0xC600},
      {"RET Z (not taken)", {0xC8}, -1},
      {"CALL nn", {0xCD, 0x03, 0x00}, -1},
      {"BIT 0,(HL)", {0xCB, 0x46}, 0xC100},
      {"RLC B", {0xCB, 0x00}, -1},
      {"LD A,(IX+5)", {0xDD, 0x7E, 0x05}, 0xC405},
      {"ADD A,(IY-2)", {0xFD, 0x86, 0xFE}, 0xC4FE},
      {"LD (IX+2),n", {0xDD, 0x36, 0x02, 0x09}, -1},
      {"BIT 0,(IX+3)", {0xDD, 0xCB, 0x03, 0x46}, 0xC403},
      {"POP IX", {0xDD, 0xE1}, 0xC600},
      {"LD IX,(nn)", {0xDD, 0x2A, 0x00, 0xD0}, 0xD000},
      {"DD before LD A,(BC)", {0xDD, 0x0A}, 0xC200},
      {"LD BC,(nn)", {0xED, 0x4B, 0x00, 0xD0}, 0xD000},
      {"RETI", {0xED, 0x4D}, 0xC600},
      {"RLD", {0xED, 0x6F}, 0xC100},
      {"NEG", {0xED, 0x44}, -1},
      {"LDI", {0xED, 0xA0}, 0xC100},
      {"CPD", {0xED, 0xA9}, 0xC100},
      {"OUTI", {0xED, 0xA3}, 0xC100},
      {"INI", {0xED, 0xA2}, -1},
  };
  for (const DebugHook* hook : {&kHook, &kQuietHook}) {
    for (const ReadCase& c : cases) {
      ResetMachine();
      SegaSetDebugHook(hook);
      reads.clear();
      readers.clear();
      Watch(0x0000, 0xFFFF);
      SetRegisters();
      // The code's own bytes (watched too) are read as code only; the probe
      // after it reads nothing.
      std::vector<uint8_t> code = c.code;
      for (size_t i = 0; i < code.size(); ++i) memory[i] = code[i];
      Probe(static_cast<uint16_t>(code.size()));
      memory[0xC600] = static_cast<uint8_t>(code.size());  // a return comes back to the probe
      sega.z80.PC = 0;
      RunToProbe();
      if (c.expected < 0) {
        EXPECT_TRUE(reads.empty()) << c.name << ": " << std::hex << reads.front();
      } else {
        ASSERT_EQ(reads.size(), 1u) << c.name;
        EXPECT_EQ(reads.front(), c.expected) << c.name;
        // A prefix before an opcode it does not change is an instruction of its own.
        const uint16_t reader = c.code[0] == 0xDD && c.code[1] == 0x0A ? 1 : 0;
        if (hook == &kQuietHook) {
          EXPECT_EQ(readers.front(), reader) << c.name;
        }
      }
    }
  }
}

// The run loop skips the look at reads for the opcodes its table says read
// no data: the look itself must find none for any of them, whatever their
// operands and the registers.
TEST_F(ReadWatchTest, OpcodesTheLoopPassesByReadNoData) {
  Watch(0x0000, 0xFFFF);
  for (unsigned op = 0; op < 256; ++op) {
    if (kOpcodeReads.mayRead[op]) continue;
    for (uint8_t operand : {0x00, 0x46, 0x7E, 0xFF}) {
      reads.clear();
      SetRegisters();
      sega.z80.F = operand;  // conditions either way
      Load(0, {static_cast<uint8_t>(op), operand, operand, operand});
      SegaLookAtReads(0);
      SegaFinishBlockReads();
      EXPECT_TRUE(reads.empty()) << std::hex << op << " " << int{operand};
    }
  }
}

// LDIR runs its repeats in one go: the watched third byte is heard once,
// after the run; CPIR that finds A before the watched byte reads no further.
TEST_F(ReadWatchTest, BlockRepeatsReportTheBytesTheyReallyRead) {
  Watch(0xC102, 0xC102);
  SetRegisters();
  sega.z80.BC = 4;
  Load(0, {0xED, 0xB0});  // LDIR
  Probe(2);
  RunToProbe();
  EXPECT_EQ(reads, std::vector<uint16_t>{0xC102});
  EXPECT_EQ(sega.z80.HL, 0xC104);

  ResetMachine();
  reads.clear();
  SetRegisters();
  sega.z80.BC = 8, sega.z80.A = 0x55;
  memory[0xC101] = 0x55;
  Load(0, {0xED, 0xB1});  // CPIR: found at C101
  Probe(2);
  RunToProbe();
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(sega.z80.HL, 0xC102);
}

// With only writes watched the loop looks at no reads.
TEST_F(ReadWatchTest, WriteWatchesHearNoReads) {
  kinds[0xC100] = kWatchWrite;
  SegaSetWatches(kinds.data());
  UseFlatMemory(memory.data());
  SetRegisters();
  Load(0, {0x7E, 0x46});  // LD A,(HL); LD B,(HL)
  Probe(2);
  RunToProbe();
  EXPECT_TRUE(reads.empty());
}

}  // namespace
