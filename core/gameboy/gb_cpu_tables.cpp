// Constant tables of the processor: opcode costs and the flag look-ups.
#include "core/gameboy/gb_cpu.h"

#include <array>
#include <cstddef>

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
