// Constant tables of the processor: opcode costs and the flag look-ups.
#include "gameboy/gb_cpu.h"

#include <array>
#include <cstddef>

// Charged exactly as listed, including the entries that differ from the
// processor's documented timings (LD (nn),SP 4, ADD HL,rr 12, STOP 8, JR e 8,
// CALL nn 12, POP DE 10, RET cc 16 when not taken).
const uint8_t GbCycleTable[256] = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    4,  12, 8,  8,  4,  4,  8,  4,  4,  12, 8,  8,  4,  4,  8,  4,   // 0_
    8,  12, 8,  8,  4,  4,  8,  4,  8,  12, 8,  8,  4,  4,  8,  4,   // 1_
    8,  12, 8,  8,  4,  4,  8,  4,  8,  12, 8,  8,  4,  4,  8,  4,   // 2_
    8,  12, 8,  8,  12, 12, 12, 4,  8,  12, 8,  8,  4,  4,  8,  4,   // 3_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 4_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 5_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 6_
    8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4,   // 7_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 8_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 9_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // A_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // B_
    16, 12, 12, 16, 12, 16, 8,  16, 16, 16, 12, 0,  12, 12, 8,  16,  // C_
    16, 10, 12, 16, 12, 16, 8,  16, 16, 16, 12, 16, 12, 12, 8,  16,  // D_
    12, 12, 8,  12, 12, 16, 8,  16, 16, 4,  16, 12, 12, 12, 8,  16,  // E_
    12, 12, 8,  4,  12, 16, 8,  16, 12, 8,  16, 4,  12, 12, 8,  16,  // F_
};

namespace {

template <size_t N, typename Rule>
constexpr std::array<uint8_t, N> BuildTable(Rule rule) {
  std::array<uint8_t, N> table{};
  for (size_t i = 0; i < N; ++i) table[i] = rule(static_cast<unsigned>(i));
  return table;
}

}  // namespace

constexpr std::array<uint8_t, 256> GbIncFlagTable = BuildTable<256>([](unsigned r) -> uint8_t {
  if (r == 0) return 0xA0;
  return (r & 0x0F) == 0 ? 0x20 : 0;
});

constexpr std::array<uint8_t, 256> GbDecFlagTable = BuildTable<256>([](unsigned r) -> uint8_t {
  if (r == 0) return 0xC0;
  return (r & 0x0F) == 0x0F ? 0x60 : 0x40;
});

// Z for a zero low byte, C for a result past 0xFF (ninth bit).
constexpr std::array<uint8_t, 512> GbZcFlagTable = BuildTable<512>([](unsigned r) -> uint8_t {
  if (r == 0) return 0x80;
  if (r == 0x100) return 0x90;
  return r > 0x100 ? 0x10 : 0;
});

constexpr std::array<uint8_t, 256> SwapTable = BuildTable<256>([](unsigned v) -> uint8_t {
  return static_cast<uint8_t>(((v & 0x0F) << 4) | (v >> 4));
});
