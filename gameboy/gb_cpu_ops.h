// Inside the interpreter: the registers held in locals during a slice, the
// operand selector r (B, C, D, E, H, L, (HL), A), the eight ALU operations
// and the CB group. Only gb_cpu.cpp includes this; everything is inline so the
// registers stay in machine registers.
#pragma once

#include <cstdint>

#include "gameboy/gb_cpu.h"
#include "gameboy/gb_memory.h"

namespace gbcpu {

struct Regs {
  uint8_t a, f, b, c, d, e, h, l;
  uint16_t sp, pc;
};

constexpr uint8_t kFlagZ = 0x80;
constexpr uint8_t kFlagN = 0x40;
constexpr uint8_t kFlagH = 0x20;
constexpr uint8_t kFlagC = 0x10;

inline uint16_t Hl(const Regs& r) { return static_cast<uint16_t>(r.h << 8 | r.l); }
inline void SetHl(Regs& r, uint16_t v) {
  r.h = static_cast<uint8_t>(v >> 8);
  r.l = static_cast<uint8_t>(v);
}

// Operand r by its three-bit code; 6 is the byte at HL through the map.
inline uint8_t ReadR(Regs& r, int code) {
  switch (code) {
    case 0: return r.b;
    case 1: return r.c;
    case 2: return r.d;
    case 3: return r.e;
    case 4: return r.h;
    case 5: return r.l;
    case 6: return GbReadByte(Hl(r));
    default: return r.a;
  }
}

inline void WriteR(Regs& r, int code, uint8_t v) {
  switch (code) {
    case 0: r.b = v; break;
    case 1: r.c = v; break;
    case 2: r.d = v; break;
    case 3: r.e = v; break;
    case 4: r.h = v; break;
    case 5: r.l = v; break;
    case 6: GbWriteByte(Hl(r), v); break;
    default: r.a = v; break;
  }
}

// The eight ALU operations in opcode order (bits 3-5 of 0x80-0xBF).
inline void Alu(Regs& r, int op, uint8_t v) {
  const unsigned a = r.a;
  switch (op) {
    case 0:
    case 1: {  // ADD, ADC
      const unsigned res = a + v + (op == 1 && (r.f & kFlagC) ? 1 : 0);
      r.f = static_cast<uint8_t>(GbZcFlagTable[res] | ((a ^ v ^ res) & 0x10) << 1 | (r.f & 0x0F));
      r.a = static_cast<uint8_t>(res);
      break;
    }
    case 2:
    case 3:
    case 7: {  // SUB, SBC, CP
      const unsigned res = (a - v - (op == 3 && (r.f & kFlagC) ? 1 : 0)) & 0xFFFF;
      r.f = static_cast<uint8_t>(GbZcFlagTable[res & 0x1FF] | (((a ^ v ^ res) & 0x10) | 0x20) << 1 |
                                 (r.f & 0x0F));
      if (op != 7) r.a = static_cast<uint8_t>(res);
      break;
    }
    case 4:  // AND
      r.a = static_cast<uint8_t>(a & v);
      r.f = static_cast<uint8_t>(GbZcFlagTable[r.a] | kFlagH);
      break;
    case 5:  // XOR
      r.a = static_cast<uint8_t>(a ^ v);
      r.f = GbZcFlagTable[r.a];
      break;
    default:  // OR
      r.a = static_cast<uint8_t>(a | v);
      r.f = GbZcFlagTable[r.a];
      break;
  }
}

inline void Daa(Regs& r) {
  unsigned t = r.a;
  const unsigned lo = r.a & 0x0F;
  bool carry = false;
  if (r.f & kFlagN) {
    if (lo > 9 || (r.f & kFlagH)) t = (t - 6) & 0xFFFF;
    if (t > 0x9F || (r.f & kFlagC)) {
      t = (t - 0x60) & 0xFFFF;
      carry = true;
    }
  } else {
    if (lo > 9 || (r.f & kFlagH)) t = t + 6;
    if (t > 0x9F || (r.f & kFlagC)) {
      t = t + 0x60;
      carry = true;
    }
  }
  r.a = static_cast<uint8_t>(t);
  r.f = static_cast<uint8_t>((r.f & 0x4F) | (carry ? kFlagC : 0) | (r.a == 0 ? kFlagZ : 0));
}

// Z from the result, N = H = 0, C as given; bits 0-3 kept.
inline uint8_t ShiftFlags(uint8_t f, uint8_t result, bool carry) {
  return static_cast<uint8_t>((f & 0x0F) | (result == 0 ? kFlagZ : 0) | (carry ? kFlagC : 0));
}

// One CB-prefixed instruction; returns its cost.
inline int ExecuteCb(Regs& r, uint8_t op) {
  const int code = op & 7;
  const int bit = (op >> 3) & 7;
  uint8_t v = ReadR(r, code);
  switch (op >> 6) {
    case 0: {
      uint8_t res;
      bool carry;
      switch (bit) {
        case 0: carry = v & 0x80; res = static_cast<uint8_t>(v << 1 | v >> 7); break;          // RLC
        case 1: carry = v & 1; res = static_cast<uint8_t>(v >> 1 | v << 7); break;             // RRC
        case 2: carry = v & 0x80; res = static_cast<uint8_t>(v << 1 | ((r.f & kFlagC) ? 1 : 0)); break;  // RL
        case 3: carry = v & 1; res = static_cast<uint8_t>(v >> 1 | ((r.f & kFlagC) ? 0x80 : 0)); break;  // RR
        case 4: carry = v & 0x80; res = static_cast<uint8_t>(v << 1); break;                   // SLA
        case 5: carry = v & 1; res = static_cast<uint8_t>((v >> 1) | (v & 0x80)); break;       // SRA
        case 6: carry = false; res = SwapTable[v]; break;                                      // SWAP
        default: carry = v & 1; res = static_cast<uint8_t>(v >> 1); break;                     // SRL
      }
      r.f = ShiftFlags(r.f, res, carry);
      WriteR(r, code, res);
      break;
    }
    case 1:  // BIT: Z when the bit is 0, N = 0, H = 1, C kept
      r.f = static_cast<uint8_t>((r.f & 0x1F) | kFlagH | ((v >> bit) & 1 ? 0 : kFlagZ));
      break;
    case 2:  // RES
      WriteR(r, code, static_cast<uint8_t>(v & ~(1u << bit)));
      break;
    default:  // SET
      WriteR(r, code, static_cast<uint8_t>(v | 1u << bit));
      break;
  }
  return GbCbCycles(op);
}

}  // namespace gbcpu
