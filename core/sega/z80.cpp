// The Z80 core: reset, interrupt entry and the run loop with the unprefixed
// opcodes. The CB, ED and index groups live in their own files.
#include "core/sega/z80.h"

#include "core/state_encoding.h"
#include "core/sega/read_watch.h"
#include "core/sega/sega_debug.h"
#include "core/sega/z80_cb.h"
#include "core/sega/z80_ed.h"
#include "core/sega/z80_index.h"
#include "core/sega/z80_ops.h"


namespace {
uint8_t UnconnectedPortRead(uint8_t) { return 0xFF; }
void UnconnectedPortWrite(uint8_t, uint8_t, int32_t) {}
}  // namespace

Z80PortReadFn z80PortRead = UnconnectedPortRead;
Z80PortWriteFn z80PortWrite = UnconnectedPortWrite;

void Z80Reset() {
  sega.z80 = Z80State{};
  sega.z80.F = kFlagZ;
  sega.z80.IX = 0xFFFF;
  sega.z80.IY = 0xFFFF;
  sega.z80.SP = 0xFF00;
  sega.z80.busByte = 0xFF;
  // A scrambled byte of the image's CRC: nothing a game can foresee, yet the
  // same at every start, so two runs of a game repeat exactly.
  sega.z80.R = static_cast<uint8_t>((sega.romCrc * 0x9E3779B1u) >> 24);
}

uint8_t Z80Interrupt(uint16_t& pc) {
  if (sega.InterruptRequest == 0) return 0;
  // Any request wakes a halted processor, taken or not.
  if (sega.z80.halted) {
    sega.z80.halted = 0;
    pc = static_cast<uint16_t>(pc + 1);
  }
  if (sega.InterruptRequest & kNmiRequest) {
    sega.InterruptRequest &= static_cast<uint8_t>(~kNmiRequest);
    sega.z80.nmiFlag = 1;
    Z80Push(pc);
    pc = 0x0066;
    sega.z80.iff1 = 0;
    return 0;
  }
  if ((sega.InterruptRequest & kIrqRequest) && sega.z80.iff1) {
    sega.z80.iff1 = sega.z80.iff2 = 0;
    sega.InterruptRequest &= static_cast<uint8_t>(~kIrqRequest);
    switch (sega.z80.im) {
      case 1:
        return 0xFF;  // RST 38h
      case 2:
        Z80Push(pc);
        pc = SmsReadWord(static_cast<uint16_t>((sega.z80.I << 8) | sega.z80.busByte));
        return 0;
      default:
        return sega.z80.busByte;  // mode 0: the device's opcode, RST 38h on this bus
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

// The four bytes from pc read one by one, for an instruction that may cross
// into a page of another host block.
[[gnu::noinline]] const uint8_t* CopyAcrossPages(uint16_t pc, uint8_t window[4]) {
  for (int i = 0; i < 4; i++) window[i] = SmsReadByte(static_cast<uint16_t>(pc + i));
  return window;
}

// The operand after the opcode.
inline uint16_t Word(const uint8_t* p) { return Z80Operand16(p + 1); }

inline uint16_t JumpRelative(const uint8_t* p, uint16_t pc) {
  int32_t offset = static_cast<int8_t>(p[1]);
#if defined(__x86_64__) || defined(__i386__)
  // Sign-extended to the full register: left to itself the compiler extends
  // to 16 bits only, and that partial write waits on whatever last wrote the
  // register - the previous opcode's cycle-table load - which puts two loads
  // on every jump's path to its next fetch.
  asm("" : "+r"(offset));
#endif
  return static_cast<uint16_t>(pc + 1 + offset);
}

// The correction is chosen from A as it stands: 0x06 for a low digit above
// 9 or a half carry, 0x60 for a carry or A above 0x99; added after an
// addition, taken away after a subtraction. H afterwards: a carry out of
// the low digit after an addition, a borrow from it after a subtraction.
void Daa() {
  const unsigned a = sega.z80.A, low = a & 0x0F;
  const uint8_t f = sega.z80.F;
  const bool carry = (f & kFlagC) || a > 0x99;
  const unsigned correction = ((f & kFlagH) || low > 9 ? 0x06 : 0) | (carry ? 0x60 : 0);
  uint8_t half;
  if (f & kFlagN) {
    sega.z80.A = static_cast<uint8_t>(a - correction);
    half = (f & kFlagH) && low < 6 ? kFlagH : 0;
  } else {
    sega.z80.A = static_cast<uint8_t>(a + correction);
    half = low > 9 ? kFlagH : 0;
  }
  sega.z80.F = static_cast<uint8_t>(SzpFlagTable[sega.z80.A] | (f & (kFlags35 | kFlagN)) | half |
                                    (carry ? kFlagC : 0));
}

// The debugger's hook before the instruction at `at`, whose opcode fetch
// is the last of `fetches`; the pc to go on from (past the opcode). Out of
// the run loop, so that its call leaves the loop's registers alone.
[[gnu::noinline, gnu::cold]] uint16_t DebugStep(uint16_t at, uint32_t fetches) {
  Z80FoldFetches(fetches - 1);  // R as it stands before this fetch
  if (segaReadWatched) SegaFinishBlockReads();
  if (!segaDebugHook || sega.z80.halted) {  // a halted Z80 repeats its HALT
    segaDebugAt = at;
    return static_cast<uint16_t>(at + 1);
  }
  sega.z80.PC = at;
  const DebugHook& hook = *segaDebugHook;
  const bool changed =
      (!hook.lookAtEvery || *hook.lookAtEvery || hook.stopsAt[at]) && hook.beforeInstruction(at);
  segaDebugAt = sega.z80.PC;
  if (segaReadWatched) SegaLookAtReads(sega.z80.PC);
  if (!changed) return static_cast<uint16_t>(at + 1);
  return static_cast<uint16_t>(sega.z80.PC + 1);
}

template <bool kDebug>
void RunLoop(int32_t cycles) {
  // Threaded dispatch: every handler ends by testing the budget, fetching the
  // next opcode, charging its base cycles and jumping to its handler.
  // Two builds of this loop: the plain one, and one for the debugger whose
  // table leads every opcode to debug_step first (then on through the
  // plain table). A game without a hook runs the first, untouched.
#define Z80_ALL_HANDLERS \
      &&op_00, &&op_01, &&op_02, &&op_03, &&op_04, &&op_05, &&op_06, &&op_07, \
      &&op_08, &&op_09, &&op_0A, &&op_0B, &&op_0C, &&op_0D, &&op_0E, &&op_0F, \
      &&op_10, &&op_11, &&op_12, &&op_13, &&op_14, &&op_15, &&op_16, &&op_17, \
      &&op_18, &&op_19, &&op_1A, &&op_1B, &&op_1C, &&op_1D, &&op_1E, &&op_1F, \
      &&op_20, &&op_21, &&op_22, &&op_23, &&op_24, &&op_25, &&op_26, &&op_27, \
      &&op_28, &&op_29, &&op_2A, &&op_2B, &&op_2C, &&op_2D, &&op_2E, &&op_2F, \
      &&op_30, &&op_31, &&op_32, &&op_33, &&op_34, &&op_35, &&op_36, &&op_37, \
      &&op_38, &&op_39, &&op_3A, &&op_3B, &&op_3C, &&op_3D, &&op_3E, &&op_3F, \
      &&op_40, &&op_41, &&op_42, &&op_43, &&op_44, &&op_45, &&op_46, &&op_47, \
      &&op_48, &&op_49, &&op_4A, &&op_4B, &&op_4C, &&op_4D, &&op_4E, &&op_4F, \
      &&op_50, &&op_51, &&op_52, &&op_53, &&op_54, &&op_55, &&op_56, &&op_57, \
      &&op_58, &&op_59, &&op_5A, &&op_5B, &&op_5C, &&op_5D, &&op_5E, &&op_5F, \
      &&op_60, &&op_61, &&op_62, &&op_63, &&op_64, &&op_65, &&op_66, &&op_67, \
      &&op_68, &&op_69, &&op_6A, &&op_6B, &&op_6C, &&op_6D, &&op_6E, &&op_6F, \
      &&op_70, &&op_71, &&op_72, &&op_73, &&op_74, &&op_75, &&op_76, &&op_77, \
      &&op_78, &&op_79, &&op_7A, &&op_7B, &&op_7C, &&op_7D, &&op_7E, &&op_7F, \
      &&op_80, &&op_81, &&op_82, &&op_83, &&op_84, &&op_85, &&op_86, &&op_87, \
      &&op_88, &&op_89, &&op_8A, &&op_8B, &&op_8C, &&op_8D, &&op_8E, &&op_8F, \
      &&op_90, &&op_91, &&op_92, &&op_93, &&op_94, &&op_95, &&op_96, &&op_97, \
      &&op_98, &&op_99, &&op_9A, &&op_9B, &&op_9C, &&op_9D, &&op_9E, &&op_9F, \
      &&op_A0, &&op_A1, &&op_A2, &&op_A3, &&op_A4, &&op_A5, &&op_A6, &&op_A7, \
      &&op_A8, &&op_A9, &&op_AA, &&op_AB, &&op_AC, &&op_AD, &&op_AE, &&op_AF, \
      &&op_B0, &&op_B1, &&op_B2, &&op_B3, &&op_B4, &&op_B5, &&op_B6, &&op_B7, \
      &&op_B8, &&op_B9, &&op_BA, &&op_BB, &&op_BC, &&op_BD, &&op_BE, &&op_BF, \
      &&op_C0, &&op_C1, &&op_C2, &&op_C3, &&op_C4, &&op_C5, &&op_C6, &&op_C7, \
      &&op_C8, &&op_C9, &&op_CA, &&op_CB, &&op_CC, &&op_CD, &&op_CE, &&op_CF, \
      &&op_D0, &&op_D1, &&op_D2, &&op_D3, &&op_D4, &&op_D5, &&op_D6, &&op_D7, \
      &&op_D8, &&op_D9, &&op_DA, &&op_DB, &&op_DC, &&op_DD, &&op_DE, &&op_DF, \
      &&op_E0, &&op_E1, &&op_E2, &&op_E3, &&op_E4, &&op_E5, &&op_E6, &&op_E7, \
      &&op_E8, &&op_E9, &&op_EA, &&op_EB, &&op_EC, &&op_ED, &&op_EE, &&op_EF, \
      &&op_F0, &&op_F1, &&op_F2, &&op_F3, &&op_F4, &&op_F5, &&op_F6, &&op_F7, \
      &&op_F8, &&op_F9, &&op_FA, &&op_FB, &&op_FC, &&op_FD, &&op_FE, &&op_FF
  static void* const kPlainHandlers[256] = {Z80_ALL_HANDLERS};
#undef Z80_ALL_HANDLERS
#define Z80_DEBUG_16 &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, \
      &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step,   \
      &&debug_step, &&debug_step, &&debug_step
#define Z80_DEBUG_64 Z80_DEBUG_16, Z80_DEBUG_16, Z80_DEBUG_16, Z80_DEBUG_16
  static void* const kDebugHandlers[256] = {Z80_DEBUG_64, Z80_DEBUG_64, Z80_DEBUG_64, Z80_DEBUG_64};
#undef Z80_DEBUG_64
#undef Z80_DEBUG_16
  static void* const* const kHandlers = kDebug ? kDebugHandlers : kPlainHandlers;
  int32_t budget = cycles;
  uint16_t pc = sega.z80.PC;
  // Opcode fetches since R was last brought up to date: R's low seven bits
  // count them, and they are folded in where R is read or written (the ED
  // group) and at the end of the run.
  uint32_t fetches = 0;
  const uint8_t* p;
  unsigned op;  // the opcode byte, kept wide for the table look-ups
  // Holds an instruction whose bytes cross a 1 KB page (its host block may
  // end there) or an opcode supplied by an interrupt.
  uint8_t window[4];

#define Z80_NEXT                                                        \
  do {                                                                  \
    if (budget <= 0) goto done;                                         \
    p = reinterpret_cast<const uint8_t*>(sega.ReadPageTable[pc >> 10] + pc); \
    op = *p;                                                            \
    pc = static_cast<uint16_t>(pc + 1);                                 \
    fetches++;                                                          \
    budget -= BaseCycleTable[op];                                       \
    goto *kHandlers[op];                                                \
  } while (0)

// The handlers that read operand bytes start with this: when the instruction
// may run past its 1 KB page (whose host block can end there), its bytes are
// read one by one. An opcode from the interrupt logic already has its own.
#define Z80_OPERANDS                                                                \
  do {                                                                            \
    if (((pc - 1) & 0x3FF) > 0x3FC && p != window) [[unlikely]]                   \
      p = CopyAcrossPages(static_cast<uint16_t>(pc - 1), window);                 \
  } while (0)

  op = TakeInterrupt(pc);
  if (op) goto injected;
  Z80_NEXT;

      op_00: Z80_NEXT;  // NOP

      // LD rr,nn / LD (rr),A / LD A,(rr) / INC rr / DEC rr / ADD HL,rr
      op_01: Z80_OPERANDS; sega.z80.BC = Word(p); pc += 2; Z80_NEXT;
      op_11: Z80_OPERANDS; sega.z80.DE = Word(p); pc += 2; Z80_NEXT;
      op_21: Z80_OPERANDS; sega.z80.HL = Word(p); pc += 2; Z80_NEXT;
      op_31: Z80_OPERANDS; sega.z80.SP = Word(p); pc += 2; Z80_NEXT;
      op_02: SmsWriteByte(sega.z80.BC, sega.z80.A); Z80_NEXT;
      op_12: SmsWriteByte(sega.z80.DE, sega.z80.A); Z80_NEXT;
      op_0A: sega.z80.A = SmsReadByte(sega.z80.BC); Z80_NEXT;
      op_1A: sega.z80.A = SmsReadByte(sega.z80.DE); Z80_NEXT;
      op_03: sega.z80.BC++; Z80_NEXT;
      op_13: sega.z80.DE++; Z80_NEXT;
      op_23: sega.z80.HL++; Z80_NEXT;
      op_33: sega.z80.SP++; Z80_NEXT;
      op_0B: sega.z80.BC--; Z80_NEXT;
      op_1B: sega.z80.DE--; Z80_NEXT;
      op_2B: sega.z80.HL--; Z80_NEXT;
      op_3B: sega.z80.SP--; Z80_NEXT;
      op_09: sega.z80.HL = Z80Add16(sega.z80.HL, sega.z80.BC); Z80_NEXT;
      op_19: sega.z80.HL = Z80Add16(sega.z80.HL, sega.z80.DE); Z80_NEXT;
      op_29: sega.z80.HL = Z80Add16(sega.z80.HL, sega.z80.HL); Z80_NEXT;
      op_39: sega.z80.HL = Z80Add16(sega.z80.HL, sega.z80.SP); Z80_NEXT;

      // INC r / DEC r / LD r,n
      op_04: sega.z80.B = Z80Inc(sega.z80.B); Z80_NEXT;
      op_0C: sega.z80.C = Z80Inc(sega.z80.C); Z80_NEXT;
      op_14: sega.z80.D = Z80Inc(sega.z80.D); Z80_NEXT;
      op_1C: sega.z80.E = Z80Inc(sega.z80.E); Z80_NEXT;
      op_24: sega.z80.H = Z80Inc(sega.z80.H); Z80_NEXT;
      op_2C: sega.z80.L = Z80Inc(sega.z80.L); Z80_NEXT;
      op_3C: sega.z80.A = Z80Inc(sega.z80.A); Z80_NEXT;
      op_34: SmsWriteByte(sega.z80.HL, Z80Inc(SmsReadByte(sega.z80.HL))); Z80_NEXT;
      op_05: sega.z80.B = Z80Dec(sega.z80.B); Z80_NEXT;
      op_0D: sega.z80.C = Z80Dec(sega.z80.C); Z80_NEXT;
      op_15: sega.z80.D = Z80Dec(sega.z80.D); Z80_NEXT;
      op_1D: sega.z80.E = Z80Dec(sega.z80.E); Z80_NEXT;
      op_25: sega.z80.H = Z80Dec(sega.z80.H); Z80_NEXT;
      op_2D: sega.z80.L = Z80Dec(sega.z80.L); Z80_NEXT;
      op_3D: sega.z80.A = Z80Dec(sega.z80.A); Z80_NEXT;
      op_35: SmsWriteByte(sega.z80.HL, Z80Dec(SmsReadByte(sega.z80.HL))); Z80_NEXT;
      op_06: Z80_OPERANDS; sega.z80.B = p[1]; pc++; Z80_NEXT;
      op_0E: Z80_OPERANDS; sega.z80.C = p[1]; pc++; Z80_NEXT;
      op_16: Z80_OPERANDS; sega.z80.D = p[1]; pc++; Z80_NEXT;
      op_1E: Z80_OPERANDS; sega.z80.E = p[1]; pc++; Z80_NEXT;
      op_26: Z80_OPERANDS; sega.z80.H = p[1]; pc++; Z80_NEXT;
      op_2E: Z80_OPERANDS; sega.z80.L = p[1]; pc++; Z80_NEXT;
      op_3E: Z80_OPERANDS; sega.z80.A = p[1]; pc++; Z80_NEXT;
      op_36: Z80_OPERANDS; SmsWriteByte(sega.z80.HL, p[1]); pc++; Z80_NEXT;

      // Accumulator rotates: S, Z, P/V and bits 3, 5 kept.
      op_07:
        sega.z80.A = static_cast<uint8_t>((sega.z80.A << 1) | (sega.z80.A >> 7));
        sega.z80.F = (sega.z80.F & 0xEC) | (sega.z80.A & kFlagC);
        Z80_NEXT;
      op_0F:
        sega.z80.F = (sega.z80.F & 0xEC) | (sega.z80.A & kFlagC);
        sega.z80.A = static_cast<uint8_t>((sega.z80.A >> 1) | (sega.z80.A << 7));
        Z80_NEXT;
      op_17: {
        uint8_t carry = sega.z80.A >> 7;
        sega.z80.A = static_cast<uint8_t>((sega.z80.A << 1) | (sega.z80.F & kFlagC));
        sega.z80.F = (sega.z80.F & 0xEC) | carry;
        Z80_NEXT;
      }
      op_1F: {
        uint8_t carry = sega.z80.A & kFlagC;
        sega.z80.A = static_cast<uint8_t>((sega.z80.A >> 1) | ((sega.z80.F & kFlagC) << 7));
        sega.z80.F = (sega.z80.F & 0xEC) | carry;
        Z80_NEXT;
      }

      op_08: {  // EX AF,AF'
        uint16_t t = sega.z80.AF;
        sega.z80.AF = sega.z80.altAF;
        sega.z80.altAF = t;
        Z80_NEXT;
      }
      op_10: Z80_OPERANDS;  // DJNZ e
        if (--sega.z80.B) {
          pc = JumpRelative(p, pc);
          budget -= 5;
        } else {
          pc++;
        }
        Z80_NEXT;
      op_18: Z80_OPERANDS; pc = JumpRelative(p, pc); Z80_NEXT;
      op_20: Z80_OPERANDS; if (!(sega.z80.F & kFlagZ)) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } Z80_NEXT;
      op_28: Z80_OPERANDS; if (sega.z80.F & kFlagZ) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } Z80_NEXT;
      op_30: Z80_OPERANDS; if (!(sega.z80.F & kFlagC)) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } Z80_NEXT;
      op_38: Z80_OPERANDS; if (sega.z80.F & kFlagC) { pc = JumpRelative(p, pc); budget -= 5; } else { pc++; } Z80_NEXT;

      op_22: Z80_OPERANDS; SmsWriteWord(Word(p), sega.z80.HL); pc += 2; Z80_NEXT;
      op_2A: Z80_OPERANDS; sega.z80.HL = SmsReadWord(Word(p)); pc += 2; Z80_NEXT;
      op_32: Z80_OPERANDS; SmsWriteByte(Word(p), sega.z80.A); pc += 2; Z80_NEXT;
      op_3A: Z80_OPERANDS; sega.z80.A = SmsReadByte(Word(p)); pc += 2; Z80_NEXT;
      op_27: Daa(); Z80_NEXT;
      op_2F: sega.z80.A ^= 0xFF; sega.z80.F |= kFlagH | kFlagN; Z80_NEXT;
      op_37: sega.z80.F = (sega.z80.F & 0xEC) | kFlagC; Z80_NEXT;
      op_3F:
        sega.z80.F = static_cast<uint8_t>((sega.z80.F & 0xEC) | ((sega.z80.F & kFlagC) << 4) |
                                     ((sega.z80.F & kFlagC) ^ kFlagC));
        Z80_NEXT;

      // LD r,r'
      op_40: Z80_NEXT;
      op_41: sega.z80.B = sega.z80.C; Z80_NEXT;
      op_42: sega.z80.B = sega.z80.D; Z80_NEXT;
      op_43: sega.z80.B = sega.z80.E; Z80_NEXT;
      op_44: sega.z80.B = sega.z80.H; Z80_NEXT;
      op_45: sega.z80.B = sega.z80.L; Z80_NEXT;
      op_46: sega.z80.B = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_47: sega.z80.B = sega.z80.A; Z80_NEXT;
      op_48: sega.z80.C = sega.z80.B; Z80_NEXT;
      op_49: Z80_NEXT;
      op_4A: sega.z80.C = sega.z80.D; Z80_NEXT;
      op_4B: sega.z80.C = sega.z80.E; Z80_NEXT;
      op_4C: sega.z80.C = sega.z80.H; Z80_NEXT;
      op_4D: sega.z80.C = sega.z80.L; Z80_NEXT;
      op_4E: sega.z80.C = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_4F: sega.z80.C = sega.z80.A; Z80_NEXT;
      op_50: sega.z80.D = sega.z80.B; Z80_NEXT;
      op_51: sega.z80.D = sega.z80.C; Z80_NEXT;
      op_52: Z80_NEXT;
      op_53: sega.z80.D = sega.z80.E; Z80_NEXT;
      op_54: sega.z80.D = sega.z80.H; Z80_NEXT;
      op_55: sega.z80.D = sega.z80.L; Z80_NEXT;
      op_56: sega.z80.D = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_57: sega.z80.D = sega.z80.A; Z80_NEXT;
      op_58: sega.z80.E = sega.z80.B; Z80_NEXT;
      op_59: sega.z80.E = sega.z80.C; Z80_NEXT;
      op_5A: sega.z80.E = sega.z80.D; Z80_NEXT;
      op_5B: Z80_NEXT;
      op_5C: sega.z80.E = sega.z80.H; Z80_NEXT;
      op_5D: sega.z80.E = sega.z80.L; Z80_NEXT;
      op_5E: sega.z80.E = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_5F: sega.z80.E = sega.z80.A; Z80_NEXT;
      op_60: sega.z80.H = sega.z80.B; Z80_NEXT;
      op_61: sega.z80.H = sega.z80.C; Z80_NEXT;
      op_62: sega.z80.H = sega.z80.D; Z80_NEXT;
      op_63: sega.z80.H = sega.z80.E; Z80_NEXT;
      op_64: Z80_NEXT;
      op_65: sega.z80.H = sega.z80.L; Z80_NEXT;
      op_66: sega.z80.H = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_67: sega.z80.H = sega.z80.A; Z80_NEXT;
      op_68: sega.z80.L = sega.z80.B; Z80_NEXT;
      op_69: sega.z80.L = sega.z80.C; Z80_NEXT;
      op_6A: sega.z80.L = sega.z80.D; Z80_NEXT;
      op_6B: sega.z80.L = sega.z80.E; Z80_NEXT;
      op_6C: sega.z80.L = sega.z80.H; Z80_NEXT;
      op_6D: Z80_NEXT;
      op_6E: sega.z80.L = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_6F: sega.z80.L = sega.z80.A; Z80_NEXT;
      op_70: SmsWriteByte(sega.z80.HL, sega.z80.B); Z80_NEXT;
      op_71: SmsWriteByte(sega.z80.HL, sega.z80.C); Z80_NEXT;
      op_72: SmsWriteByte(sega.z80.HL, sega.z80.D); Z80_NEXT;
      op_73: SmsWriteByte(sega.z80.HL, sega.z80.E); Z80_NEXT;
      op_74: SmsWriteByte(sega.z80.HL, sega.z80.H); Z80_NEXT;
      op_75: SmsWriteByte(sega.z80.HL, sega.z80.L); Z80_NEXT;
      op_77: SmsWriteByte(sega.z80.HL, sega.z80.A); Z80_NEXT;
      op_78: sega.z80.A = sega.z80.B; Z80_NEXT;
      op_79: sega.z80.A = sega.z80.C; Z80_NEXT;
      op_7A: sega.z80.A = sega.z80.D; Z80_NEXT;
      op_7B: sega.z80.A = sega.z80.E; Z80_NEXT;
      op_7C: sega.z80.A = sega.z80.H; Z80_NEXT;
      op_7D: sega.z80.A = sega.z80.L; Z80_NEXT;
      op_7E: sega.z80.A = SmsReadByte(sega.z80.HL); Z80_NEXT;
      op_7F: Z80_NEXT;

      op_76:  // HALT: sit on the opcode until a request arrives
        sega.z80.halted = 1;
        pc = static_cast<uint16_t>(pc - 1);
        budget = 0;
        Z80_NEXT;

      // ALU A,r
      op_80: Z80Add(sega.z80.B); Z80_NEXT;
      op_81: Z80Add(sega.z80.C); Z80_NEXT;
      op_82: Z80Add(sega.z80.D); Z80_NEXT;
      op_83: Z80Add(sega.z80.E); Z80_NEXT;
      op_84: Z80Add(sega.z80.H); Z80_NEXT;
      op_85: Z80Add(sega.z80.L); Z80_NEXT;
      op_86: Z80Add(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_87: Z80Add(sega.z80.A); Z80_NEXT;
      op_88: Z80Adc(sega.z80.B); Z80_NEXT;
      op_89: Z80Adc(sega.z80.C); Z80_NEXT;
      op_8A: Z80Adc(sega.z80.D); Z80_NEXT;
      op_8B: Z80Adc(sega.z80.E); Z80_NEXT;
      op_8C: Z80Adc(sega.z80.H); Z80_NEXT;
      op_8D: Z80Adc(sega.z80.L); Z80_NEXT;
      op_8E: Z80Adc(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_8F: Z80Adc(sega.z80.A); Z80_NEXT;
      op_90: Z80Sub(sega.z80.B); Z80_NEXT;
      op_91: Z80Sub(sega.z80.C); Z80_NEXT;
      op_92: Z80Sub(sega.z80.D); Z80_NEXT;
      op_93: Z80Sub(sega.z80.E); Z80_NEXT;
      op_94: Z80Sub(sega.z80.H); Z80_NEXT;
      op_95: Z80Sub(sega.z80.L); Z80_NEXT;
      op_96: Z80Sub(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_97: Z80Sub(sega.z80.A); Z80_NEXT;
      op_98: Z80Sbc(sega.z80.B); Z80_NEXT;
      op_99: Z80Sbc(sega.z80.C); Z80_NEXT;
      op_9A: Z80Sbc(sega.z80.D); Z80_NEXT;
      op_9B: Z80Sbc(sega.z80.E); Z80_NEXT;
      op_9C: Z80Sbc(sega.z80.H); Z80_NEXT;
      op_9D: Z80Sbc(sega.z80.L); Z80_NEXT;
      op_9E: Z80Sbc(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_9F: Z80Sbc(sega.z80.A); Z80_NEXT;
      op_A0: Z80And(sega.z80.B); Z80_NEXT;
      op_A1: Z80And(sega.z80.C); Z80_NEXT;
      op_A2: Z80And(sega.z80.D); Z80_NEXT;
      op_A3: Z80And(sega.z80.E); Z80_NEXT;
      op_A4: Z80And(sega.z80.H); Z80_NEXT;
      op_A5: Z80And(sega.z80.L); Z80_NEXT;
      op_A6: Z80And(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_A7: Z80And(sega.z80.A); Z80_NEXT;
      op_A8: Z80Xor(sega.z80.B); Z80_NEXT;
      op_A9: Z80Xor(sega.z80.C); Z80_NEXT;
      op_AA: Z80Xor(sega.z80.D); Z80_NEXT;
      op_AB: Z80Xor(sega.z80.E); Z80_NEXT;
      op_AC: Z80Xor(sega.z80.H); Z80_NEXT;
      op_AD: Z80Xor(sega.z80.L); Z80_NEXT;
      op_AE: Z80Xor(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_AF: Z80Xor(sega.z80.A); Z80_NEXT;
      op_B0: Z80Or(sega.z80.B); Z80_NEXT;
      op_B1: Z80Or(sega.z80.C); Z80_NEXT;
      op_B2: Z80Or(sega.z80.D); Z80_NEXT;
      op_B3: Z80Or(sega.z80.E); Z80_NEXT;
      op_B4: Z80Or(sega.z80.H); Z80_NEXT;
      op_B5: Z80Or(sega.z80.L); Z80_NEXT;
      op_B6: Z80Or(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_B7: Z80Or(sega.z80.A); Z80_NEXT;
      op_B8: Z80Cp(sega.z80.B); Z80_NEXT;
      op_B9: Z80Cp(sega.z80.C); Z80_NEXT;
      op_BA: Z80Cp(sega.z80.D); Z80_NEXT;
      op_BB: Z80Cp(sega.z80.E); Z80_NEXT;
      op_BC: Z80Cp(sega.z80.H); Z80_NEXT;
      op_BD: Z80Cp(sega.z80.L); Z80_NEXT;
      op_BE: Z80Cp(SmsReadByte(sega.z80.HL)); Z80_NEXT;
      op_BF: Z80Cp(sega.z80.A); Z80_NEXT;
      op_C6: Z80_OPERANDS; Z80Add(p[1]); pc++; Z80_NEXT;
      op_CE: Z80_OPERANDS; Z80Adc(p[1]); pc++; Z80_NEXT;
      op_D6: Z80_OPERANDS; Z80Sub(p[1]); pc++; Z80_NEXT;
      op_DE: Z80_OPERANDS; Z80Sbc(p[1]); pc++; Z80_NEXT;
      op_E6: Z80_OPERANDS; Z80And(p[1]); pc++; Z80_NEXT;
      op_EE: Z80_OPERANDS; Z80Xor(p[1]); pc++; Z80_NEXT;
      op_F6: Z80_OPERANDS; Z80Or(p[1]); pc++; Z80_NEXT;
      op_FE: Z80_OPERANDS; Z80Cp(p[1]); pc++; Z80_NEXT;

      // RET cc (+6 taken) / RET
      op_C0: if (!(sega.z80.F & kFlagZ)) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_C8: if (sega.z80.F & kFlagZ) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_D0: if (!(sega.z80.F & kFlagC)) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_D8: if (sega.z80.F & kFlagC) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_E0: if (!(sega.z80.F & kFlagPV)) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_E8: if (sega.z80.F & kFlagPV) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_F0: if (!(sega.z80.F & kFlagS)) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_F8: if (sega.z80.F & kFlagS) { pc = Z80Pop(); budget -= 6; } Z80_NEXT;
      op_C9: pc = Z80Pop(); Z80_NEXT;

      // JP cc,nn (+5 taken) / JP nn / JP (HL)
      op_C2: Z80_OPERANDS; if (!(sega.z80.F & kFlagZ)) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_CA: Z80_OPERANDS; if (sega.z80.F & kFlagZ) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_D2: Z80_OPERANDS; if (!(sega.z80.F & kFlagC)) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_DA: Z80_OPERANDS; if (sega.z80.F & kFlagC) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_E2: Z80_OPERANDS; if (!(sega.z80.F & kFlagPV)) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_EA: Z80_OPERANDS; if (sega.z80.F & kFlagPV) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_F2: Z80_OPERANDS; if (!(sega.z80.F & kFlagS)) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_FA: Z80_OPERANDS; if (sega.z80.F & kFlagS) { pc = Word(p); budget -= 5; } else { pc += 2; } Z80_NEXT;
      op_C3: Z80_OPERANDS; pc = Word(p); Z80_NEXT;
      op_E9: pc = sega.z80.HL; Z80_NEXT;

      // CALL cc,nn (+7 taken) / CALL nn
#define Z80_CALL_IF(cond)                           \
  pc = static_cast<uint16_t>(pc + 2);               \
  if (cond) {                                       \
    Z80Push(pc);                                    \
    pc = Word(p);                                   \
    budget -= 7;                                    \
  }
      op_C4: Z80_OPERANDS; Z80_CALL_IF(!(sega.z80.F & kFlagZ)) Z80_NEXT;
      op_CC: Z80_OPERANDS; Z80_CALL_IF(sega.z80.F & kFlagZ) Z80_NEXT;
      op_D4: Z80_OPERANDS; Z80_CALL_IF(!(sega.z80.F & kFlagC)) Z80_NEXT;
      op_DC: Z80_OPERANDS; Z80_CALL_IF(sega.z80.F & kFlagC) Z80_NEXT;
      op_E4: Z80_OPERANDS; Z80_CALL_IF(!(sega.z80.F & kFlagPV)) Z80_NEXT;
      op_EC: Z80_OPERANDS; Z80_CALL_IF(sega.z80.F & kFlagPV) Z80_NEXT;
      op_F4: Z80_OPERANDS; Z80_CALL_IF(!(sega.z80.F & kFlagS)) Z80_NEXT;
      op_FC: Z80_OPERANDS; Z80_CALL_IF(sega.z80.F & kFlagS) Z80_NEXT;
#undef Z80_CALL_IF
      op_CD: Z80_OPERANDS;
        Z80Push(static_cast<uint16_t>(pc + 2));
        pc = Word(p);
        Z80_NEXT;

      // RST p
      op_C7: op_CF: op_D7: op_DF:
      op_E7: op_EF: op_F7: op_FF:
        Z80Push(pc);
        pc = op & 0x38;
        Z80_NEXT;

      // PUSH / POP
      op_C5: Z80Push(sega.z80.BC); Z80_NEXT;
      op_D5: Z80Push(sega.z80.DE); Z80_NEXT;
      op_E5: Z80Push(sega.z80.HL); Z80_NEXT;
      op_F5: Z80Push(sega.z80.AF); Z80_NEXT;
      op_C1: sega.z80.BC = Z80Pop(); Z80_NEXT;
      op_D1: sega.z80.DE = Z80Pop(); Z80_NEXT;
      op_E1: sega.z80.HL = Z80Pop(); Z80_NEXT;
      op_F1: sega.z80.AF = Z80Pop(); Z80_NEXT;

      op_D3: Z80_OPERANDS;  // OUT (n),A
        pc++;
        z80PortWrite(p[1], sega.z80.A, budget);
        Z80_NEXT;
      op_DB: Z80_OPERANDS;  // IN A,(n)
        pc++;
        sega.z80.A = z80PortRead(p[1]);
        Z80_NEXT;
      op_D9: {  // EXX
        uint16_t t = sega.z80.BC; sega.z80.BC = sega.z80.altBC; sega.z80.altBC = t;
        t = sega.z80.DE; sega.z80.DE = sega.z80.altDE; sega.z80.altDE = t;
        t = sega.z80.HL; sega.z80.HL = sega.z80.altHL; sega.z80.altHL = t;
        Z80_NEXT;
      }
      op_E3: Z80ExchangeStackTop(sega.z80.HL); Z80_NEXT;
      op_EB: {
        uint16_t t = sega.z80.DE; sega.z80.DE = sega.z80.HL; sega.z80.HL = t;
        Z80_NEXT;
      }
      op_F9: sega.z80.SP = sega.z80.HL; Z80_NEXT;
      op_F3: sega.z80.iff1 = sega.z80.iff2 = 0; Z80_NEXT;
      op_FB:  // EI: a pending request is taken before the next instruction
        sega.z80.iff1 = sega.z80.iff2 = 1;
        sega.z80.nmiFlag = 0;
        op = TakeInterrupt(pc);
        if (op) goto injected;
        Z80_NEXT;

      op_CB: Z80_OPERANDS; {
        fetches++;
        Z80Resume r = Z80ExecuteCb(p, pc, budget);
        pc = r.pc;
        budget = r.budget;
        Z80_NEXT;
      }
      op_ED: Z80_OPERANDS; {
        Z80FoldFetches(fetches + 1);  // LD A,R reads R with both fetches counted
        fetches = 0;
        Z80Resume r = Z80ExecuteEd(p, pc, budget);
        pc = r.pc;
        budget = r.budget;
        if (r.inject) {
          op = r.inject;
          goto injected;
        }
        Z80_NEXT;
      }
      op_DD: Z80_OPERANDS; {
        Z80Resume r = z80_index::ExecuteIndex<z80_index::UseIx>(p, pc, budget);
        fetches += r.fetched;
        pc = r.pc;
        budget = r.budget;
        Z80_NEXT;
      }
      op_FD: Z80_OPERANDS; {
        Z80Resume r = z80_index::ExecuteIndex<z80_index::UseIy>(p, pc, budget);
        fetches += r.fetched;
        pc = r.pc;
        budget = r.budget;
        Z80_NEXT;
      }

injected:
  // An opcode from the interrupt logic runs at once: no fetch, no budget
  // test. Any operand bytes it wanted read as a floating bus.
  window[0] = op;
  window[1] = window[2] = window[3] = 0xFF;
  p = window;
  budget -= BaseCycleTable[op];
  goto *kPlainHandlers[op];

done:
  sega.z80.PC = pc;
  Z80FoldFetches(fetches);
  return;

debug_step:
  // The opcode has been fetched and charged, pc moved past it: the hook
  // sees the state before the instruction, then the opcode at pc (which it
  // may have moved) runs from the plain table. Most instructions, where the
  // hook has nothing to look at and no watched read can come, go straight on.
  // (A halted Z80 repeats its HALT: the address kept is the HALT's all the
  // same.)
  if (const DebugHook* const hook = segaDebugHook; hook && hook->lookAtEvery) [[likely]] {
    const uint16_t at = static_cast<uint16_t>(pc - 1);
    if (!*hook->lookAtEvery && !hook->stopsAt[at] && !(segaReadWatched && SegaReadsToLookAt(op))) [[likely]] {
      segaDebugAt = at;
      goto *kPlainHandlers[op];
    }
  }
  budget += BaseCycleTable[op];
  pc = DebugStep(static_cast<uint16_t>(pc - 1), fetches);
  fetches = 1;
  p = reinterpret_cast<const uint8_t*>(sega.ReadPageTable[(pc - 1) >> 10] + static_cast<uint16_t>(pc - 1));
  op = *p;
  budget -= BaseCycleTable[op];
  goto *kPlainHandlers[op];
#undef Z80_NEXT
#undef Z80_OPERANDS
}

}  // namespace

void Z80Run(int32_t cycles) {
  if (segaDebugHook) [[unlikely]] RunLoop<true>(cycles);
  else RunLoop<false>(cycles);
}

void Z80SaveState(uint8_t out[kZ80StateBytes]) {
  for (size_t i = 0; i < kZ80StateBytes; i++) out[i] = 0;
  PutStored16(out + 0, sega.z80.AF);
  PutStored16(out + 4, sega.z80.BC);
  PutStored16(out + 8, sega.z80.DE);
  PutStored16(out + 12, sega.z80.HL);
  PutStored16(out + 16, sega.z80.IX);
  PutStored16(out + 20, sega.z80.IY);
  PutStored16(out + 24, sega.z80.SP);
  PutStored16(out + 28, sega.z80.PC);
  out[32] = sega.z80.I;
  out[33] = sega.z80.R;
  out[34] = sega.z80.nmiFlag;
  out[35] = sega.z80.im;
  out[36] = sega.z80.iff1;
  out[37] = sega.z80.iff2;
  out[38] = sega.z80.busByte;
  out[39] = sega.z80.halted;
  PutStored16(out + 40, sega.z80.altAF);
  PutStored16(out + 44, sega.z80.altBC);
  PutStored16(out + 48, sega.z80.altDE);
  PutStored16(out + 52, sega.z80.altHL);
}

void Z80LoadState(const uint8_t in[kZ80StateBytes]) {
  sega.z80.AF = GetStored16(in + 0);
  sega.z80.BC = GetStored16(in + 4);
  sega.z80.DE = GetStored16(in + 8);
  sega.z80.HL = GetStored16(in + 12);
  sega.z80.IX = GetStored16(in + 16);
  sega.z80.IY = GetStored16(in + 20);
  sega.z80.SP = GetStored16(in + 24);
  sega.z80.PC = GetStored16(in + 28);
  sega.z80.I = in[32];
  sega.z80.R = in[33];
  sega.z80.nmiFlag = in[34];
  sega.z80.im = in[35];
  sega.z80.iff1 = in[36];
  sega.z80.iff2 = in[37];
  sega.z80.busByte = in[38];
  sega.z80.halted = in[39];
  sega.z80.altAF = GetStored16(in + 40);
  sega.z80.altBC = GetStored16(in + 44);
  sega.z80.altDE = GetStored16(in + 48);
  sega.z80.altHL = GetStored16(in + 52);
}
