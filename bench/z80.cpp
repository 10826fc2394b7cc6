// Speed of the Z80 core: a mixed program (loads, ALU, branches, calls, block
// moves, IX / IY forms, CB ops) run from a cartridge image on the console's
// map in 228-cycle slices, 262 to a frame, as the frame loop runs it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/fixed_iterations.h"
#include "host/rom_loader.h"
#include "core/sega/memory.h"
#include "core/sega/z80.h"

namespace {

constexpr int kLineCycles = 228;
constexpr int kFrameLines = 262;

struct Assembler {
  std::vector<uint8_t> code;
  uint16_t Here() const { return static_cast<uint16_t>(code.size()); }
  void Bytes(std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); }
  void Word(uint16_t w) { Bytes({static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}); }
  // A relative branch from the byte after the displacement to `target`.
  void Relative(uint8_t op, uint16_t target) {
    Bytes({op, static_cast<uint8_t>(target - (Here() + 2))});
  }
};

std::vector<uint8_t> MixedProgram() {
  Assembler a;
  a.Bytes({0xF3});                  // DI
  a.Bytes({0x31}); a.Word(0xDFF0);  // LD SP,0xDFF0
  a.Bytes({0xED, 0x56});            // IM 1
  uint16_t loop = a.Here();
  a.Bytes({0x21}); a.Word(0xC000);  // LD HL,0xC000
  a.Bytes({0x11}); a.Word(0xC100);  // LD DE,0xC100
  a.Bytes({0x01}); a.Word(32);      // LD BC,32
  a.Bytes({0xED, 0xB0});            // LDIR
  a.Bytes({0xDD, 0x21}); a.Word(0xC200);  // LD IX,0xC200
  a.Bytes({0xFD, 0x21}); a.Word(0xC300);  // LD IY,0xC300
  a.Bytes({0x06, 16});              // LD B,16
  uint16_t inner = a.Here();
  a.Bytes({0xDD, 0x7E, 0x00});      // LD A,(IX+0)
  a.Bytes({0xFD, 0x86, 0x01});      // ADD A,(IY+1)
  a.Bytes({0xDD, 0x77, 0x02});      // LD (IX+2),A
  a.Bytes({0xDD, 0x23});            // INC IX
  a.Bytes({0xA9});                  // XOR C
  a.Bytes({0xE6, 0x3F});            // AND 0x3F
  a.Bytes({0xB0});                  // OR B
  a.Bytes({0x4F});                  // LD C,A
  a.Bytes({0xFE, 0x20});            // CP 0x20
  a.Bytes({0x30, 0x01});            // JR NC,+1
  a.Bytes({0x1C});                  // INC E
  a.Bytes({0xC5});                  // PUSH BC
  uint16_t call = a.Here();
  a.Bytes({0xCD, 0x00, 0x00});      // CALL sub (patched)
  a.Bytes({0xC1});                  // POP BC
  a.Relative(0x10, inner);          // DJNZ inner
  a.Bytes({0x3A}); a.Word(0xC010);  // LD A,(0xC010)
  a.Bytes({0x3C});                  // INC A
  a.Bytes({0x32}); a.Word(0xC010);  // LD (0xC010),A
  a.Bytes({0xC3}); a.Word(loop);    // JP loop
  uint16_t sub = a.Here();
  a.Bytes({0x7C});                  // LD A,H
  a.Bytes({0x8D});                  // ADC A,L
  a.Bytes({0x07});                  // RLCA
  a.Bytes({0x9A});                  // SBC A,D
  a.Bytes({0xCB, 0x3F});            // SRL A
  a.Bytes({0xCB, 0x5F});            // BIT 3,A
  a.Bytes({0xFD, 0xCB, 0x00, 0xC6});  // SET 0,(IY+0)
  a.Bytes({0xED, 0x52});            // SBC HL,DE
  a.Bytes({0x19});                  // ADD HL,DE
  a.Bytes({0xC9});                  // RET
  a.code[call + 1] = static_cast<uint8_t>(sub);
  a.code[call + 2] = static_cast<uint8_t>(sub >> 8);
  return a.code;
}

void BM_Z80MixedProgram(benchmark::State& state) {
  std::vector<uint8_t> image(4 * 16384, 0xFF);
  std::vector<uint8_t> program = MixedProgram();
  std::copy(program.begin(), program.end(), image.begin());
  sega.RomImage = image.data();
  sega.romSize = static_cast<int32_t>(image.size());
  sega.romBankCount = sega.romSize / 16384;
  sega.romBankMask = sega.romBankCount - 1;
  SmsMapReset();
  Z80Reset();
  sega.InterruptRequest = 0;

  int64_t frames = 0;
  for (auto _ : state) {
    for (int line = 0; line < kFrameLines; line++) Z80Run(kLineCycles);
    frames++;
  }
  benchmark::DoNotOptimize(sega.z80.A);
  // Each slice's overshoot is dropped, so a frame is 59736 cycles of budget.
  state.counters["emulated_MHz"] = benchmark::Counter(
      static_cast<double>(frames) * kLineCycles * kFrameLines / 1e6, benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  sega.RomImage = nullptr;  // the benchmark's own
  SegaMachineFree();
}
BENCHMARK(BM_Z80MixedProgram)->Apply(FixedIterationsFromEnvironment);

}  // namespace

BENCHMARK_MAIN();
