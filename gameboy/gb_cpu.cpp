// The processor's run loop: timer catch-up, interrupt dispatch, instruction
// fetch straight from host memory, and the unprefixed opcode switch.
#include "gameboy/gb_cpu.h"

#include "gameboy/gb_cpu_ops.h"
#include "gameboy/gb_memory.h"

using namespace gbcpu;

GbCpuState gbCpu;
GbTimerState gbTimer;
uint8_t interruptFlags = 0;
uint8_t interruptEnable = 0;
int32_t speedFactor = 1;
int32_t speedSwitchArmed = 0;

namespace {

// The TIMA steps that fell due since the last catch-up, all at once: k steps
// of one period each, so that timerNext passes cycleCounter.
void TimerCatchUp() {
  if (!gbTimer.timerEnabled) return;
  const int32_t due = static_cast<int16_t>(static_cast<uint16_t>(gbTimer.cycleCounter - gbTimer.timerNext));
  if (due <= 0) return;
  // A period that moves timerNext by nothing (0, or a multiple of 65536
  // from a damaged state file) takes one step and no more.
  const uint32_t period = static_cast<uint32_t>(gbTimer.timerPeriod) & 0xFFFF;
  const uint32_t steps = period == 0 ? 1 : (static_cast<uint32_t>(due) + period - 1) / period;
  gbTimer.timerNext = static_cast<uint16_t>(gbTimer.timerNext + steps * static_cast<uint32_t>(gbTimer.timerPeriod));
  const uint32_t tima = gbTimer.tima + steps;
  if (tima <= 0xFF) {
    gbTimer.tima = static_cast<uint8_t>(tima);
    return;
  }
  // Past the first overflow TIMA starts again from TMA, overflowing every
  // 256 - TMA steps; each overflow requests the interrupt.
  gbTimer.tima = static_cast<uint8_t>(gbTimer.tma + (tima - 0x100) % (0x100u - gbTimer.tma));
  interruptFlags |= 0x04;
}

// The quick test that most slices fail: GbDispatchInterrupt finds nothing
// to do unless this holds.
inline bool InterruptMayBeTaken() {
  return (gbCpu.ime || gbCpu.halted) && (interruptEnable & interruptFlags & 0x1F) != 0;
}

}  // namespace

void GbCpuStateToBytes(uint8_t out[kGbCpuStateBytes]) {
  for (int i = 0; i < kGbCpuStateBytes; ++i) out[i] = 0;
  out[0] = gbCpu.f;
  out[1] = gbCpu.a;
  out[4] = gbCpu.c;
  out[5] = gbCpu.b;
  out[8] = gbCpu.e;
  out[9] = gbCpu.d;
  out[12] = gbCpu.l;
  out[13] = gbCpu.h;
  out[16] = static_cast<uint8_t>(gbCpu.sp);
  out[17] = static_cast<uint8_t>(gbCpu.sp >> 8);
  out[20] = static_cast<uint8_t>(gbCpu.pc);
  out[21] = static_cast<uint8_t>(gbCpu.pc >> 8);
  out[24] = gbCpu.ime;
  out[25] = gbCpu.halted;
}

void GbCpuStateFromBytes(const uint8_t in[kGbCpuStateBytes]) {
  gbCpu.f = in[0] & 0xF0;
  gbCpu.a = in[1];
  gbCpu.c = in[4];
  gbCpu.b = in[5];
  gbCpu.e = in[8];
  gbCpu.d = in[9];
  gbCpu.l = in[12];
  gbCpu.h = in[13];
  gbCpu.sp = static_cast<uint16_t>(in[16] | in[17] << 8);
  gbCpu.pc = static_cast<uint16_t>(in[20] | in[21] << 8);
  gbCpu.ime = in[24];
  gbCpu.halted = in[25];
}

void GbCpuReset() {
  gbCpu = GbCpuState{};
  gbCpu.a = 0x11;  // presents itself as a Game Boy Color
  gbCpu.f = 0x20;
  gbCpu.b = 0x00;
  gbCpu.c = 0x13;
  gbCpu.d = 0x00;
  gbCpu.e = 0xD8;
  gbCpu.h = 0x01;
  gbCpu.l = 0x4D;
  gbCpu.sp = 0xFFFE;
  gbCpu.pc = 0x0100;
}

uint16_t GbReadWord(uint16_t addr) {
  const uint8_t lo = GbReadByte(addr);
  return static_cast<uint16_t>(lo | GbReadByte(static_cast<uint16_t>(addr + 1)) << 8);
}

void GbWriteWord(uint16_t addr, uint16_t value) {
  GbWriteByte(addr, static_cast<uint8_t>(value));
  GbWriteByte(static_cast<uint16_t>(addr + 1), static_cast<uint8_t>(value >> 8));
}

void GbPush(uint16_t value) {
  gbCpu.sp = static_cast<uint16_t>(gbCpu.sp - 1);
  GbWriteByte(gbCpu.sp, static_cast<uint8_t>(value >> 8));
  gbCpu.sp = static_cast<uint16_t>(gbCpu.sp - 1);
  GbWriteByte(gbCpu.sp, static_cast<uint8_t>(value));
}

uint16_t GbPop() {
  const uint8_t lo = GbReadByte(gbCpu.sp);
  gbCpu.sp = static_cast<uint16_t>(gbCpu.sp + 1);
  const uint8_t hi = GbReadByte(gbCpu.sp);
  gbCpu.sp = static_cast<uint16_t>(gbCpu.sp + 1);
  return static_cast<uint16_t>(hi << 8 | lo);
}

uint16_t GbDispatchInterrupt(uint16_t pc) {
  if (!gbCpu.ime && !gbCpu.halted) return pc;
  const uint8_t pending = interruptEnable & interruptFlags & 0x1F;
  if (pending == 0) return pc;
  if (gbCpu.halted) {
    pc = static_cast<uint16_t>(pc + 1);  // step over the HALT or STOP opcode
    gbCpu.halted = 0;
    // With interrupts off the processor only wakes: the request stays in IF.
    if (!gbCpu.ime) return pc;
  }
  GbPush(pc);
  gbCpu.ime = 0;
  for (int bit = 0; bit < 5; ++bit) {
    if (pending & (1 << bit)) {
      interruptFlags = static_cast<uint8_t>(interruptFlags & ~(1 << bit));
      return static_cast<uint16_t>(0x0040 + bit * 8);
    }
  }
  return pc;  // not reached: pending has a bit set
}

// The opcode cases that differ only in their operand codes are spelled out by
// these macros, so each case reads and writes fixed registers.
#define GB_LD_ROW(dst)                                                        \
  case 0x40 + (dst) * 8 + 0: WriteR(r, dst, ReadR(r, 0)); break;              \
  case 0x40 + (dst) * 8 + 1: WriteR(r, dst, ReadR(r, 1)); break;              \
  case 0x40 + (dst) * 8 + 2: WriteR(r, dst, ReadR(r, 2)); break;              \
  case 0x40 + (dst) * 8 + 3: WriteR(r, dst, ReadR(r, 3)); break;              \
  case 0x40 + (dst) * 8 + 4: WriteR(r, dst, ReadR(r, 4)); break;              \
  case 0x40 + (dst) * 8 + 5: WriteR(r, dst, ReadR(r, 5)); break;              \
  case 0x40 + (dst) * 8 + 7: WriteR(r, dst, ReadR(r, 7)); break;
#define GB_ALU_ROW(op)                                                        \
  case 0x80 + (op) * 8 + 0: Alu(r, op, r.b); break;                           \
  case 0x80 + (op) * 8 + 1: Alu(r, op, r.c); break;                           \
  case 0x80 + (op) * 8 + 2: Alu(r, op, r.d); break;                           \
  case 0x80 + (op) * 8 + 3: Alu(r, op, r.e); break;                           \
  case 0x80 + (op) * 8 + 4: Alu(r, op, r.h); break;                           \
  case 0x80 + (op) * 8 + 5: Alu(r, op, r.l); break;                           \
  case 0x80 + (op) * 8 + 6: Alu(r, op, GbReadByte(Hl(r))); break;             \
  case 0x80 + (op) * 8 + 7: Alu(r, op, r.a); break;                           \
  case 0xC6 + (op) * 8: Alu(r, op, FetchImmediate(r)); break;

void GbCpuRun(int32_t cycles) {
  const int32_t budget = cycles * speedFactor;
  gbTimer.cycleCounter = static_cast<uint16_t>(gbTimer.cycleCounter + budget);
  TimerCatchUp();
  if (InterruptMayBeTaken()) gbCpu.pc = GbDispatchInterrupt(gbCpu.pc);

  Regs r{gbCpu.a, gbCpu.f, gbCpu.b, gbCpu.c, gbCpu.d, gbCpu.e, gbCpu.h, gbCpu.l, gbCpu.sp, gbCpu.pc,
         budget, nullptr, 0, 0};
  SetFetchBase(r, r.pc);

  while (r.budget > 0) {
    const uint8_t op = FetchByte(r, r.pc);
    r.pc = static_cast<uint16_t>(r.pc + 1);
    r.budget -= GbCycleTable[op];
    switch (op) {
      case 0x00: break;  // NOP
      case 0x01: { const uint16_t v = FetchWord(r, r.pc); r.b = v >> 8; r.c = v & 0xFF; r.pc += 2; break; }
      case 0x11: { const uint16_t v = FetchWord(r, r.pc); r.d = v >> 8; r.e = v & 0xFF; r.pc += 2; break; }
      case 0x21: { const uint16_t v = FetchWord(r, r.pc); SetHl(r, v); r.pc += 2; break; }
      case 0x31: r.sp = FetchWord(r, r.pc); r.pc += 2; break;
      case 0x02: GbWriteByte(Word(r.b, r.c), r.a); break;
      case 0x12: GbWriteByte(Word(r.d, r.e), r.a); break;
      case 0x0A: r.a = GbReadByte(Word(r.b, r.c)); break;
      case 0x1A: r.a = GbReadByte(Word(r.d, r.e)); break;
      case 0x22: GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) + 1); break;
      case 0x32: GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) - 1); break;
      case 0x2A: r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) + 1); break;
      case 0x3A: r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) - 1); break;
      case 0x03: { const uint16_t v = Word(r.b, r.c) + 1; r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0x13: { const uint16_t v = Word(r.d, r.e) + 1; r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0x23: SetHl(r, Hl(r) + 1); break;
      case 0x33: r.sp = static_cast<uint16_t>(r.sp + 1); break;
      case 0x0B: { const uint16_t v = Word(r.b, r.c) - 1; r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0x1B: { const uint16_t v = Word(r.d, r.e) - 1; r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0x2B: SetHl(r, Hl(r) - 1); break;
      case 0x3B: r.sp = static_cast<uint16_t>(r.sp - 1); break;
      case 0x04: r.b = Inc(r, r.b); break;
      case 0x0C: r.c = Inc(r, r.c); break;
      case 0x14: r.d = Inc(r, r.d); break;
      case 0x1C: r.e = Inc(r, r.e); break;
      case 0x24: r.h = Inc(r, r.h); break;
      case 0x2C: r.l = Inc(r, r.l); break;
      case 0x34: GbWriteByte(Hl(r), Inc(r, GbReadByte(Hl(r)))); break;
      case 0x3C: r.a = Inc(r, r.a); break;
      case 0x05: r.b = Dec(r, r.b); break;
      case 0x0D: r.c = Dec(r, r.c); break;
      case 0x15: r.d = Dec(r, r.d); break;
      case 0x1D: r.e = Dec(r, r.e); break;
      case 0x25: r.h = Dec(r, r.h); break;
      case 0x2D: r.l = Dec(r, r.l); break;
      case 0x35: GbWriteByte(Hl(r), Dec(r, GbReadByte(Hl(r)))); break;
      case 0x3D: r.a = Dec(r, r.a); break;
      case 0x06: r.b = FetchImmediate(r); break;
      case 0x0E: r.c = FetchImmediate(r); break;
      case 0x16: r.d = FetchImmediate(r); break;
      case 0x1E: r.e = FetchImmediate(r); break;
      case 0x26: r.h = FetchImmediate(r); break;
      case 0x2E: r.l = FetchImmediate(r); break;
      case 0x36: { const uint8_t v = FetchImmediate(r); GbWriteByte(Hl(r), v); break; }
      case 0x3E: r.a = FetchImmediate(r); break;
      case 0x07: {  // RLCA
        const bool carry = r.a & 0x80;
        r.a = static_cast<uint8_t>(r.a << 1 | r.a >> 7);
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x0F: {  // RRCA
        const bool carry = r.a & 1;
        r.a = static_cast<uint8_t>(r.a >> 1 | r.a << 7);
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x17: {  // RLA
        const bool carry = r.a & 0x80;
        r.a = static_cast<uint8_t>(r.a << 1 | (Flag(r, kFlagC) ? 1 : 0));
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x1F: {  // RRA
        const bool carry = r.a & 1;
        r.a = static_cast<uint8_t>(r.a >> 1 | (Flag(r, kFlagC) ? 0x80 : 0));
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x08: GbWriteWord(FetchWord(r, r.pc), r.sp); r.pc += 2; break;  // LD (nn),SP
      case 0x09: AddHl(r, Word(r.b, r.c)); break;
      case 0x19: AddHl(r, Word(r.d, r.e)); break;
      case 0x29: AddHl(r, Hl(r)); break;
      case 0x39: AddHl(r, r.sp); break;
      case 0x10:  // STOP
        if (speedSwitchArmed) {
          r.pc = static_cast<uint16_t>(r.pc + 1);  // the operand byte
          speedSwitchArmed = 0;
          if (speedFactor == 1) {
            speedFactor = 2;
            r.budget *= 2;
          } else {
            speedFactor = 1;
            r.budget >>= 1;
          }
        } else {
          r.pc = static_cast<uint16_t>(r.pc - 1);
          gbCpu.halted = 1;
          r.budget = 0;
        }
        break;
      case 0x18: {  // JR e: the table's 8 only
        const int8_t e = static_cast<int8_t>(FetchImmediate(r));
        r.pc = static_cast<uint16_t>(r.pc + e);
        break;
      }
      case 0x20: JrCond(r, !Flag(r, kFlagZ)); break;
      case 0x28: JrCond(r, Flag(r, kFlagZ)); break;
      case 0x30: JrCond(r, !Flag(r, kFlagC)); break;
      case 0x38: JrCond(r, Flag(r, kFlagC)); break;
      case 0x27: Daa(r); break;
      case 0x2F: r.a = static_cast<uint8_t>(~r.a); r.f |= kFlagN | kFlagH; break;
      case 0x37: r.f = static_cast<uint8_t>((r.f & 0x8F) | kFlagC); break;
      case 0x3F: r.f = static_cast<uint8_t>((r.f & 0x9F) ^ kFlagC); break;
      GB_LD_ROW(0)
      GB_LD_ROW(1)
      GB_LD_ROW(2)
      GB_LD_ROW(3)
      GB_LD_ROW(4)
      GB_LD_ROW(5)
      GB_LD_ROW(7)
      case 0x46: r.b = GbReadByte(Hl(r)); break;
      case 0x4E: r.c = GbReadByte(Hl(r)); break;
      case 0x56: r.d = GbReadByte(Hl(r)); break;
      case 0x5E: r.e = GbReadByte(Hl(r)); break;
      case 0x66: r.h = GbReadByte(Hl(r)); break;
      case 0x6E: r.l = GbReadByte(Hl(r)); break;
      case 0x7E: r.a = GbReadByte(Hl(r)); break;
      case 0x70: GbWriteByte(Hl(r), r.b); break;
      case 0x71: GbWriteByte(Hl(r), r.c); break;
      case 0x72: GbWriteByte(Hl(r), r.d); break;
      case 0x73: GbWriteByte(Hl(r), r.e); break;
      case 0x74: GbWriteByte(Hl(r), r.h); break;
      case 0x75: GbWriteByte(Hl(r), r.l); break;
      case 0x77: GbWriteByte(Hl(r), r.a); break;
      case 0x76:  // HALT: wait on the opcode; the rest of the slice is dropped
        if (!gbCpu.ime && (interruptEnable & interruptFlags & 0x1F) != 0) [[unlikely]] {
          HaltBug(r);
          break;
        }
        r.pc = static_cast<uint16_t>(r.pc - 1);
        gbCpu.halted = 1;
        r.budget = 0;
        break;
      GB_ALU_ROW(0)
      GB_ALU_ROW(1)
      GB_ALU_ROW(2)
      GB_ALU_ROW(3)
      GB_ALU_ROW(4)
      GB_ALU_ROW(5)
      GB_ALU_ROW(6)
      GB_ALU_ROW(7)
      case 0xC0: RetCond(r, !Flag(r, kFlagZ)); break;
      case 0xC8: RetCond(r, Flag(r, kFlagZ)); break;
      case 0xD0: RetCond(r, !Flag(r, kFlagC)); break;
      case 0xD8: RetCond(r, Flag(r, kFlagC)); break;
      case 0xC9: Jump(r, Pop(r)); break;
      case 0xD9: Jump(r, Pop(r)); gbCpu.ime = 1; break;  // RETI: no dispatch until the next point
      case 0xC1: { const uint16_t v = Pop(r); r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0xD1: { const uint16_t v = Pop(r); r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0xE1: SetHl(r, Pop(r)); break;
      case 0xF1: { const uint16_t v = Pop(r); r.a = v >> 8; r.f = v & 0xF0; break; }
      case 0xC5: Push(r, Word(r.b, r.c)); break;
      case 0xD5: Push(r, Word(r.d, r.e)); break;
      case 0xE5: Push(r, Hl(r)); break;
      case 0xF5: Push(r, Word(r.a, r.f)); break;
      case 0xC2:  // JP NZ,nn: a taken jump reads its target through the map
        if (!Flag(r, kFlagZ)) {
          Jump(r, GbReadWord(r.pc));
          r.budget -= 4;
        } else {
          r.pc = static_cast<uint16_t>(r.pc + 2);
        }
        break;
      case 0xCA: JpCond(r, Flag(r, kFlagZ)); break;
      case 0xD2: JpCond(r, !Flag(r, kFlagC)); break;
      case 0xDA: JpCond(r, Flag(r, kFlagC)); break;
      case 0xC3: Jump(r, FetchWord(r, r.pc)); break;
      case 0xC4: CallCond(r, !Flag(r, kFlagZ)); break;
      case 0xCC: CallCond(r, Flag(r, kFlagZ)); break;
      case 0xD4: CallCond(r, !Flag(r, kFlagC)); break;
      case 0xDC: CallCond(r, Flag(r, kFlagC)); break;
      case 0xCD: {  // CALL nn: the table's 12 only
        const uint16_t target = FetchWord(r, r.pc);
        Push(r, static_cast<uint16_t>(r.pc + 2));
        Jump(r, target);
        break;
      }
      case 0xC7: case 0xCF: case 0xD7: case 0xDF:
      case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        Push(r, r.pc);
        Jump(r, op & 0x38);
        break;
      case 0xCB: {
        const uint8_t second = FetchImmediate(r);
        r.budget -= ExecuteCb(r, second);
        break;
      }
      case 0xE0: {  // LDH (n),A
        const uint8_t n = FetchImmediate(r);
        GbWriteByte(static_cast<uint16_t>(0xFF00 | n), r.a);
        if (n == 0xFF) DispatchInSlice(r);
        break;
      }
      case 0xF0: {  // LDH A,(n)
        const uint8_t n = FetchImmediate(r);
        r.a = GbReadByte(static_cast<uint16_t>(0xFF00 | n));
        if (n == 0x41 && PeekCodeByte(r, r.pc) == 0xE6) {
          // A loop that only spins on STAT: AND m, then a short JR back that
          // would be taken. End the slice on the AND.
          const uint8_t m = PeekCodeByte(r, static_cast<uint16_t>(r.pc + 1));
          const uint8_t jrOp = PeekCodeByte(r, static_cast<uint16_t>(r.pc + 2));
          const uint8_t d = PeekCodeByte(r, static_cast<uint16_t>(r.pc + 3));
          if (d >= 0xF9 && ((jrOp == 0x20 && (r.a & m) != 0) || (jrOp == 0x28 && (r.a & m) == 0))) {
            r.budget = 0;
          }
        }
        break;
      }
      case 0xE2:  // LD (C),A
        GbWriteByte(static_cast<uint16_t>(0xFF00 | r.c), r.a);
        if (r.c == 0xFF) DispatchInSlice(r);
        break;
      case 0xF2: r.a = GbReadByte(static_cast<uint16_t>(0xFF00 | r.c)); break;
      case 0xE3: {  // EX (SP),HL
        const uint16_t v = GbReadWord(r.sp);
        GbWriteWord(r.sp, Hl(r));
        SetHl(r, v);
        break;
      }
      case 0xE8: r.sp = SpPlusOffset(r, FetchImmediate(r)); break;  // ADD SP,e
      case 0xF8: SetHl(r, SpPlusOffset(r, FetchImmediate(r))); break;  // LD HL,SP+e
      case 0xE9: Jump(r, Hl(r)); break;
      case 0xF9: r.sp = Hl(r); break;
      case 0xEA: GbWriteByte(FetchWord(r, r.pc), r.a); r.pc += 2; break;
      case 0xFA: r.a = GbReadByte(FetchWord(r, r.pc)); r.pc += 2; break;
      case 0xF3: gbCpu.ime = 0; break;
      case 0xFB:
        gbCpu.ime = 1;
        if (interruptEnable & interruptFlags) DispatchInSlice(r);
        break;
      default: break;  // D3 DB DD E4 EB EC ED F4 FC FD: one-byte no-operations
    }
  }

  gbCpu.a = r.a;
  gbCpu.f = r.f;
  gbCpu.b = r.b;
  gbCpu.c = r.c;
  gbCpu.d = r.d;
  gbCpu.e = r.e;
  gbCpu.h = r.h;
  gbCpu.l = r.l;
  gbCpu.sp = r.sp;
  gbCpu.pc = r.pc;
}
