// The ED group: port access through C, 16-bit arithmetic with carry and loads
// through memory, interrupt control, RRD / RLD and the block instructions.
#pragma once

#include "core/sega/z80_ops.h"

namespace z80_ed {

// The operand after ED op.
inline uint16_t Word(const uint8_t* p) { return Z80Operand16(p + 2); }

// LDI / LDD; the repeating forms come back here once per byte.
inline void BlockLoad(int step) {
  SmsWriteByte(sega.z80.DE, SmsReadByte(sega.z80.HL));
  sega.z80.DE = static_cast<uint16_t>(sega.z80.DE + step);
  sega.z80.HL = static_cast<uint16_t>(sega.z80.HL + step);
  sega.z80.BC--;
  sega.z80.F = static_cast<uint8_t>((sega.z80.F & (kFlagS | kFlagZ | kFlagC | kFlags35)) |
                               (sega.z80.BC ? kFlagPV : 0));
}

// The flags of CPI / CPD: S, Z, H of A minus the byte, N set, C and bits 3, 5
// kept, P/V = BC != 0. Returns whether A matched.
inline bool BlockCompareFlags(uint8_t v) {
  unsigned a = sega.z80.A, r = (a - v) & 0xFF;
  sega.z80.F = static_cast<uint8_t>(SzFlagTable[r] | ((a ^ v ^ r) & kFlagH) | kFlagN |
                               (sega.z80.F & (kFlagC | kFlags35)) | (sega.z80.BC ? kFlagPV : 0));
  return r == 0;
}

inline bool BlockCompare(int step) {
  uint8_t v = SmsReadByte(sega.z80.HL);
  sega.z80.HL = static_cast<uint16_t>(sega.z80.HL + step);
  sega.z80.BC--;
  return BlockCompareFlags(v);
}

// CPIR searches in one execution; returns the cycles it took.
int32_t CompareIncrementRepeat() {
  uint8_t v = SmsReadByte(sega.z80.HL);
  sega.z80.HL++;
  unsigned remaining = static_cast<uint16_t>(sega.z80.BC - 1);
  unsigned extra = 0;
  while (remaining != 0 && v != sega.z80.A) {
    v = SmsReadByte(sega.z80.HL);
    sega.z80.HL++;
    remaining--;
    extra++;
  }
  sega.z80.BC = static_cast<uint16_t>(remaining);
  BlockCompareFlags(v);
  Z80FoldFetches(2 * extra);  // each round fetches its two opcode bytes again
  return 16 + 21 * static_cast<int32_t>(extra);
}

inline void BlockIn(int step) {
  uint8_t v = Z80InFlags(z80PortRead(sega.z80.C));
  SmsWriteByte(sega.z80.HL, v);
  sega.z80.HL = static_cast<uint16_t>(sega.z80.HL + step);
  sega.z80.B--;
  sega.z80.F = static_cast<uint8_t>((sega.z80.F & ~kFlagZ) | kFlagN | (sega.z80.B ? 0 : kFlagZ));
}

// OUTI / OUTD: the port write sees the budget left after the 16 cycles.
inline void BlockOut(int step, int32_t budgetLeft) {
  z80PortWrite(sega.z80.C, SmsReadByte(sega.z80.HL), budgetLeft);
  sega.z80.HL = static_cast<uint16_t>(sega.z80.HL + step);
  sega.z80.B--;
  sega.z80.F = static_cast<uint8_t>((sega.z80.F & ~(kFlagZ | kFlagN)) | kFlagN | (sega.z80.B ? 0 : kFlagZ));
}

void Rrd() {
  uint8_t m = SmsReadByte(sega.z80.HL);
  SmsWriteByte(sega.z80.HL, static_cast<uint8_t>(((sega.z80.A & 0x0F) << 4) | (m >> 4)));
  sega.z80.A = static_cast<uint8_t>((sega.z80.A & 0xF0) | (m & 0x0F));
  sega.z80.F = SzpFlagTable[sega.z80.A] | (sega.z80.F & kFlagC);
}

void Rld() {
  uint8_t m = SmsReadByte(sega.z80.HL);
  SmsWriteByte(sega.z80.HL, static_cast<uint8_t>((m << 4) | (sega.z80.A & 0x0F)));
  sega.z80.A = static_cast<uint8_t>((sega.z80.A & 0xF0) | (m >> 4));
  sega.z80.F = SzpFlagTable[sega.z80.A] | (sega.z80.F & kFlagC);
}

}  // namespace z80_ed

[[gnu::always_inline]] inline Z80Resume Z80ExecuteEd(const uint8_t* p, uint16_t pc, int32_t budget) {
  using namespace z80_ed;
  pc = static_cast<uint16_t>(pc + 1);
  // A repeating block form that is not done steps back onto its ED byte for
  // 5 more cycles.
  const uint16_t back = static_cast<uint16_t>(pc - 2);
  auto repeatWhile = [&](bool more) {
    if (more) {
      pc = back;
      budget -= 5;
    }
  };
  switch (p[1]) {
    // IN r,(C) / IN F,(C) / OUT (C),r
    case 0x40: sega.z80.B = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x48: sega.z80.C = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x50: sega.z80.D = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x58: sega.z80.E = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x60: sega.z80.H = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x68: sega.z80.L = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x78: sega.z80.A = Z80InFlags(z80PortRead(sega.z80.C)); budget -= 12; break;
    case 0x70: sega.z80.F = z80PortRead(sega.z80.C); budget -= 12; break;
    case 0x41: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.B, budget); break;
    case 0x49: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.C, budget); break;
    case 0x51: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.D, budget); break;
    case 0x59: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.E, budget); break;
    case 0x61: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.H, budget); break;
    case 0x69: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.L, budget); break;
    case 0x79: budget -= 12; z80PortWrite(sega.z80.C, sega.z80.A, budget); break;

    // SBC HL,rr / ADC HL,rr
    case 0x42: Z80SbcHl(sega.z80.BC); budget -= 15; break;
    case 0x52: Z80SbcHl(sega.z80.DE); budget -= 15; break;
    case 0x62: Z80SbcHl(sega.z80.HL); budget -= 15; break;
    case 0x72: Z80SbcHl(sega.z80.SP); budget -= 15; break;
    case 0x4A: Z80AdcHl(sega.z80.BC); budget -= 15; break;
    case 0x5A: Z80AdcHl(sega.z80.DE); budget -= 15; break;
    case 0x6A: Z80AdcHl(sega.z80.HL); budget -= 15; break;
    case 0x7A: Z80AdcHl(sega.z80.SP); budget -= 15; break;

    // LD (nn),rr / LD rr,(nn)
    case 0x43: SmsWriteWord(Word(p), sega.z80.BC); pc += 2; budget -= 20; break;
    case 0x53: SmsWriteWord(Word(p), sega.z80.DE); pc += 2; budget -= 20; break;
    case 0x63: SmsWriteWord(Word(p), sega.z80.HL); pc += 2; budget -= 20; break;
    case 0x73: SmsWriteWord(Word(p), sega.z80.SP); pc += 2; budget -= 20; break;
    case 0x4B: sega.z80.BC = SmsReadWord(Word(p)); pc += 2; budget -= 20; break;
    case 0x5B: sega.z80.DE = SmsReadWord(Word(p)); pc += 2; budget -= 20; break;
    case 0x6B: sega.z80.HL = SmsReadWord(Word(p)); pc += 2; budget -= 20; break;
    case 0x7B: sega.z80.SP = SmsReadWord(Word(p)); pc += 2; budget -= 20; break;

    case 0x44: {  // NEG
      uint8_t old = sega.z80.A;
      sega.z80.A = 0;
      Z80Sub(old);
      budget -= 8;
      break;
    }
    case 0x45: {  // RETN, then interrupts are sampled as after EI
      sega.z80.iff1 = sega.z80.iff2;
      pc = Z80Pop();
      sega.z80.nmiFlag = 0;
      budget -= 8;
      uint8_t inject = Z80Interrupt(pc);
      return {budget, pc, inject};
    }
    case 0x4D:  // RETI
      sega.z80.nmiFlag = 0;
      pc = Z80Pop();
      budget -= 14;
      break;
    case 0x46: sega.z80.im = 0; budget -= 8; break;
    case 0x56: sega.z80.im = 1; budget -= 8; break;
    case 0x5E: sega.z80.im = 2; budget -= 8; break;
    case 0x47: sega.z80.I = sega.z80.A; budget -= 9; break;
    case 0x4F: sega.z80.R = sega.z80.A; budget -= 9; break;
    case 0x57:  // LD A,I keeps bits 3 and 5
      sega.z80.A = sega.z80.I;
      sega.z80.F = static_cast<uint8_t>(SzFlagTable[sega.z80.A] | (sega.z80.iff2 ? kFlagPV : 0) |
                                   (sega.z80.F & (kFlagC | kFlags35)));
      budget -= 9;
      break;
    case 0x5F:  // LD A,R clears them
      sega.z80.A = sega.z80.R;
      sega.z80.F = static_cast<uint8_t>(SzFlagTable[sega.z80.A] | (sega.z80.iff2 ? kFlagPV : 0) |
                                   (sega.z80.F & kFlagC));
      budget -= 9;
      break;
    case 0x67: Rrd(); budget -= 18; break;
    case 0x6F: Rld(); budget -= 18; break;

    // Block instructions.
    case 0xA0: BlockLoad(1); budget -= 16; break;
    case 0xA8: BlockLoad(-1); budget -= 16; break;
    case 0xB0:
    case 0xB8: {
      // Each repeat is one execution of its own, fetched again from the ED
      // byte. While the bytes go to plain memory other than the instruction
      // itself, the fetch would find the same instruction, so the repeats
      // that fit in the budget run here.
      const int step = p[1] == 0xB0 ? 1 : -1;
      const bool inPlace = p == reinterpret_cast<const uint8_t*>(sega.ReadPageTable[back >> 10] + back);
      for (;;) {
        const uint16_t target = sega.z80.DE;
        BlockLoad(step);
        budget -= 16;
        if (sega.z80.BC == 0) break;
        repeatWhile(true);
        const uintptr_t page = sega.WritePageTable[target >> 10];
        const uint8_t* written = reinterpret_cast<const uint8_t*>(page + target);
        if (budget <= 0 || !inPlace || !page || written == p || written == p + 1) break;
        pc = static_cast<uint16_t>(back + 2);
        Z80FoldFetches(2);  // the ED and its opcode, fetched again
      }
      break;
    }
    case 0xA1: BlockCompare(1); budget -= 16; break;
    case 0xA9: BlockCompare(-1); budget -= 16; break;
    case 0xB1: budget -= CompareIncrementRepeat(); break;
    case 0xB9:
      budget -= 16;
      repeatWhile(!BlockCompare(-1) && sega.z80.BC);
      break;
    case 0xA2: BlockIn(1); budget -= 16; break;
    case 0xAA: BlockIn(-1); budget -= 16; break;
    case 0xB2:
    case 0xBA:
      BlockIn(p[1] == 0xB2 ? 1 : -1);
      budget -= 16;
      repeatWhile(sega.z80.B != 0);
      break;
    case 0xA3: budget -= 16; BlockOut(1, budget); break;
    case 0xAB: budget -= 16; BlockOut(-1, budget); break;
    case 0xB3:
    case 0xBB: {
      // A port write changes no memory, so the repeats that fit in the
      // budget run here, each as its own execution would.
      const int step = p[1] == 0xB3 ? 1 : -1;
      for (;;) {
        budget -= 16;
        BlockOut(step, budget);
        if (sega.z80.B == 0) break;
        repeatWhile(true);
        if (budget <= 0) break;
        pc = static_cast<uint16_t>(back + 2);
        Z80FoldFetches(2);
      }
      break;
    }

    default:  // the other ED opcodes do nothing, in 8 cycles
      budget -= 8;
      break;
  }
  return {budget, pc, 0};
}
