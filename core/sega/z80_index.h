// The DD (IX) and FD (IY) groups and the indexed bit group DD CB / FD CB: the
// HL instructions with HL, H, L and (HL) replaced by the index register, its
// halves and (index + d). One body serves both index registers. Before any
// other opcode the prefix has no effect.
#pragma once

#include "core/sega/z80_ops.h"

namespace z80_index {

struct UseIx {
  static constexpr bool isIy = false;
  static uint16_t& X() { return sega.z80.IX; }
  static uint8_t& High() { return sega.z80.IXH; }
  static uint8_t& Low() { return sega.z80.IXL; }
};

struct UseIy {
  static constexpr bool isIy = true;
  static uint16_t& X() { return sega.z80.IY; }
  static uint8_t& High() { return sega.z80.IYH; }
  static uint8_t& Low() { return sega.z80.IYL; }
};

// (index + d) with d the signed byte after the second opcode byte.
template <class Index>
inline uint16_t Displaced(const uint8_t* p) {
  return static_cast<uint16_t>(Index::X() + static_cast<int8_t>(p[2]));
}

// DD CB d op / FD CB d op: the byte at (index + d) is read for every op and
// the operation is the CB one on it. Ops whose register field is not 6 also
// copy the result into that register (H and L the real ones); BIT only tests.
template <class Index>
[[gnu::always_inline]] inline int32_t ExecuteIndexBit(const uint8_t* p, int32_t budget) {
  uint16_t address = Displaced<Index>(p);
  uint8_t m = SmsReadByte(address);
  uint8_t op = p[3];
  budget -= IndexBitCycleTable[op];
  const int bit = (op >> 3) & 7;
  if ((op & 0xC0) == 0x40) {
    if (Index::isIy && bit == 0) {
      // BIT 0,(IY+d) keeps S, P/V and bits 3, 5 from before.
      sega.z80.F = static_cast<uint8_t>((sega.z80.F & 0xAD) | kFlagH);
      if (!(m & 1)) sega.z80.F |= kFlagZ | kFlagPV;
    } else {
      Z80Bit(bit, m);
    }
    return budget;
  }
  uint8_t result;
  switch (op & 0xF8) {
    case 0x00: result = Z80Rlc(m); break;
    case 0x08: result = Z80Rrc(m); break;
    case 0x10: result = Z80Rl(m); break;
    case 0x18: result = Z80Rr(m); break;
    case 0x20: result = Z80Sla(m); break;
    case 0x28: result = Z80Sra(m); break;
    case 0x30: result = Z80Sll(m); break;
    case 0x38: result = Z80Srl(m); break;
    default: result = (op & 0x40) ? Z80Set(bit, m) : Z80Res(bit, m); break;
  }
  SmsWriteByte(address, result);
  switch (op & 7) {
    case 6: break;  // memory only
    case 0: sega.z80.B = result; break;
    case 1: sega.z80.C = result; break;
    case 2: sega.z80.D = result; break;
    case 3: sega.z80.E = result; break;
    case 4: sega.z80.H = result; break;
    case 5: sega.z80.L = result; break;
    case 7: sega.z80.A = result; break;
  }
  return budget;
}

template <class Index>
[[gnu::always_inline]] inline Z80Resume ExecuteIndex(const uint8_t* p, uint16_t pc, int32_t budget) {
  uint8_t s = p[1];
  pc = static_cast<uint16_t>(pc + 1);
  budget -= IndexCycleTable[s];
  uint16_t& x = Index::X();
  uint8_t& xh = Index::High();
  uint8_t& xl = Index::Low();
  switch (s) {
    case 0x09: x = Z80Add16(x, sega.z80.BC); break;
    case 0x19: x = Z80Add16(x, sega.z80.DE); break;
    case 0x29: x = Z80Add16(x, x); break;
    case 0x39: x = Z80Add16(x, sega.z80.SP); break;
    case 0x21: x = Z80Operand16(p + 2); pc += 2; break;
    case 0x22: SmsWriteWord(Z80Operand16(p + 2), x); pc += 2; break;
    case 0x2A: x = SmsReadWord(Z80Operand16(p + 2)); pc += 2; break;
    case 0x23: x++; break;
    case 0x2B: x--; break;
    case 0x24: xh = Z80Inc(xh); break;
    case 0x25: xh = Z80Dec(xh); break;
    case 0x26: xh = p[2]; pc++; break;
    case 0x2C: xl = Z80Inc(xl); break;
    case 0x2D: xl = Z80Dec(xl); break;
    case 0x2E: xl = p[2]; pc++; break;
    case 0x34: {
      uint16_t a = Displaced<Index>(p);
      SmsWriteByte(a, Z80Inc(SmsReadByte(a)));
      pc++;
      break;
    }
    case 0x35: {
      uint16_t a = Displaced<Index>(p);
      SmsWriteByte(a, Z80Dec(SmsReadByte(a)));
      pc++;
      break;
    }
    case 0x36: SmsWriteByte(Displaced<Index>(p), p[3]); pc += 2; break;

    // Register halves.
    case 0x44: sega.z80.B = xh; break;
    case 0x4C: sega.z80.C = xh; break;
    case 0x54: sega.z80.D = xh; break;
    case 0x5C: sega.z80.E = xh; break;
    case 0x7C: sega.z80.A = xh; break;
    case 0x45: sega.z80.B = xl; break;
    case 0x4D: sega.z80.C = xl; break;
    case 0x55: sega.z80.D = xl; break;
    case 0x5D: sega.z80.E = xl; break;
    case 0x7D: sega.z80.A = xl; break;
    case 0x60: xh = sega.z80.B; break;
    case 0x61: xh = sega.z80.C; break;
    case 0x62: xh = sega.z80.D; break;
    case 0x63: xh = sega.z80.E; break;
    case 0x67: xh = sega.z80.A; break;
    case 0x64: break;  // LD IXH,IXH
    case 0x65: xh = xl; break;
    case 0x68: xl = sega.z80.B; break;
    case 0x69: xl = sega.z80.C; break;
    case 0x6A: xl = sega.z80.D; break;
    case 0x6B: xl = sega.z80.E; break;
    case 0x6F: xl = sega.z80.A; break;
    case 0x6C: xl = xh; break;
    case 0x6D: break;  // LD IXL,IXL

    // Loads through (index + d); H and L stay the real registers.
    case 0x46: sega.z80.B = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x4E: sega.z80.C = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x56: sega.z80.D = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x5E: sega.z80.E = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x66: sega.z80.H = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x6E: sega.z80.L = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x7E: sega.z80.A = SmsReadByte(Displaced<Index>(p)); pc++; break;
    case 0x70: SmsWriteByte(Displaced<Index>(p), sega.z80.B); pc++; break;
    case 0x71: SmsWriteByte(Displaced<Index>(p), sega.z80.C); pc++; break;
    case 0x72: SmsWriteByte(Displaced<Index>(p), sega.z80.D); pc++; break;
    case 0x73: SmsWriteByte(Displaced<Index>(p), sega.z80.E); pc++; break;
    case 0x74: SmsWriteByte(Displaced<Index>(p), sega.z80.H); pc++; break;
    case 0x75: SmsWriteByte(Displaced<Index>(p), sega.z80.L); pc++; break;
    case 0x77: SmsWriteByte(Displaced<Index>(p), sega.z80.A); pc++; break;

    // ALU with the halves and with (index + d).
    case 0x84: Z80Add(xh); break;
    case 0x85: Z80Add(xl); break;
    case 0x86: Z80Add(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0x8C: Z80Adc(xh); break;
    case 0x8D: Z80Adc(xl); break;
    case 0x8E: Z80Adc(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0x94: Z80Sub(xh); break;
    case 0x95: Z80Sub(xl); break;
    case 0x96: Z80Sub(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0x9C: Z80Sbc(xh); break;
    case 0x9D: Z80Sbc(xl); break;
    case 0x9E: Z80Sbc(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0xA4: Z80And(xh); break;
    case 0xA5: Z80And(xl); break;
    case 0xA6: Z80And(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0xAC: Z80Xor(xh); break;
    case 0xAD: Z80Xor(xl); break;
    case 0xAE: Z80Xor(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0xB4: Z80Or(xh); break;
    case 0xB5: Z80Or(xl); break;
    case 0xB6: Z80Or(SmsReadByte(Displaced<Index>(p))); pc++; break;
    case 0xBC: Z80Cp(xh); break;
    case 0xBD: Z80Cp(xl); break;
    case 0xBE: Z80Cp(SmsReadByte(Displaced<Index>(p))); pc++; break;

    case 0xE1: x = Z80Pop(); break;
    case 0xE5: Z80Push(x); break;
    case 0xE3: Z80ExchangeStackTop(x); break;
    case 0xE9: pc = x; break;
    case 0xF9: sega.z80.SP = x; break;
    case 0xCB:
      budget = ExecuteIndexBit<Index>(p, budget);
      pc += 2;
      break;

    default:
      // An opcode without HL, H, L or (HL), or EX DE,HL, EXX, ED or another
      // prefix: the prefix is only a prefix. It takes its 4 cycles and the
      // opcode runs next as it stands (a prefix changes nothing, so an
      // interrupt taken between the two leaves the same result).
      return {budget - 4, static_cast<uint16_t>(pc - 1), 0, 0};
  }
  return {budget, pc, 0};
}

}  // namespace z80_index
