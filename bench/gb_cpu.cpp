// Speed of the Game Boy processor core: a mixed LR35902 program (loads,
// 8-bit ALU, work RAM reads and writes, CB shifts and bit tests, calls,
// pushes and pops, ROM bank reads and register reads through the high page)
// run in the frame loop's slice pattern of 80, 169 and 207 cycles per line.
// Reports emulated megahertz (processor cycles per second / 10^6).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/fixed_iterations.h"
#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"

namespace {

// The program at 0x0150, with the entry point jumping to it.
std::vector<uint8_t> MixedProgramCartridge() {
  std::vector<uint8_t> rom(0x10000, 0);
  rom[0x147] = 0x01;  // MBC1
  rom[0x148] = 0x01;  // 64 KB
  const uint8_t entry[] = {0xC3, 0x50, 0x01};  // JP 0150
  std::memcpy(&rom[0x100], entry, sizeof entry);
  const uint8_t program[] = {
      // 0150 start:
      0x31, 0xF0, 0xDF,        // LD SP,DFF0
      0x3E, 0x02,              // LD A,2
      0xEA, 0x00, 0x20,        // LD (2000),A       select ROM bank 2
      // 0158 outer:
      0x21, 0x00, 0xC0,        // LD HL,C000
      0x01, 0x40, 0x01,        // LD BC,0140
      // 015E loop:
      0x7E,                    // LD A,(HL)
      0x80,                    // ADD A,B
      0x22,                    // LD (HL+),A
      0xA9,                    // XOR C
      0x57,                    // LD D,A
      0xCB, 0x32,              // SWAP D
      0xCB, 0x13,              // RL E
      0xC5,                    // PUSH BC
      0xCD, 0x80, 0x01,        // CALL 0180
      0xC1,                    // POP BC
      0xF0, 0x44,              // LDH A,(LY)
      0x83,                    // ADD A,E
      0x5F,                    // LD E,A
      0x0D,                    // DEC C
      0x20, 0xEB,              // JR NZ,loop (015E)
      0xFA, 0x23, 0x41,        // LD A,(4123)       bank read
      0x04,                    // INC B
      0xC3, 0x58, 0x01,        // JP outer
  };
  std::memcpy(&rom[0x150], program, sizeof program);
  const uint8_t sub[] = {
      // 0180 sub:
      0x7B,                    // LD A,E
      0xE6, 0x0F,              // AND 0F
      0xB2,                    // OR D
      0x5F,                    // LD E,A
      0xCB, 0x5F,              // BIT 3,A
      0x28, 0x01,              // JR Z,+1
      0x3C,                    // INC A
      0x2B,                    // DEC HL
      0x23,                    // INC HL
      0xC9,                    // RET
  };
  std::memcpy(&rom[0x180], sub, sizeof sub);
  return rom;
}

bool PowerOn(const std::vector<uint8_t>& rom) {
  if (!GbMachineLoad(rom.data(), rom.size())) return false;
  gb.lcd = GbLcdRegs{};
  HighPageWrite(0xFF07, 0x05);  // the timer runs: its catch-up is part of every slice
  return true;
}

void BM_GbCpuMixedProgram(benchmark::State& state) {
  if (!PowerOn(MixedProgramCartridge())) {
    state.SkipWithError("no memory for the machine");
    return;
  }
  constexpr int kLines = 154;
  int64_t cycles = 0;
  for (auto _ : state) {
    for (int line = 0; line < kLines; ++line) {
      gb.lcd.ly = static_cast<uint8_t>(line);
      GbCpuRun(80);
      GbCpuRun(169);
      GbCpuRun(207);
    }
    cycles += kLines * 456;
  }
  benchmark::DoNotOptimize(gb.cpu.a);
  state.counters["emulated_MHz"] =
      benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
  GbMachineClear();
}
BENCHMARK(BM_GbCpuMixedProgram)->Unit(benchmark::kMicrosecond)->Apply(FixedIterationsFromEnvironment);

}  // namespace

BENCHMARK_MAIN();
