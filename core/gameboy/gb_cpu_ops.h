// Inside the interpreter: the registers as the run loop holds them, the
// instruction fetch, the operand selector r (B, C, D, E, H, L, (HL), A), the
// eight ALU operations and the CB group. Only gb_cpu.cpp includes this;
// everything is inlined into the run loop so the registers stay in machine
// registers (a helper left out of line would take their address).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_memory.h"

namespace gbcpu {

// A, F, SP and PC, which nearly every instruction touches, are locals for
// the slice; B, C, D, E, H and L are worked on where gb.cpu keeps them: as
// locals they would sit in the stack frame all the same, and copying them in
// and out cost every slice more than it saved.
struct Regs {
  uint8_t a, f;
  uint8_t &b, &c, &d, &e, &h, &l;
  uint16_t sp, pc;
  int32_t budget;  // cycles left in the slice
  // Instruction bytes are read at fetchBase + pc. fetchBase is a page base
  // taken when pc was last loaded; it stays while pc runs on (or jumps by
  // JR) within the run of pages that share one host block, so a bank switch
  // reaches the fetches only at the next load of pc. Leaving that run, where
  // the next page lies elsewhere in host memory, takes the new page's base.
  //
  // Fetches only move forward from an address in the run (JR backwards
  // looks for itself), so one comparison with the run's end finds when it
  // is left. Address 0xFFFF is never inside a run: pc wraps to 0 only after
  // a fetch there, which has taken the base anew.
  const uint8_t* fetchBase;
  uint16_t fetchStart;  // first address of the cached run of pages
  uint16_t fetchEnd;    // first address past it; 0 where none is cached
};

// Runs of pages that one host block covers: 0-3 ROM bank 0 in the image,
// 4-7 the switched ROM bank, 8-9 a video RAM bank, 10-11 a cartridge RAM
// bank; the others stand alone. Page 15 (I/O registers, high RAM) is read
// byte by byte: it has no run.
inline constexpr uint16_t kRunStart[16] = {0x0000, 0x0000, 0x0000, 0x0000, 0x4000, 0x4000, 0x4000, 0x4000,
                                           0x8000, 0x8000, 0xA000, 0xA000, 0xC000, 0xD000, 0xE000, 0xF000};
inline constexpr uint16_t kRunEnd[16] = {0x4000, 0x4000, 0x4000, 0x4000, 0x8000, 0x8000, 0x8000, 0x8000,
                                         0xA000, 0xA000, 0xC000, 0xC000, 0xD000, 0xE000, 0xF000, 0x0000};

GB_ALWAYS_INLINE void SetFetchBase(Regs& r, uint16_t pc) {
  const int page = pc >> 12;
  r.fetchBase = gb.pageBase[page];
  r.fetchStart = kRunStart[page];
  r.fetchEnd = kRunEnd[page];
}

GB_ALWAYS_INLINE uint8_t FetchByte(Regs& r, uint16_t addr) {
  if (addr >= r.fetchEnd) SetFetchBase(r, addr);
  return r.fetchBase[addr];
}

// Both bytes in the cached run take one test; otherwise byte by byte.
GB_ALWAYS_INLINE uint16_t FetchWord(Regs& r, uint16_t addr) {
  if (addr + 1 < r.fetchEnd) {
    return static_cast<uint16_t>(r.fetchBase[addr] | r.fetchBase[addr + 1] << 8);
  }
  const uint8_t lo = FetchByte(r, addr);
  return static_cast<uint16_t>(lo | FetchByte(r, static_cast<uint16_t>(addr + 1)) << 8);
}

// A look at code bytes that leaves fetchBase alone (the STAT wait-loop test).
GB_ALWAYS_INLINE uint8_t PeekCodeByte(const Regs& r, uint16_t addr) {
  if (addr < r.fetchStart || addr >= r.fetchEnd) return gb.pageBase[addr >> 12][addr];
  return r.fetchBase[addr];
}

// The immediate byte at pc; pc moves past it.
GB_ALWAYS_INLINE uint8_t FetchImmediate(Regs& r) {
  const uint8_t v = FetchByte(r, r.pc);
  r.pc = static_cast<uint16_t>(r.pc + 1);
  return v;
}

// Loads pc from elsewhere: the fetches follow the page it lands on.
GB_ALWAYS_INLINE void Jump(Regs& r, uint16_t target) {
  r.pc = target;
  SetFetchBase(r, target);
}

GB_ALWAYS_INLINE void Push(Regs& r, uint16_t v) {
  r.sp = static_cast<uint16_t>(r.sp - 1);
  GbWriteByte(r.sp, static_cast<uint8_t>(v >> 8));
  r.sp = static_cast<uint16_t>(r.sp - 1);
  GbWriteByte(r.sp, static_cast<uint8_t>(v));
}

GB_ALWAYS_INLINE uint16_t Pop(Regs& r) {
  const uint8_t lo = GbReadByte(r.sp);
  r.sp = static_cast<uint16_t>(r.sp + 1);
  const uint8_t hi = GbReadByte(r.sp);
  r.sp = static_cast<uint16_t>(r.sp + 1);
  return static_cast<uint16_t>(hi << 8 | lo);
}

constexpr uint8_t kFlagZ = 0x80;
constexpr uint8_t kFlagN = 0x40;
constexpr uint8_t kFlagH = 0x20;
constexpr uint8_t kFlagC = 0x10;

GB_ALWAYS_INLINE uint16_t Hl(const Regs& r) { return static_cast<uint16_t>(r.h << 8 | r.l); }
GB_ALWAYS_INLINE void SetHl(Regs& r, uint16_t v) {
  r.h = static_cast<uint8_t>(v >> 8);
  r.l = static_cast<uint8_t>(v);
}

GB_ALWAYS_INLINE uint16_t Word(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); }
GB_ALWAYS_INLINE bool Flag(const Regs& r, uint8_t mask) { return (r.f & mask) != 0; }

// The conditional branches; taken, they cost more than the table's entry.
// JR: a jump back out of the run takes the base of the page it lands on, as
// the next fetch would.
GB_ALWAYS_INLINE void JumpRelative(Regs& r, int8_t e) {
  r.pc = static_cast<uint16_t>(r.pc + e);
  if (r.pc < r.fetchStart) SetFetchBase(r, r.pc);
}

GB_ALWAYS_INLINE void JrCond(Regs& r, bool taken) {
  const int8_t e = static_cast<int8_t>(FetchImmediate(r));
  if (taken) {
    JumpRelative(r, e);
    r.budget -= 4;
  }
}

GB_ALWAYS_INLINE void JpCond(Regs& r, bool taken) {
  if (taken) {
    Jump(r, FetchWord(r, r.pc));
    r.budget -= 4;
  } else {
    r.pc = static_cast<uint16_t>(r.pc + 2);
  }
}

GB_ALWAYS_INLINE void CallCond(Regs& r, bool taken) {
  if (taken) {
    const uint16_t target = FetchWord(r, r.pc);
    Push(r, static_cast<uint16_t>(r.pc + 2));
    Jump(r, target);
    r.budget -= 12;
  } else {
    r.pc = static_cast<uint16_t>(r.pc + 2);
  }
}

GB_ALWAYS_INLINE void RetCond(Regs& r, bool taken) {
  if (taken) {
    Jump(r, Pop(r));
    r.budget -= 4;
  }
}

// HALT with interrupts off while an enabled one is already requested: the
// console does not halt, and the byte after HALT is read without pc moving
// past it, so it is read twice. The same comes from running on from the HALT
// byte's own address with that one byte read as the one after it: the
// fetches go through a copy of the next four bytes with the first doubled.
// (A second HALT there repeats this: the processor spins on the first one.)
inline uint8_t haltBugBytes[4];

GB_ALWAYS_INLINE void HaltBug(Regs& r) {
  const uint16_t next = r.pc;
  r.pc = static_cast<uint16_t>(next - 1);
  haltBugBytes[0] = PeekCodeByte(r, next);
  for (int i = 1; i < 4; i++) haltBugBytes[i] = PeekCodeByte(r, static_cast<uint16_t>(next + i - 1));
  r.fetchBase = haltBugBytes - r.pc;
  r.fetchStart = r.pc;
  r.fetchEnd = r.pc < 0xFFFB ? static_cast<uint16_t>(r.pc + 4) : 0xFFFF;  // never over 0xFFFF
}

// The dispatch points inside a slice (after EI, after an IE write through
// the 0xFF00 page instructions).
GB_ALWAYS_INLINE void DispatchInSlice(Regs& r) {
  const uint16_t spBefore = r.sp;
  gb.cpu.sp = r.sp;
  const uint16_t target = GbDispatchInterrupt(r.pc);
  r.sp = gb.cpu.sp;
  if (r.sp != spBefore) Jump(r, target);  // taken: the old pc was pushed
}

GB_ALWAYS_INLINE void AddHl(Regs& r, uint16_t v) {
  const unsigned hl = Hl(r);
  const unsigned sum = hl + v;
  r.f = static_cast<uint8_t>((r.f & 0x8F) | (((hl & 0xFFF) + (v & 0xFFF)) > 0xFFF ? kFlagH : 0) |
                             (sum > 0xFFFF ? kFlagC : 0));
  SetHl(r, static_cast<uint16_t>(sum));
}

GB_ALWAYS_INLINE uint8_t Inc(Regs& r, uint8_t v) {
  const uint8_t res = static_cast<uint8_t>(v + 1);
  r.f = static_cast<uint8_t>((r.f & kFlagC) | GbIncFlagTable[res]);
  return res;
}

GB_ALWAYS_INLINE uint8_t Dec(Regs& r, uint8_t v) {
  const uint8_t res = static_cast<uint8_t>(v - 1);
  r.f = static_cast<uint8_t>((r.f & kFlagC) | GbDecFlagTable[res]);
  return res;
}

// Operand r by its three-bit code; 6 is the byte at HL through the map.
GB_ALWAYS_INLINE uint8_t ReadR(Regs& r, int code) {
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

GB_ALWAYS_INLINE void WriteR(Regs& r, int code, uint8_t v) {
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
GB_ALWAYS_INLINE void Alu(Regs& r, int op, uint8_t v) {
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

// After an addition the adjustment is decided on A as it stands (0x60 when
// there was a carry or A > 0x99, 6 when there was a half carry or the low
// digit is past 9); after a subtraction only the H and C flags decide it.
GB_ALWAYS_INLINE void Daa(Regs& r) {
  unsigned adjust = 0;
  uint8_t carry = r.f & kFlagC;
  if (r.f & kFlagN) {
    if (r.f & kFlagH) adjust = 0x06;
    if (carry) adjust |= 0x60;
    r.a = static_cast<uint8_t>(r.a - adjust);
  } else {
    if (carry || r.a > 0x99) {
      adjust = 0x60;
      carry = kFlagC;
    }
    if ((r.f & kFlagH) || (r.a & 0x0F) > 9) adjust |= 0x06;
    r.a = static_cast<uint8_t>(r.a + adjust);
  }
  r.f = static_cast<uint8_t>((r.f & kFlagN) | carry | (r.a == 0 ? kFlagZ : 0));
}

// SP plus a signed offset byte (ADD SP,e and LD HL,SP+e). The flags come from
// the unsigned addition of the offset byte to SP's low byte: H the carry out
// of bit 3, C the carry out of bit 7; Z and N are 0.
GB_ALWAYS_INLINE uint16_t SpPlusOffset(Regs& r, uint8_t offset) {
  const unsigned low = (r.sp & 0xFF) + offset;
  const unsigned half = (r.sp & 0x0F) + (offset & 0x0F);
  r.f = static_cast<uint8_t>((half > 0x0F ? kFlagH : 0) | (low > 0xFF ? kFlagC : 0));
  return static_cast<uint16_t>(r.sp + static_cast<int8_t>(offset));
}

// Z from the result, N = H = 0, C as given; bits 0-3 kept.
GB_ALWAYS_INLINE uint8_t ShiftFlags(uint8_t f, uint8_t result, bool carry) {
  return static_cast<uint8_t>((f & 0x0F) | (result == 0 ? kFlagZ : 0) | (carry ? kFlagC : 0));
}

// The register a CB instruction works on (low three bits of its second
// byte, not 6) as its byte in gb.cpu. A is put there first; a body that
// writes A sets the run loop's copy as well.
inline constexpr uint8_t kCbRegisterOffset[8] = {
    offsetof(GbCpuState, b), offsetof(GbCpuState, c), offsetof(GbCpuState, d), offsetof(GbCpuState, e),
    offsetof(GbCpuState, h), offsetof(GbCpuState, l), 0, offsetof(GbCpuState, a)};

GB_ALWAYS_INLINE uint8_t* CbRegister(const Regs& r, uint8_t op) {
  gb.cpu.a = r.a;
  return reinterpret_cast<uint8_t*>(&gb.cpu) + kCbRegisterOffset[op & 7];
}

// One CB-prefixed instruction, any of the 256; returns its cost. The run
// loop takes the (HL) forms here and the others in bodies of their own.
GB_ALWAYS_INLINE int ExecuteCb(Regs& r, uint8_t op) {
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
