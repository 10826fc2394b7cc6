// The Z80 core: reset, interrupt entry and the run loop with the unprefixed
// opcodes. The CB, ED and index groups live in their own files.
#include "sega/z80.h"

#include <cstdlib>

#include "host/state_encoding.h"
#include "sega/z80_ops.h"

Z80State z80;
uint8_t InterruptRequest = 0;

namespace {
uint8_t UnconnectedPortRead(uint8_t) { return 0xFF; }
void UnconnectedPortWrite(uint8_t, uint8_t, int32_t) {}
}  // namespace

Z80PortReadFn z80PortRead = UnconnectedPortRead;
Z80PortWriteFn z80PortWrite = UnconnectedPortWrite;

void Z80Reset() {
  z80 = Z80State{};
  z80.F = kFlagZ;
  z80.IX = 0xFFFF;
  z80.IY = 0xFFFF;
  z80.SP = 0xFF00;
  z80.busByte = 0xFF;
  z80.R = static_cast<uint8_t>(std::rand());
}

uint8_t Z80Interrupt(uint16_t& pc) {
  if (InterruptRequest == 0) return 0;
  // Any request wakes a halted processor, taken or not.
  if (z80.halted) {
    z80.halted = 0;
    pc = static_cast<uint16_t>(pc + 1);
  }
  if (InterruptRequest & kNmiRequest) {
    InterruptRequest &= static_cast<uint8_t>(~kNmiRequest);
    z80.nmiFlag = 1;
    Z80Push(pc);
    pc = 0x0066;
    z80.iff1 = 0;
    return 0;
  }
  if ((InterruptRequest & kIrqRequest) && z80.iff1) {
    z80.iff1 = z80.iff2 = 0;
    InterruptRequest &= static_cast<uint8_t>(~kIrqRequest);
    switch (z80.im) {
      case 1:
        return 0xFF;  // RST 38h
      case 2:
        Z80Push(pc);
        pc = SmsReadWord(static_cast<uint16_t>((z80.I << 8) | z80.busByte));
        return 0;
      default:
        return z80.busByte;  // mode 0: the device's opcode, RST 38h on this bus
    }
  }
  return 0;
}

namespace {

// Z80Interrupt through a copy: pc itself never has its address taken, so
// the run loop can keep it in a register.
inline uint8_t TakeInterrupt(uint16_t& pc) {
  uint16_t moved = pc;
  const uint8_t op = Z80Interrupt(moved);
  pc = moved;
  return op;
}

// The operand after the opcode.
inline uint16_t Word(const uint8_t* p) { return Z80Operand16(p + 1); }

inline uint16_t JumpRelative(const uint8_t* p, uint16_t pc) {
  return static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(p[1]));
}

// H afterwards: a carry out of the low digit's adjustment after an addition
// (low digit above 9), a borrow after a subtraction (H set, low digit below 6).
void Daa() {
  unsigned a = z80.A, d = a, carry = 0, low = a & 0x0F;
  uint8_t f = z80.F, half;
  if (f & kFlagN) {
    if (low > 9 || (f & kFlagH)) d = (d - 6) & 0xFFFF;
    if (d > 0x9F || (f & kFlagC)) {
      d = (d - 0x60) & 0xFFFF;
      carry = 1;
    }
    half = (f & kFlagH) && low < 6 ? kFlagH : 0;
  } else {
    if (low > 9 || (f & kFlagH)) d += 6;
    if (d > 0x9F || (f & kFlagC)) {
      d += 0x60;
      carry = 1;
    }
    half = low > 9 ? kFlagH : 0;
  }
  z80.A = static_cast<uint8_t>(d);
  z80.F = static_cast<uint8_t>(SzpFlagTable[z80.A] | (f & (kFlags35 | kFlagN)) | half | carry);
}

}  // namespace

void Z80Run(int32_t cycles) {
  int32_t budget = cycles;
  uint16_t pc = z80.PC;
  const uint8_t* p;
  uint8_t op;
  // Holds an instruction whose bytes cross a 1 KB page (its host block may
  // end there) or an opcode supplied by an interrupt.
  uint8_t window[4];

  op = TakeInterrupt(pc);
  if (op) goto injected;

  while (budget > 0) {
    p = reinterpret_cast<const uint8_t*>(ReadPageTable[pc >> 10] + pc);
    if ((pc & 0x3FF) > 0x3FC) [[unlikely]] {
      for (int i = 0; i < 4; i++) window[i] = SmsReadByte(static_cast<uint16_t>(pc + i));
      p = window;
    }
    op = *p;
    pc = static_cast<uint16_t>(pc + 1);

  execute:
    budget -= BaseCycleTable[op];
    switch (op) {
      case 0x00: break;  // NOP

      // LD rr,nn / LD (rr),A / LD A,(rr) / INC rr / DEC rr / ADD HL,rr
      case 0x01: z80.BC = Word(p); pc += 2; break;
      case 0x11: z80.DE = Word(p); pc += 2; break;
      case 0x21: z80.HL = Word(p); pc += 2; break;
      case 0x31: z80.SP = Word(p); pc += 2; break;
      case 0x02: SmsWriteByte(z80.BC, z80.A); break;
      case 0x12: SmsWriteByte(z80.DE, z80.A); break;
      case 0x0A: z80.A = SmsReadByte(z80.BC); break;
      case 0x1A: z80.A = SmsReadByte(z80.DE); break;
      case 0x03: z80.BC++; break;
      case 0x13: z80.DE++; break;
      case 0x23: z80.HL++; break;
      case 0x33: z80.SP++; break;
      case 0x0B: z80.BC--; break;
      case 0x1B: z80.DE--; break;
      case 0x2B: z80.HL--; break;
      case 0x3B: z80.SP--; break;
      case 0x09: z80.HL = Z80Add16(z80.HL, z80.BC); break;
      case 0x19: z80.HL = Z80Add16(z80.HL, z80.DE); break;
      case 0x29: z80.HL = Z80Add16(z80.HL, z80.HL); break;
      case 0x39: z80.HL = Z80Add16(z80.HL, z80.SP); break;

      // INC r / DEC r / LD r,n
      case 0x04: z80.B = Z80Inc(z80.B); break;
      case 0x0C: z80.C = Z80Inc(z80.C); break;
      case 0x14: z80.D = Z80Inc(z80.D); break;
      case 0x1C: z80.E = Z80Inc(z80.E); break;
      case 0x24: z80.H = Z80Inc(z80.H); break;
      case 0x2C: z80.L = Z80Inc(z80.L); break;
      case 0x3C: z80.A = Z80Inc(z80.A); break;
      case 0x34: SmsWriteByte(z80.HL, Z80Inc(SmsReadByte(z80.HL))); break;
      case 0x05: z80.B = Z80Dec(z80.B); break;
      case 0x0D: z80.C = Z80Dec(z80.C); break;
      case 0x15: z80.D = Z80Dec(z80.D); break;
      case 0x1D: z80.E = Z80Dec(z80.E); break;
      case 0x25: z80.H = Z80Dec(z80.H); break;
      case 0x2D: z80.L = Z80Dec(z80.L); break;
      case 0x3D: z80.A = Z80Dec(z80.A); break;
      case 0x35: SmsWriteByte(z80.HL, Z80Dec(SmsReadByte(z80.HL))); break;
      case 0x06: z80.B = p[1]; pc++; break;
      case 0x0E: z80.C = p[1]; pc++; break;
      case 0x16: z80.D = p[1]; pc++; break;
      case 0x1E: z80.E = p[1]; pc++; break;
      case 0x26: z80.H = p[1]; pc++; break;
      case 0x2E: z80.L = p[1]; pc++; break;
      case 0x3E: z80.A = p[1]; pc++; break;
      case 0x36: SmsWriteByte(z80.HL, p[1]); pc++; break;

      // Accumulator rotates: S, Z, P/V and bits 3, 5 kept.
      case 0x07:
        z80.A = static_cast<uint8_t>((z80.A << 1) | (z80.A >> 7));
        z80.F = (z80.F & 0xEC) | (z80.A & kFlagC);
        break;
      case 0x0F:
        z80.F = (z80.F & 0xEC) | (z80.A & kFlagC);
        z80.A = static_cast<uint8_t>((z80.A >> 1) | (z80.A << 7));
        break;
      case 0x17: {
        uint8_t carry = z80.A >> 7;
        z80.A = static_cast<uint8_t>((z80.A << 1) | (z80.F & kFlagC));
        z80.F = (z80.F & 0xEC) | carry;
        break;
      }
      case 0x1F: {
        uint8_t carry = z80.A & kFlagC;
        z80.A = static_cast<uint8_t>((z80.A >> 1) | ((z80.F & kFlagC) << 7));
        z80.F = (z80.F & 0xEC) | carry;
        break;
      }

      case 0x08: {  // EX AF,AF'
        uint16_t t = z80.AF;
        z80.AF = z80.altAF;
        z80.altAF = t;
        break;
      }
      case 0x10:  // DJNZ e
        if (--z80.B) {
          pc = JumpRelative(p, pc);
          budget -= 5;
        } else {
          pc++;
        }
        break;
      case 0x18: pc = JumpRelative(p, pc); break;
      case 0x20: if (!(z80.F & kFlagZ)) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } break;
      case 0x28: if (z80.F & kFlagZ) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } break;
      case 0x30: if (!(z80.F & kFlagC)) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } break;
      case 0x38: if (z80.F & kFlagC) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } break;

      case 0x22: SmsWriteWord(Word(p), z80.HL); pc += 2; break;
      case 0x2A: z80.HL = SmsReadWord(Word(p)); pc += 2; break;
      case 0x32: SmsWriteByte(Word(p), z80.A); pc += 2; break;
      case 0x3A: z80.A = SmsReadByte(Word(p)); pc += 2; break;
      case 0x27: Daa(); break;
      case 0x2F: z80.A ^= 0xFF; z80.F |= kFlagH | kFlagN; break;
      case 0x37: z80.F = (z80.F & 0xEC) | kFlagC; break;
      case 0x3F:
        z80.F = static_cast<uint8_t>((z80.F & 0xEC) | ((z80.F & kFlagC) << 4) |
                                     ((z80.F & kFlagC) ^ kFlagC));
        break;

      // LD r,r'
      case 0x40: break;
      case 0x41: z80.B = z80.C; break;
      case 0x42: z80.B = z80.D; break;
      case 0x43: z80.B = z80.E; break;
      case 0x44: z80.B = z80.H; break;
      case 0x45: z80.B = z80.L; break;
      case 0x46: z80.B = SmsReadByte(z80.HL); break;
      case 0x47: z80.B = z80.A; break;
      case 0x48: z80.C = z80.B; break;
      case 0x49: break;
      case 0x4A: z80.C = z80.D; break;
      case 0x4B: z80.C = z80.E; break;
      case 0x4C: z80.C = z80.H; break;
      case 0x4D: z80.C = z80.L; break;
      case 0x4E: z80.C = SmsReadByte(z80.HL); break;
      case 0x4F: z80.C = z80.A; break;
      case 0x50: z80.D = z80.B; break;
      case 0x51: z80.D = z80.C; break;
      case 0x52: break;
      case 0x53: z80.D = z80.E; break;
      case 0x54: z80.D = z80.H; break;
      case 0x55: z80.D = z80.L; break;
      case 0x56: z80.D = SmsReadByte(z80.HL); break;
      case 0x57: z80.D = z80.A; break;
      case 0x58: z80.E = z80.B; break;
      case 0x59: z80.E = z80.C; break;
      case 0x5A: z80.E = z80.D; break;
      case 0x5B: break;
      case 0x5C: z80.E = z80.H; break;
      case 0x5D: z80.E = z80.L; break;
      case 0x5E: z80.E = SmsReadByte(z80.HL); break;
      case 0x5F: z80.E = z80.A; break;
      case 0x60: z80.H = z80.B; break;
      case 0x61: z80.H = z80.C; break;
      case 0x62: z80.H = z80.D; break;
      case 0x63: z80.H = z80.E; break;
      case 0x64: break;
      case 0x65: z80.H = z80.L; break;
      case 0x66: z80.H = SmsReadByte(z80.HL); break;
      case 0x67: z80.H = z80.A; break;
      case 0x68: z80.L = z80.B; break;
      case 0x69: z80.L = z80.C; break;
      case 0x6A: z80.L = z80.D; break;
      case 0x6B: z80.L = z80.E; break;
      case 0x6C: z80.L = z80.H; break;
      case 0x6D: break;
      case 0x6E: z80.L = SmsReadByte(z80.HL); break;
      case 0x6F: z80.L = z80.A; break;
      case 0x70: SmsWriteByte(z80.HL, z80.B); break;
      case 0x71: SmsWriteByte(z80.HL, z80.C); break;
      case 0x72: SmsWriteByte(z80.HL, z80.D); break;
      case 0x73: SmsWriteByte(z80.HL, z80.E); break;
      case 0x74: SmsWriteByte(z80.HL, z80.H); break;
      case 0x75: SmsWriteByte(z80.HL, z80.L); break;
      case 0x77: SmsWriteByte(z80.HL, z80.A); break;
      case 0x78: z80.A = z80.B; break;
      case 0x79: z80.A = z80.C; break;
      case 0x7A: z80.A = z80.D; break;
      case 0x7B: z80.A = z80.E; break;
      case 0x7C: z80.A = z80.H; break;
      case 0x7D: z80.A = z80.L; break;
      case 0x7E: z80.A = SmsReadByte(z80.HL); break;
      case 0x7F: break;

      case 0x76:  // HALT: sit on the opcode until a request arrives
        z80.halted = 1;
        pc = static_cast<uint16_t>(pc - 1);
        budget = 0;
        break;

      // ALU A,r
      case 0x80: Z80Add(z80.B); break;
      case 0x81: Z80Add(z80.C); break;
      case 0x82: Z80Add(z80.D); break;
      case 0x83: Z80Add(z80.E); break;
      case 0x84: Z80Add(z80.H); break;
      case 0x85: Z80Add(z80.L); break;
      case 0x86: Z80Add(SmsReadByte(z80.HL)); break;
      case 0x87: Z80Add(z80.A); break;
      case 0x88: Z80Adc(z80.B); break;
      case 0x89: Z80Adc(z80.C); break;
      case 0x8A: Z80Adc(z80.D); break;
      case 0x8B: Z80Adc(z80.E); break;
      case 0x8C: Z80Adc(z80.H); break;
      case 0x8D: Z80Adc(z80.L); break;
      case 0x8E: Z80Adc(SmsReadByte(z80.HL)); break;
      case 0x8F: Z80Adc(z80.A); break;
      case 0x90: Z80Sub(z80.B); break;
      case 0x91: Z80Sub(z80.C); break;
      case 0x92: Z80Sub(z80.D); break;
      case 0x93: Z80Sub(z80.E); break;
      case 0x94: Z80Sub(z80.H); break;
      case 0x95: Z80Sub(z80.L); break;
      case 0x96: Z80Sub(SmsReadByte(z80.HL)); break;
      case 0x97: Z80Sub(z80.A); break;
      case 0x98: Z80Sbc(z80.B); break;
      case 0x99: Z80Sbc(z80.C); break;
      case 0x9A: Z80Sbc(z80.D); break;
      case 0x9B: Z80Sbc(z80.E); break;
      case 0x9C: Z80Sbc(z80.H); break;
      case 0x9D: Z80Sbc(z80.L); break;
      case 0x9E: Z80Sbc(SmsReadByte(z80.HL)); break;
      case 0x9F: Z80Sbc(z80.A); break;
      case 0xA0: Z80And(z80.B); break;
      case 0xA1: Z80And(z80.C); break;
      case 0xA2: Z80And(z80.D); break;
      case 0xA3: Z80And(z80.E); break;
      case 0xA4: Z80And(z80.H); break;
      case 0xA5: Z80And(z80.L); break;
      case 0xA6: Z80And(SmsReadByte(z80.HL)); break;
      case 0xA7: Z80And(z80.A); break;
      case 0xA8: Z80Xor(z80.B); break;
      case 0xA9: Z80Xor(z80.C); break;
      case 0xAA: Z80Xor(z80.D); break;
      case 0xAB: Z80Xor(z80.E); break;
      case 0xAC: Z80Xor(z80.H); break;
      case 0xAD: Z80Xor(z80.L); break;
      case 0xAE: Z80Xor(SmsReadByte(z80.HL)); break;
      case 0xAF: Z80Xor(z80.A); break;
      case 0xB0: Z80Or(z80.B); break;
      case 0xB1: Z80Or(z80.C); break;
      case 0xB2: Z80Or(z80.D); break;
      case 0xB3: Z80Or(z80.E); break;
      case 0xB4: Z80Or(z80.H); break;
      case 0xB5: Z80Or(z80.L); break;
      case 0xB6: Z80Or(SmsReadByte(z80.HL)); break;
      case 0xB7: Z80Or(z80.A); break;
      case 0xB8: Z80Cp(z80.B); break;
      case 0xB9: Z80Cp(z80.C); break;
      case 0xBA: Z80Cp(z80.D); break;
      case 0xBB: Z80Cp(z80.E); break;
      case 0xBC: Z80Cp(z80.H); break;
      case 0xBD: Z80Cp(z80.L); break;
      case 0xBE: Z80Cp(SmsReadByte(z80.HL)); break;
      case 0xBF: Z80Cp(z80.A); break;
      case 0xC6: Z80Add(p[1]); pc++; break;
      case 0xCE: Z80Adc(p[1]); pc++; break;
      case 0xD6: Z80Sub(p[1]); pc++; break;
      case 0xDE: Z80Sbc(p[1]); pc++; break;
      case 0xE6: Z80And(p[1]); pc++; break;
      case 0xEE: Z80Xor(p[1]); pc++; break;
      case 0xF6: Z80Or(p[1]); pc++; break;
      case 0xFE: Z80Cp(p[1]); pc++; break;

      // RET cc (+6 taken) / RET
      case 0xC0: if (!(z80.F & kFlagZ)) { pc = Z80Pop(); budget -= 6; } break;
      case 0xC8: if (z80.F & kFlagZ) { pc = Z80Pop(); budget -= 6; } break;
      case 0xD0: if (!(z80.F & kFlagC)) { pc = Z80Pop(); budget -= 6; } break;
      case 0xD8: if (z80.F & kFlagC) { pc = Z80Pop(); budget -= 6; } break;
      case 0xE0: if (!(z80.F & kFlagPV)) { pc = Z80Pop(); budget -= 6; } break;
      case 0xE8: if (z80.F & kFlagPV) { pc = Z80Pop(); budget -= 6; } break;
      case 0xF0: if (!(z80.F & kFlagS)) { pc = Z80Pop(); budget -= 6; } break;
      case 0xF8: if (z80.F & kFlagS) { pc = Z80Pop(); budget -= 6; } break;
      case 0xC9: pc = Z80Pop(); break;

      // JP cc,nn (+5 taken) / JP nn / JP (HL)
      case 0xC2: if (!(z80.F & kFlagZ)) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xCA: if (z80.F & kFlagZ) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xD2: if (!(z80.F & kFlagC)) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xDA: if (z80.F & kFlagC) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xE2: if (!(z80.F & kFlagPV)) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xEA: if (z80.F & kFlagPV) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xF2: if (!(z80.F & kFlagS)) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xFA: if (z80.F & kFlagS) { pc = Word(p); budget -= 5; } else { pc += 2; } break;
      case 0xC3: pc = Word(p); break;
      case 0xE9: pc = z80.HL; break;

      // CALL cc,nn (+7 taken) / CALL nn
#define Z80_CALL_IF(cond)                           \
  pc = static_cast<uint16_t>(pc + 2);               \
  if (cond) {                                       \
    Z80Push(pc);                                    \
    pc = Word(p);                                   \
    budget -= 7;                                    \
  }
      case 0xC4: Z80_CALL_IF(!(z80.F & kFlagZ)) break;
      case 0xCC: Z80_CALL_IF(z80.F & kFlagZ) break;
      case 0xD4: Z80_CALL_IF(!(z80.F & kFlagC)) break;
      case 0xDC: Z80_CALL_IF(z80.F & kFlagC) break;
      case 0xE4: Z80_CALL_IF(!(z80.F & kFlagPV)) break;
      case 0xEC: Z80_CALL_IF(z80.F & kFlagPV) break;
      case 0xF4: Z80_CALL_IF(!(z80.F & kFlagS)) break;
      case 0xFC: Z80_CALL_IF(z80.F & kFlagS) break;
#undef Z80_CALL_IF
      case 0xCD:
        Z80Push(static_cast<uint16_t>(pc + 2));
        pc = Word(p);
        break;

      // RST p
      case 0xC7: case 0xCF: case 0xD7: case 0xDF:
      case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        Z80Push(pc);
        pc = op & 0x38;
        break;

      // PUSH / POP
      case 0xC5: Z80Push(z80.BC); break;
      case 0xD5: Z80Push(z80.DE); break;
      case 0xE5: Z80Push(z80.HL); break;
      case 0xF5: Z80Push(z80.AF); break;
      case 0xC1: z80.BC = Z80Pop(); break;
      case 0xD1: z80.DE = Z80Pop(); break;
      case 0xE1: z80.HL = Z80Pop(); break;
      case 0xF1: z80.AF = Z80Pop(); break;

      case 0xD3:  // OUT (n),A
        pc++;
        z80PortWrite(p[1], z80.A, budget);
        break;
      case 0xDB:  // IN A,(n)
        pc++;
        z80.A = z80PortRead(p[1]);
        break;
      case 0xD9: {  // EXX
        uint16_t t = z80.BC; z80.BC = z80.altBC; z80.altBC = t;
        t = z80.DE; z80.DE = z80.altDE; z80.altDE = t;
        t = z80.HL; z80.HL = z80.altHL; z80.altHL = t;
        break;
      }
      case 0xE3: Z80ExchangeStackTop(z80.HL); break;
      case 0xEB: {
        uint16_t t = z80.DE; z80.DE = z80.HL; z80.HL = t;
        break;
      }
      case 0xF9: z80.SP = z80.HL; break;
      case 0xF3: z80.iff1 = z80.iff2 = 0; break;
      case 0xFB:  // EI: a pending request is taken before the next instruction
        z80.iff1 = z80.iff2 = 1;
        z80.nmiFlag = 0;
        op = TakeInterrupt(pc);
        if (op) goto injected;
        break;

      case 0xCB: {
        Z80Resume r = Z80ExecuteCb(p, pc, budget);
        pc = r.pc;
        budget = r.budget;
        break;
      }
      case 0xED: {
        Z80Resume r = Z80ExecuteEd(p, pc, budget);
        pc = r.pc;
        budget = r.budget;
        if (r.inject) {
          op = r.inject;
          goto injected;
        }
        break;
      }
      case 0xDD: case 0xFD: {
        Z80Resume r = Z80ExecuteIndex(p, pc, budget, op == 0xFD);
        pc = r.pc;
        budget = r.budget;
        break;
      }
    }
    continue;

  injected:
    // An opcode from the interrupt logic runs at once: no fetch, no budget
    // test. Any operand bytes it wanted read as a floating bus.
    window[0] = op;
    window[1] = window[2] = window[3] = 0xFF;
    p = window;
    goto execute;
  }
  z80.PC = pc;
}

void Z80SaveState(uint8_t out[kZ80StateBytes]) {
  for (size_t i = 0; i < kZ80StateBytes; i++) out[i] = 0;
  PutStored16(out + 0, z80.AF);
  PutStored16(out + 4, z80.BC);
  PutStored16(out + 8, z80.DE);
  PutStored16(out + 12, z80.HL);
  PutStored16(out + 16, z80.IX);
  PutStored16(out + 20, z80.IY);
  PutStored16(out + 24, z80.SP);
  PutStored16(out + 28, z80.PC);
  out[32] = z80.I;
  out[33] = z80.R;
  out[34] = z80.nmiFlag;
  out[35] = z80.im;
  out[36] = z80.iff1;
  out[37] = z80.iff2;
  out[38] = z80.busByte;
  out[39] = z80.halted;
  PutStored16(out + 40, z80.altAF);
  PutStored16(out + 44, z80.altBC);
  PutStored16(out + 48, z80.altDE);
  PutStored16(out + 52, z80.altHL);
}

void Z80LoadState(const uint8_t in[kZ80StateBytes]) {
  z80.AF = GetStored16(in + 0);
  z80.BC = GetStored16(in + 4);
  z80.DE = GetStored16(in + 8);
  z80.HL = GetStored16(in + 12);
  z80.IX = GetStored16(in + 16);
  z80.IY = GetStored16(in + 20);
  z80.SP = GetStored16(in + 24);
  z80.PC = GetStored16(in + 28);
  z80.I = in[32];
  z80.R = in[33];
  z80.nmiFlag = in[34];
  z80.im = in[35];
  z80.iff1 = in[36];
  z80.iff2 = in[37];
  z80.busByte = in[38];
  z80.halted = in[39];
  z80.altAF = GetStored16(in + 40);
  z80.altBC = GetStored16(in + 44);
  z80.altDE = GetStored16(in + 48);
  z80.altHL = GetStored16(in + 52);
}
