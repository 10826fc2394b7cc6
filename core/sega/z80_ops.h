// Inside the Z80 core: the flag and cycle tables, the arithmetic and logic
// operations with their flag rules, and the prefixed-group handlers the run
// loop dispatches to. Only the core's own files include this.
#pragma once

#include <array>
#include <cstdint>

#include "core/sega/memory.h"
#include "core/sega/z80.h"

using Z80Table = std::array<uint8_t, 256>;

constexpr Z80Table BuildSzFlags() {
  Z80Table t{};
  for (int v = 0; v < 256; v++) t[v] = static_cast<uint8_t>((v & 0x80) | (v == 0 ? kFlagZ : 0));
  return t;
}

constexpr Z80Table BuildSzpFlags() {
  Z80Table t = BuildSzFlags();
  for (int v = 0; v < 256; v++) {
    int ones = 0;
    for (int bit = 0; bit < 8; bit++) ones += (v >> bit) & 1;
    if ((ones & 1) == 0) t[v] |= kFlagPV;
  }
  return t;
}

constexpr Z80Table BuildIncFlags() {
  Z80Table t = BuildSzFlags();
  for (int r = 0; r < 256; r++) {
    if ((r & 0x0F) == 0) t[r] |= kFlagH;
    if (r == 0x80) t[r] |= kFlagPV;
  }
  return t;
}

constexpr Z80Table BuildDecFlags() {
  Z80Table t = BuildSzFlags();
  for (int r = 0; r < 256; r++) {
    t[r] |= kFlagN;
    if ((r & 0x0F) == 0x0F) t[r] |= kFlagH;
    if (r == 0x7F) t[r] |= kFlagPV;
  }
  return t;
}

// None of these sets bit 3 or bit 5.
inline constexpr Z80Table SzFlagTable = BuildSzFlags();
inline constexpr Z80Table SzpFlagTable = BuildSzpFlags();
inline constexpr Z80Table IncFlagTable = BuildIncFlags();
inline constexpr Z80Table DecFlagTable = BuildDecFlags();

// Cycles charged before an unprefixed opcode runs (conditional forms at their
// not-taken cost, prefixes 0).
extern const Z80Table BaseCycleTable;
// Cycles charged for the byte after DD / FD (0 for CB, whose group charges
// its own, and for the opcodes that are not index forms).
extern const Z80Table IndexCycleTable;
// Cycles charged for the fourth byte of DD CB d op / FD CB d op.
extern const Z80Table IndexBitCycleTable;

// Where a prefixed group leaves the run loop: its budget and PC, and an opcode
// to execute at once (an interrupt taken right after RETN) or 0.
// R counts opcode fetches in its low seven bits; bit 7 stays as LD R,A
// wrote it.
[[gnu::always_inline]] inline void Z80FoldFetches(uint32_t fetches) {
  sega.z80.R = static_cast<uint8_t>((sega.z80.R & 0x80) | ((sega.z80.R + fetches) & 0x7F));
}

struct Z80Resume {
  int32_t budget;
  uint16_t pc;
  uint8_t inject;
  // Opcode fetches after the prefix byte's own: 1, or 0 when the prefix
  // stood alone and its next byte runs as an opcode of its own.
  uint8_t fetched = 1;
};

// The group handlers (sega/z80_cb.h, z80_ed.h, z80_index.h, built into the
// run loop) take p pointing at the prefix byte (the operand bytes follow it),
// pc past the prefix and a budget charged nothing for the group yet.

// A 16-bit operand, low byte first.
[[gnu::always_inline]] inline uint16_t Z80Operand16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// EX (SP),HL / IX / IY.
[[gnu::always_inline]] inline void Z80ExchangeStackTop(uint16_t& pair) {
  uint16_t top = SmsReadWord(sega.z80.SP);
  SmsWriteWord(sega.z80.SP, pair);
  pair = top;
}

// Bits 3 and 5 of F, kept by the operations that keep them.
constexpr uint8_t kFlags35 = kFlag5 | kFlag3;

// The flags of the 8-bit additions and subtractions, bits 3 and 5 clear, for
// every carry, A and operand (index carry, A x 256 + v), made once from the
// rules of Z80AddFlagsByRule / Z80SubFlagsByRule.
extern uint8_t AddFlagTable[2][65536];
extern uint8_t SubFlagTable[2][65536];

// A + v + carry: S, Z of the result, H from bit 4 of A ^ v ^ r, P/V the
// overflow, C the carry out, N clear.
constexpr uint8_t Z80AddFlagsByRule(unsigned a, unsigned v, unsigned carry) {
  const unsigned r = a + v + carry;
  return static_cast<uint8_t>(SzFlagTable[r & 0xFF] | ((a ^ v ^ r) & kFlagH) |
                              (((a ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
}

// A - v - borrow: as above with the borrow for C, and N set.
constexpr uint8_t Z80SubFlagsByRule(unsigned a, unsigned v, unsigned borrow) {
  const unsigned r = (a - v - borrow) & 0xFF;
  return static_cast<uint8_t>(SzFlagTable[r] | ((a ^ v ^ r) & kFlagH) |
                              (((a ^ v) & (a ^ r) & 0x80) >> 5) | kFlagN |
                              (a < v + borrow ? kFlagC : 0));
}

[[gnu::always_inline]] inline void Z80Add(uint8_t v) {
  const unsigned a = sega.z80.A;
  sega.z80.F = static_cast<uint8_t>(AddFlagTable[0][(a << 8) | v] | (sega.z80.F & kFlags35));
  sega.z80.A = static_cast<uint8_t>(a + v);
}

[[gnu::always_inline]] inline void Z80Adc(uint8_t v) {
  const unsigned a = sega.z80.A, carry = sega.z80.F & kFlagC;
  sega.z80.F = static_cast<uint8_t>(AddFlagTable[carry][(a << 8) | v] | (sega.z80.F & kFlags35));
  sega.z80.A = static_cast<uint8_t>(a + v + carry);
}

// A - v - borrow with the SUB flags; A is left alone.
[[gnu::always_inline]] inline uint8_t Z80SubFlags(uint8_t v, unsigned borrow) {
  const unsigned a = sega.z80.A;
  sega.z80.F = static_cast<uint8_t>(SubFlagTable[borrow][(a << 8) | v] | (sega.z80.F & kFlags35));
  return static_cast<uint8_t>(a - v - borrow);
}

[[gnu::always_inline]] inline void Z80Sub(uint8_t v) { sega.z80.A = Z80SubFlags(v, 0); }
[[gnu::always_inline]] inline void Z80Sbc(uint8_t v) { sega.z80.A = Z80SubFlags(v, sega.z80.F & kFlagC); }
[[gnu::always_inline]] inline void Z80Cp(uint8_t v) { Z80SubFlags(v, 0); }

[[gnu::always_inline]] inline void Z80And(uint8_t v) {
  sega.z80.A &= v;
  sega.z80.F = SzpFlagTable[sega.z80.A] | kFlagH;
}

[[gnu::always_inline]] inline void Z80Xor(uint8_t v) {
  sega.z80.A ^= v;
  sega.z80.F = SzpFlagTable[sega.z80.A];
}

[[gnu::always_inline]] inline void Z80Or(uint8_t v) {
  sega.z80.A |= v;
  sega.z80.F = SzpFlagTable[sega.z80.A];
}

[[gnu::always_inline]] inline uint8_t Z80Inc(uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v + 1);
  sega.z80.F = IncFlagTable[r] | (sega.z80.F & kFlagC);
  return r;
}

[[gnu::always_inline]] inline uint8_t Z80Dec(uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v - 1);
  sega.z80.F = DecFlagTable[r] | (sega.z80.F & kFlagC);
  return r;
}

// ADD HL / IX / IY, rr.
[[gnu::always_inline]] inline uint16_t Z80Add16(uint16_t x, uint16_t y) {
  unsigned r = unsigned(x) + y;
  sega.z80.F = static_cast<uint8_t>((sega.z80.F & (kFlagS | kFlagZ | kFlagPV)) |
                               (((x ^ y ^ r) >> 8) & kFlagH) | (r >> 16));
  return static_cast<uint16_t>(r);
}

[[gnu::always_inline]] inline void Z80AdcHl(uint16_t y) {
  unsigned x = sega.z80.HL, sum = x + y + (sega.z80.F & kFlagC), r = sum & 0xFFFF;
  sega.z80.F = static_cast<uint8_t>(((r >> 8) & kFlagS) | (r == 0 ? kFlagZ : 0) |
                               (((x ^ y ^ r) >> 8) & kFlagH) |
                               (((x ^ r) & (y ^ r) & 0x8000) >> 13) | (sum >> 16) |
                               (sega.z80.F & kFlags35));
  sega.z80.HL = static_cast<uint16_t>(r);
}

[[gnu::always_inline]] inline void Z80SbcHl(uint16_t y) {
  unsigned x = sega.z80.HL, borrow = sega.z80.F & kFlagC, r = (x - y - borrow) & 0xFFFF;
  sega.z80.F = static_cast<uint8_t>(((r >> 8) & kFlagS) | (r == 0 ? kFlagZ : 0) |
                               (((x ^ y ^ r) >> 8) & kFlagH) |
                               (((x ^ y) & (x ^ r) & 0x8000) >> 13) | kFlagN |
                               (x < y + borrow ? kFlagC : 0) | (sega.z80.F & kFlags35));
  sega.z80.HL = static_cast<uint16_t>(r);
}

// Rotates and shifts of the CB groups: S, Z, P/V of the result, C the bit
// shifted out, H = N = 0, bits 3 and 5 kept.
[[gnu::always_inline]] inline uint8_t Z80ShiftFlags(unsigned r, unsigned carry) {
  sega.z80.F = static_cast<uint8_t>(SzpFlagTable[r & 0xFF] | carry | (sega.z80.F & kFlags35));
  return static_cast<uint8_t>(r);
}
[[gnu::always_inline]] inline uint8_t Z80Rlc(uint8_t v) { return Z80ShiftFlags((v << 1) | (v >> 7), v >> 7); }
[[gnu::always_inline]] inline uint8_t Z80Rrc(uint8_t v) { return Z80ShiftFlags((v >> 1) | (v << 7), v & 1); }
[[gnu::always_inline]] inline uint8_t Z80Rl(uint8_t v) { return Z80ShiftFlags((v << 1) | (sega.z80.F & kFlagC), v >> 7); }
[[gnu::always_inline]] inline uint8_t Z80Rr(uint8_t v) { return Z80ShiftFlags((v >> 1) | ((sega.z80.F & kFlagC) << 7), v & 1); }
[[gnu::always_inline]] inline uint8_t Z80Sla(uint8_t v) { return Z80ShiftFlags(v << 1, v >> 7); }
// SLL: shifts left like SLA but brings a 1 into bit 0.
[[gnu::always_inline]] inline uint8_t Z80Sll(uint8_t v) { return Z80ShiftFlags((v << 1) | 1, v >> 7); }
[[gnu::always_inline]] inline uint8_t Z80Sra(uint8_t v) { return Z80ShiftFlags((v >> 1) | (v & 0x80), v & 1); }
[[gnu::always_inline]] inline uint8_t Z80Srl(uint8_t v) { return Z80ShiftFlags(v >> 1, v & 1); }

[[gnu::always_inline]] inline uint8_t Z80Res(int bit, uint8_t v) { return static_cast<uint8_t>(v & ~(1 << bit)); }
[[gnu::always_inline]] inline uint8_t Z80Set(int bit, uint8_t v) { return static_cast<uint8_t>(v | (1 << bit)); }

// BIT b: C kept, H set, Z and P/V for a clear bit, S for a set bit 7.
[[gnu::always_inline]] inline void Z80Bit(int bit, uint8_t v) {
  uint8_t f = (sega.z80.F & kFlagC) | kFlagH;
  if (v & (1 << bit))
    f |= (bit == 7) ? kFlagS : 0;
  else
    f |= kFlagZ | kFlagPV;
  sega.z80.F = f;
}

// The flags of IN r,(C) and the block inputs.
[[gnu::always_inline]] inline uint8_t Z80InFlags(uint8_t v) {
  sega.z80.F = SzpFlagTable[v] | (sega.z80.F & kFlagC);
  return v;
}
