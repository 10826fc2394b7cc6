// The processor's run loop: timer catch-up, interrupt dispatch, instruction
// fetch straight from host memory, and the unprefixed opcode switch.
#include "core/gameboy/gb_cpu.h"

#include "core/gameboy/gb_cpu_ops.h"
#include "core/gameboy/gb_debug.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"

using namespace gbcpu;


namespace {

// The TIMA steps that fell due since the last catch-up, all at once: k steps
// of one period each, so that timerNext passes cycleCounter.
void TimerCatchUp() {
  if (!gb.timer.timerEnabled) return;
  const int32_t due = static_cast<int16_t>(static_cast<uint16_t>(gb.timer.cycleCounter - gb.timer.timerNext));
  if (due <= 0) return;
  // A period that moves timerNext by nothing (0, or a multiple of 65536
  // from a damaged state file) takes one step and no more.
  const uint32_t period = static_cast<uint32_t>(gb.timer.timerPeriod) & 0xFFFF;
  const uint32_t steps = period == 0 ? 1 : (static_cast<uint32_t>(due) + period - 1) / period;
  gb.timer.timerNext = static_cast<uint16_t>(gb.timer.timerNext + steps * static_cast<uint32_t>(gb.timer.timerPeriod));
  const uint32_t tima = gb.timer.tima + steps;
  if (tima <= 0xFF) {
    gb.timer.tima = static_cast<uint8_t>(tima);
    return;
  }
  // Past the first overflow TIMA starts again from TMA, overflowing every
  // 256 - TMA steps; each overflow requests the interrupt.
  gb.timer.tima = static_cast<uint8_t>(gb.timer.tma + (tima - 0x100) % (0x100u - gb.timer.tma));
  gb.interruptFlags |= 0x04;
}

// The quick test that most slices fail: GbDispatchInterrupt finds nothing
// to do unless this holds.
inline bool InterruptMayBeTaken() {
  return (gb.cpu.ime || gb.cpu.halted) && (gb.interruptEnable & gb.interruptFlags & 0x1F) != 0;
}

}  // namespace

void GbCpuStateToBytes(uint8_t out[kGbCpuStateBytes]) {
  for (int i = 0; i < kGbCpuStateBytes; ++i) out[i] = 0;
  out[0] = gb.cpu.f;
  out[1] = gb.cpu.a;
  out[4] = gb.cpu.c;
  out[5] = gb.cpu.b;
  out[8] = gb.cpu.e;
  out[9] = gb.cpu.d;
  out[12] = gb.cpu.l;
  out[13] = gb.cpu.h;
  out[16] = static_cast<uint8_t>(gb.cpu.sp);
  out[17] = static_cast<uint8_t>(gb.cpu.sp >> 8);
  out[20] = static_cast<uint8_t>(gb.cpu.pc);
  out[21] = static_cast<uint8_t>(gb.cpu.pc >> 8);
  out[24] = gb.cpu.ime;
  out[25] = gb.cpu.halted;
}

void GbCpuStateFromBytes(const uint8_t in[kGbCpuStateBytes]) {
  gb.cpu.f = in[0] & 0xF0;
  gb.cpu.a = in[1];
  gb.cpu.c = in[4];
  gb.cpu.b = in[5];
  gb.cpu.e = in[8];
  gb.cpu.d = in[9];
  gb.cpu.l = in[12];
  gb.cpu.h = in[13];
  gb.cpu.sp = static_cast<uint16_t>(in[16] | in[17] << 8);
  gb.cpu.pc = static_cast<uint16_t>(in[20] | in[21] << 8);
  gb.cpu.ime = in[24];
  gb.cpu.halted = in[25] == kGbStopped ? kGbStopped : (in[25] ? 1 : 0);
}

void GbCpuReset() {
  gb.cpu = GbCpuState{};
  // The Game Boy Color presents itself with A = 0x11, the monochrome
  // console with A = 0x01 (and its own flags).
  const bool mono = gb.game.model == GbModel::Monochrome;
  gb.cpu.a = mono ? 0x01 : 0x11;
  gb.cpu.f = mono ? 0xB0 : 0x20;
  gb.cpu.b = 0x00;
  gb.cpu.c = 0x13;
  gb.cpu.d = 0x00;
  gb.cpu.e = 0xD8;
  gb.cpu.h = 0x01;
  gb.cpu.l = 0x4D;
  gb.cpu.sp = 0xFFFE;
  gb.cpu.pc = 0x0100;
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
  gb.cpu.sp = static_cast<uint16_t>(gb.cpu.sp - 1);
  GbWriteByte(gb.cpu.sp, static_cast<uint8_t>(value >> 8));
  gb.cpu.sp = static_cast<uint16_t>(gb.cpu.sp - 1);
  GbWriteByte(gb.cpu.sp, static_cast<uint8_t>(value));
}

uint16_t GbPop() {
  const uint8_t lo = GbReadByte(gb.cpu.sp);
  gb.cpu.sp = static_cast<uint16_t>(gb.cpu.sp + 1);
  const uint8_t hi = GbReadByte(gb.cpu.sp);
  gb.cpu.sp = static_cast<uint16_t>(gb.cpu.sp + 1);
  return static_cast<uint16_t>(hi << 8 | lo);
}

uint16_t GbDispatchInterrupt(uint16_t pc) {
  if (!gb.cpu.ime && !gb.cpu.halted) return pc;
  if (gb.cpu.halted == kGbStopped) return pc;  // only a joypad line ends it
  const uint8_t pending = gb.interruptEnable & gb.interruptFlags & 0x1F;
  if (pending == 0) return pc;
  if (gb.cpu.halted) {
    pc = static_cast<uint16_t>(pc + 1);  // step over the HALT or STOP opcode
    gb.cpu.halted = 0;
    // With interrupts off the processor only wakes: the request stays in IF.
    if (!gb.cpu.ime) return pc;
  }
  GbPush(pc);
  gb.cpu.ime = 0;
  for (int bit = 0; bit < 5; ++bit) {
    if (pending & (1 << bit)) {
      gb.interruptFlags = static_cast<uint8_t>(gb.interruptFlags & ~(1 << bit));
      return static_cast<uint16_t>(0x0040 + bit * 8);
    }
  }
  return pc;  // not reached: pending has a bit set
}

// The code of opcode n starts at label op_n, where its cost is charged;
// NEXT ends an instruction.
#define OP(n) \
  op_##n:     \
  r.budget -= GbCycleTable[n];
#define NEXT                                \
  do {                                      \
    if (r.budget <= 0) goto done;           \
    const uint8_t next = FetchByte(r, r.pc); \
    r.pc = static_cast<uint16_t>(r.pc + 1);  \
    goto* kOps[next];                       \
  } while (0)
#define GB_OP_LABELS(h)                                                                          \
  &&op_0x##h##0, &&op_0x##h##1, &&op_0x##h##2, &&op_0x##h##3, &&op_0x##h##4, &&op_0x##h##5,       \
      &&op_0x##h##6, &&op_0x##h##7, &&op_0x##h##8, &&op_0x##h##9, &&op_0x##h##A, &&op_0x##h##B, \
      &&op_0x##h##C, &&op_0x##h##D, &&op_0x##h##E, &&op_0x##h##F

// The opcodes that differ only in their operand codes are spelled out by
// these macros, so each reads and writes fixed registers. A row of eight
// opcodes is the low (0-7) or high (8-F) half of the opcodes 0xh0-0xhF.
#define GB_LABEL(hi, lo) \
  op_0x##hi##lo:           \
  r.budget -= GbCycleTable[0x##hi##lo];
#define GB_LD_ONE(hi, lo, dst, src) GB_LABEL(hi, lo) WriteR(r, dst, ReadR(r, src)); NEXT;
#define GB_LD_ROW_LOW(dst, hi)                                                                         \
  GB_LD_ONE(hi, 0, dst, 0) GB_LD_ONE(hi, 1, dst, 1) GB_LD_ONE(hi, 2, dst, 2) GB_LD_ONE(hi, 3, dst, 3) \
  GB_LD_ONE(hi, 4, dst, 4) GB_LD_ONE(hi, 5, dst, 5) GB_LD_ONE(hi, 7, dst, 7)
#define GB_LD_ROW_HIGH(dst, hi)                                                                        \
  GB_LD_ONE(hi, 8, dst, 0) GB_LD_ONE(hi, 9, dst, 1) GB_LD_ONE(hi, A, dst, 2) GB_LD_ONE(hi, B, dst, 3) \
  GB_LD_ONE(hi, C, dst, 4) GB_LD_ONE(hi, D, dst, 5) GB_LD_ONE(hi, F, dst, 7)
#define GB_LD_ROW(dst, hi, half) GB_LD_ROW_##half(dst, hi)
#define GB_ALU_ONE(hi, lo, aluOp, value) GB_LABEL(hi, lo) Alu(r, aluOp, value); NEXT;
#define GB_ALU_ROW_LOW(aluOp, hi)                                                               \
  GB_ALU_ONE(hi, 0, aluOp, r.b) GB_ALU_ONE(hi, 1, aluOp, r.c) GB_ALU_ONE(hi, 2, aluOp, r.d)        \
  GB_ALU_ONE(hi, 3, aluOp, r.e) GB_ALU_ONE(hi, 4, aluOp, r.h) GB_ALU_ONE(hi, 5, aluOp, r.l)        \
  GB_ALU_ONE(hi, 6, aluOp, GbReadByte(Hl(r))) GB_ALU_ONE(hi, 7, aluOp, r.a)
#define GB_ALU_ROW_HIGH(aluOp, hi)                                                              \
  GB_ALU_ONE(hi, 8, aluOp, r.b) GB_ALU_ONE(hi, 9, aluOp, r.c) GB_ALU_ONE(hi, A, aluOp, r.d)        \
  GB_ALU_ONE(hi, B, aluOp, r.e) GB_ALU_ONE(hi, C, aluOp, r.h) GB_ALU_ONE(hi, D, aluOp, r.l)        \
  GB_ALU_ONE(hi, E, aluOp, GbReadByte(Hl(r))) GB_ALU_ONE(hi, F, aluOp, r.a)
#define GB_RST(n) OP(n) Push(r, r.pc); Jump(r, (n) & 0x38); NEXT;
#define GB_ALU_ROW(aluOp, hi, half, immediate) \
  GB_ALU_ROW_##half(aluOp, hi) OP(immediate) Alu(r, aluOp, FetchImmediate(r)); NEXT;

namespace {

template <bool kDebug>
void RunSlice(int32_t cycles) {
  const int32_t budget = cycles * gb.speedFactor;
  gb.timer.cycleCounter = static_cast<uint16_t>(gb.timer.cycleCounter + budget);
  TimerCatchUp();
  if (gb.serial.bitsLeft) GbSerialCatchUp(budget);
  if (InterruptMayBeTaken()) gb.cpu.pc = GbDispatchInterrupt(gb.cpu.pc);

  Regs r{gb.cpu.a, gb.cpu.f, gb.cpu.b, gb.cpu.c, gb.cpu.d, gb.cpu.e, gb.cpu.h, gb.cpu.l, gb.cpu.sp, gb.cpu.pc,
         budget, nullptr, 0, 0};
  SetFetchBase(r, r.pc);

  // Threaded dispatch: every instruction ends by fetching the next one and
  // jumping to its code through the table, so each has a jump of its own.
  // Two builds of this loop: the plain one, and one for the debugger (or a
  // fixed LY) whose table leads every opcode to debug_step first, then on
  // through the plain table. A game without either runs the first, untouched.
  static const void* const kPlainOps[256] = {
      GB_OP_LABELS(0), GB_OP_LABELS(1), GB_OP_LABELS(2), GB_OP_LABELS(3), GB_OP_LABELS(4), GB_OP_LABELS(5),
      GB_OP_LABELS(6), GB_OP_LABELS(7), GB_OP_LABELS(8), GB_OP_LABELS(9), GB_OP_LABELS(A), GB_OP_LABELS(B),
      GB_OP_LABELS(C), GB_OP_LABELS(D), GB_OP_LABELS(E), GB_OP_LABELS(F),
  };
#define GB_DEBUG_16 &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, \
      &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step, &&debug_step,  \
      &&debug_step, &&debug_step, &&debug_step
#define GB_DEBUG_64 GB_DEBUG_16, GB_DEBUG_16, GB_DEBUG_16, GB_DEBUG_16
  static const void* const kDebugOps[256] = {GB_DEBUG_64, GB_DEBUG_64, GB_DEBUG_64, GB_DEBUG_64};
#undef GB_DEBUG_64
#undef GB_DEBUG_16
  static const void* const* const kOps = kDebug ? kDebugOps : kPlainOps;
  // The CB group's bodies by the second byte: (HL) forms (low three bits 6)
  // to cb_hl, the others by operation.
#define GB_CB_ROW(body) &&cb_##body, &&cb_##body, &&cb_##body, &&cb_##body, &&cb_##body, &&cb_##body, \
      &&cb_hl, &&cb_##body
#define GB_CB_ROWS8(body) GB_CB_ROW(body), GB_CB_ROW(body), GB_CB_ROW(body), GB_CB_ROW(body), \
      GB_CB_ROW(body), GB_CB_ROW(body), GB_CB_ROW(body), GB_CB_ROW(body)
  static const void* const kCbBodies[256] = {
      GB_CB_ROW(rlc), GB_CB_ROW(rrc), GB_CB_ROW(rl), GB_CB_ROW(rr),
      GB_CB_ROW(sla), GB_CB_ROW(sra), GB_CB_ROW(swap), GB_CB_ROW(srl),
      GB_CB_ROWS8(bit), GB_CB_ROWS8(res), GB_CB_ROWS8(set),
  };
#undef GB_CB_ROWS8
#undef GB_CB_ROW
  uint8_t cbOp = 0;  // the CB group's second byte
  NEXT;

debug_step: {
    // The opcode has been fetched and pc moved past it; the hook sees the
    // state before the instruction and may change it.
    // Only where the hook has something to look at is it called: the
    // registers are stored for it and read back.
    const uint16_t at = static_cast<uint16_t>(r.pc - 1);
    const DebugHook* const hook = gbDebugHook;
    if (hook) {
      // A halted processor repeats its HALT: no instruction.
      if ((!hook->lookAtEvery || *hook->lookAtEvery || hook->stopsAt[at]) && !gb.cpu.halted) [[unlikely]] {
        gb.cpu.a = r.a, gb.cpu.f = r.f, gb.cpu.sp = r.sp, gb.cpu.pc = at;
        if (hook->beforeInstruction(at)) {
          r.a = gb.cpu.a, r.f = gb.cpu.f, r.sp = gb.cpu.sp;
          r.pc = static_cast<uint16_t>(gb.cpu.pc + 1);
          SetFetchBase(r, gb.cpu.pc);
        }
      }
      gbDebugAt = static_cast<uint16_t>(r.pc - 1);
    }
    const uint8_t op = FetchByte(r, static_cast<uint16_t>(r.pc - 1));
    if (op == 0xF0 && gbFixedLy >= 0 && PeekCodeByte(r, r.pc) == 0x44) {
      r.budget -= GbCycleTable[0xF0];
      r.pc = static_cast<uint16_t>(r.pc + 1);
      r.a = static_cast<uint8_t>(gbFixedLy);
      NEXT;
    }
    goto* kPlainOps[op];
  }

    OP(0x00) NEXT;  // NOP
    OP(0x01) { const uint16_t v = FetchWord(r, r.pc); r.b = v >> 8; r.c = v & 0xFF; r.pc += 2; NEXT; }
    OP(0x11) { const uint16_t v = FetchWord(r, r.pc); r.d = v >> 8; r.e = v & 0xFF; r.pc += 2; NEXT; }
    OP(0x21) { const uint16_t v = FetchWord(r, r.pc); SetHl(r, v); r.pc += 2; NEXT; }
    OP(0x31) r.sp = FetchWord(r, r.pc); r.pc += 2; NEXT;
    OP(0x02) GbWriteByte(Word(r.b, r.c), r.a); NEXT;
    OP(0x12) GbWriteByte(Word(r.d, r.e), r.a); NEXT;
    OP(0x0A) r.a = GbReadByte(Word(r.b, r.c)); NEXT;
    OP(0x1A) r.a = GbReadByte(Word(r.d, r.e)); NEXT;
    OP(0x22) GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) + 1); NEXT;
    OP(0x32) GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) - 1); NEXT;
    OP(0x2A) r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) + 1); NEXT;
    OP(0x3A) r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) - 1); NEXT;
    OP(0x03) { const uint16_t v = Word(r.b, r.c) + 1; r.b = v >> 8; r.c = v & 0xFF; NEXT; }
    OP(0x13) { const uint16_t v = Word(r.d, r.e) + 1; r.d = v >> 8; r.e = v & 0xFF; NEXT; }
    OP(0x23) SetHl(r, Hl(r) + 1); NEXT;
    OP(0x33) r.sp = static_cast<uint16_t>(r.sp + 1); NEXT;
    OP(0x0B) { const uint16_t v = Word(r.b, r.c) - 1; r.b = v >> 8; r.c = v & 0xFF; NEXT; }
    OP(0x1B) { const uint16_t v = Word(r.d, r.e) - 1; r.d = v >> 8; r.e = v & 0xFF; NEXT; }
    OP(0x2B) SetHl(r, Hl(r) - 1); NEXT;
    OP(0x3B) r.sp = static_cast<uint16_t>(r.sp - 1); NEXT;
    OP(0x04) r.b = Inc(r, r.b); NEXT;
    OP(0x0C) r.c = Inc(r, r.c); NEXT;
    OP(0x14) r.d = Inc(r, r.d); NEXT;
    OP(0x1C) r.e = Inc(r, r.e); NEXT;
    OP(0x24) r.h = Inc(r, r.h); NEXT;
    OP(0x2C) r.l = Inc(r, r.l); NEXT;
    OP(0x34) GbWriteByte(Hl(r), Inc(r, GbReadByte(Hl(r)))); NEXT;
    OP(0x3C) r.a = Inc(r, r.a); NEXT;
    OP(0x05) r.b = Dec(r, r.b); NEXT;
    OP(0x0D) r.c = Dec(r, r.c); NEXT;
    OP(0x15) r.d = Dec(r, r.d); NEXT;
    OP(0x1D) r.e = Dec(r, r.e); NEXT;
    OP(0x25) r.h = Dec(r, r.h); NEXT;
    OP(0x2D) r.l = Dec(r, r.l); NEXT;
    OP(0x35) GbWriteByte(Hl(r), Dec(r, GbReadByte(Hl(r)))); NEXT;
    OP(0x3D) r.a = Dec(r, r.a); NEXT;
    OP(0x06) r.b = FetchImmediate(r); NEXT;
    OP(0x0E) r.c = FetchImmediate(r); NEXT;
    OP(0x16) r.d = FetchImmediate(r); NEXT;
    OP(0x1E) r.e = FetchImmediate(r); NEXT;
    OP(0x26) r.h = FetchImmediate(r); NEXT;
    OP(0x2E) r.l = FetchImmediate(r); NEXT;
    OP(0x36) { const uint8_t v = FetchImmediate(r); GbWriteByte(Hl(r), v); NEXT; }
    OP(0x3E) r.a = FetchImmediate(r); NEXT;
    OP(0x07) {  // RLCA
      const bool carry = r.a & 0x80;
      r.a = static_cast<uint8_t>(r.a << 1 | r.a >> 7);
      r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
      NEXT;
    }
    OP(0x0F) {  // RRCA
      const bool carry = r.a & 1;
      r.a = static_cast<uint8_t>(r.a >> 1 | r.a << 7);
      r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
      NEXT;
    }
    OP(0x17) {  // RLA
      const bool carry = r.a & 0x80;
      r.a = static_cast<uint8_t>(r.a << 1 | (Flag(r, kFlagC) ? 1 : 0));
      r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
      NEXT;
    }
    OP(0x1F) {  // RRA
      const bool carry = r.a & 1;
      r.a = static_cast<uint8_t>(r.a >> 1 | (Flag(r, kFlagC) ? 0x80 : 0));
      r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
      NEXT;
    }
    OP(0x08) GbWriteWord(FetchWord(r, r.pc), r.sp); r.pc += 2; NEXT;  // LD (nn),SP
    OP(0x09) AddHl(r, Word(r.b, r.c)); NEXT;
    OP(0x19) AddHl(r, Word(r.d, r.e)); NEXT;
    OP(0x29) AddHl(r, Hl(r)); NEXT;
    OP(0x39) AddHl(r, r.sp); NEXT;
    OP(0x10)  // STOP
      if (gb.speedSwitchArmed) {
        r.pc = static_cast<uint16_t>(r.pc + 1);  // the operand byte
        gb.speedSwitchArmed = 0;
        if (gb.speedFactor == 1) {
          gb.speedFactor = 2;
          r.budget *= 2;
        } else {
          gb.speedFactor = 1;
          r.budget >>= 1;
        }
      } else {
        r.pc = static_cast<uint16_t>(r.pc - 1);
        gb.cpu.halted = kGbStopped;
        r.budget = 0;
      }
      NEXT;
    OP(0x18) {  // JR e: the table's 8 only
      JumpRelative(r, static_cast<int8_t>(FetchImmediate(r)));
      NEXT;
    }
    OP(0x20) JrCond(r, !Flag(r, kFlagZ)); NEXT;
    OP(0x28) JrCond(r, Flag(r, kFlagZ)); NEXT;
    OP(0x30) JrCond(r, !Flag(r, kFlagC)); NEXT;
    OP(0x38) JrCond(r, Flag(r, kFlagC)); NEXT;
    OP(0x27) Daa(r); NEXT;
    OP(0x2F) r.a = static_cast<uint8_t>(~r.a); r.f |= kFlagN | kFlagH; NEXT;
    OP(0x37) r.f = static_cast<uint8_t>((r.f & 0x8F) | kFlagC); NEXT;
    OP(0x3F) r.f = static_cast<uint8_t>((r.f & 0x9F) ^ kFlagC); NEXT;
    GB_LD_ROW(0, 4, LOW)
    GB_LD_ROW(1, 4, HIGH)
    GB_LD_ROW(2, 5, LOW)
    GB_LD_ROW(3, 5, HIGH)
    GB_LD_ROW(4, 6, LOW)
    GB_LD_ROW(5, 6, HIGH)
    GB_LD_ROW(7, 7, HIGH)
    OP(0x46) r.b = GbReadByte(Hl(r)); NEXT;
    OP(0x4E) r.c = GbReadByte(Hl(r)); NEXT;
    OP(0x56) r.d = GbReadByte(Hl(r)); NEXT;
    OP(0x5E) r.e = GbReadByte(Hl(r)); NEXT;
    OP(0x66) r.h = GbReadByte(Hl(r)); NEXT;
    OP(0x6E) r.l = GbReadByte(Hl(r)); NEXT;
    OP(0x7E) r.a = GbReadByte(Hl(r)); NEXT;
    OP(0x70) GbWriteByte(Hl(r), r.b); NEXT;
    OP(0x71) GbWriteByte(Hl(r), r.c); NEXT;
    OP(0x72) GbWriteByte(Hl(r), r.d); NEXT;
    OP(0x73) GbWriteByte(Hl(r), r.e); NEXT;
    OP(0x74) GbWriteByte(Hl(r), r.h); NEXT;
    OP(0x75) GbWriteByte(Hl(r), r.l); NEXT;
    OP(0x77) GbWriteByte(Hl(r), r.a); NEXT;
    OP(0x76)  // HALT: wait on the opcode; the rest of the slice is dropped
      if (!gb.cpu.ime && (gb.interruptEnable & gb.interruptFlags & 0x1F) != 0) [[unlikely]] {
        HaltBug(r);
        NEXT;
      }
      r.pc = static_cast<uint16_t>(r.pc - 1);
      gb.cpu.halted = 1;
      r.budget = 0;
      NEXT;
    GB_ALU_ROW(0, 8, LOW, 0xC6)
    GB_ALU_ROW(1, 8, HIGH, 0xCE)
    GB_ALU_ROW(2, 9, LOW, 0xD6)
    GB_ALU_ROW(3, 9, HIGH, 0xDE)
    GB_ALU_ROW(4, A, LOW, 0xE6)
    GB_ALU_ROW(5, A, HIGH, 0xEE)
    GB_ALU_ROW(6, B, LOW, 0xF6)
    GB_ALU_ROW(7, B, HIGH, 0xFE)
    OP(0xC0) RetCond(r, !Flag(r, kFlagZ)); NEXT;
    OP(0xC8) RetCond(r, Flag(r, kFlagZ)); NEXT;
    OP(0xD0) RetCond(r, !Flag(r, kFlagC)); NEXT;
    OP(0xD8) RetCond(r, Flag(r, kFlagC)); NEXT;
    OP(0xC9) Jump(r, Pop(r)); NEXT;
    OP(0xD9) Jump(r, Pop(r)); gb.cpu.ime = 1; NEXT;  // RETI: no dispatch until the next point
    OP(0xC1) { const uint16_t v = Pop(r); r.b = v >> 8; r.c = v & 0xFF; NEXT; }
    OP(0xD1) { const uint16_t v = Pop(r); r.d = v >> 8; r.e = v & 0xFF; NEXT; }
    OP(0xE1) SetHl(r, Pop(r)); NEXT;
    OP(0xF1) { const uint16_t v = Pop(r); r.a = v >> 8; r.f = v & 0xF0; NEXT; }
    OP(0xC5) Push(r, Word(r.b, r.c)); NEXT;
    OP(0xD5) Push(r, Word(r.d, r.e)); NEXT;
    OP(0xE5) Push(r, Hl(r)); NEXT;
    OP(0xF5) Push(r, Word(r.a, r.f)); NEXT;
    OP(0xC2)  // JP NZ,nn: a taken jump reads its target through the map
      if (!Flag(r, kFlagZ)) {
        Jump(r, GbReadWord(r.pc));
        r.budget -= 4;
      } else {
        r.pc = static_cast<uint16_t>(r.pc + 2);
      }
      NEXT;
    OP(0xCA) JpCond(r, Flag(r, kFlagZ)); NEXT;
    OP(0xD2) JpCond(r, !Flag(r, kFlagC)); NEXT;
    OP(0xDA) JpCond(r, Flag(r, kFlagC)); NEXT;
    OP(0xC3) Jump(r, FetchWord(r, r.pc)); NEXT;
    OP(0xC4) CallCond(r, !Flag(r, kFlagZ)); NEXT;
    OP(0xCC) CallCond(r, Flag(r, kFlagZ)); NEXT;
    OP(0xD4) CallCond(r, !Flag(r, kFlagC)); NEXT;
    OP(0xDC) CallCond(r, Flag(r, kFlagC)); NEXT;
    OP(0xCD) {  // CALL nn: the table's 12 only
      const uint16_t target = FetchWord(r, r.pc);
      Push(r, static_cast<uint16_t>(r.pc + 2));
      Jump(r, target);
      NEXT;
    }
    GB_RST(0xC7) GB_RST(0xCF) GB_RST(0xD7) GB_RST(0xDF)
    GB_RST(0xE7) GB_RST(0xEF) GB_RST(0xF7) GB_RST(0xFF)
    OP(0xCB) {
      // Twelve bodies for the 256: one per operation on a register, found
      // by its byte in gb.cpu, and one for every (HL) form. A copy for each
      // byte would fill the instruction cache with code a game runs only
      // now and then; one body for all would dispatch on the byte twice or
      // three times over, each a branch the processor cannot foresee.
      cbOp = FetchImmediate(r);
      goto* kCbBodies[cbOp];
    }
    cb_hl: r.budget -= ExecuteCb(r, cbOp); NEXT;
#define GB_CB_SHIFT(name, result, carryOut)                        \
    cb_##name: {                                                   \
      uint8_t* const reg = CbRegister(r, cbOp);                    \
      const unsigned v = *reg;                                     \
      const uint8_t res = static_cast<uint8_t>(result);            \
      r.f = ShiftFlags(r.f, res, carryOut);                        \
      *reg = res;                                                  \
      if ((cbOp & 7) == 7) r.a = res;                              \
      r.budget -= 8;                                               \
      NEXT;                                                        \
    }
    GB_CB_SHIFT(rlc, v << 1 | v >> 7, v & 0x80)
    GB_CB_SHIFT(rrc, v >> 1 | v << 7, v & 1)
    GB_CB_SHIFT(rl, v << 1 | (Flag(r, kFlagC) ? 1 : 0), v & 0x80)
    GB_CB_SHIFT(rr, v >> 1 | (Flag(r, kFlagC) ? 0x80 : 0), v & 1)
    GB_CB_SHIFT(sla, v << 1, v & 0x80)
    GB_CB_SHIFT(sra, v >> 1 | (v & 0x80), v & 1)
    GB_CB_SHIFT(swap, SwapTable[v], false)
    GB_CB_SHIFT(srl, v >> 1, v & 1)
#undef GB_CB_SHIFT
    cb_bit: {  // Z when the bit is 0, N = 0, H = 1, C kept
      const unsigned v = *CbRegister(r, cbOp);
      r.f = static_cast<uint8_t>((r.f & 0x1F) | kFlagH | ((v >> ((cbOp >> 3) & 7)) & 1 ? 0 : kFlagZ));
      r.budget -= 8;
      NEXT;
    }
    cb_res: {
      uint8_t* const reg = CbRegister(r, cbOp);
      const uint8_t res = static_cast<uint8_t>(*reg & ~(1u << ((cbOp >> 3) & 7)));
      *reg = res;
      if ((cbOp & 7) == 7) r.a = res;
      r.budget -= 8;
      NEXT;
    }
    cb_set: {
      uint8_t* const reg = CbRegister(r, cbOp);
      const uint8_t res = static_cast<uint8_t>(*reg | 1u << ((cbOp >> 3) & 7));
      *reg = res;
      if ((cbOp & 7) == 7) r.a = res;
      r.budget -= 8;
      NEXT;
    }
    OP(0xE0) {  // LDH (n),A
      const uint8_t n = FetchImmediate(r);
      GbWriteHighByte(static_cast<uint16_t>(0xFF00 | n), r.a);
      if (n == 0xFF) DispatchInSlice(r);
      NEXT;
    }
    OP(0xF0) {  // LDH A,(n)
      const uint8_t n = FetchImmediate(r);
      // LY, which games poll most, without the call to the register page's
      // handler (it gives the same byte).
      r.a = n == 0x44 ? gb.lcd.ly : GbReadHighByte(static_cast<uint16_t>(0xFF00 | n));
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
      NEXT;
    }
    OP(0xE2)  // LD (C),A
      GbWriteHighByte(static_cast<uint16_t>(0xFF00 | r.c), r.a);
      if (r.c == 0xFF) DispatchInSlice(r);
      NEXT;
    OP(0xF2) r.a = GbReadHighByte(static_cast<uint16_t>(0xFF00 | r.c)); NEXT;
    OP(0xE3) {  // EX (SP),HL
      const uint16_t v = GbReadWord(r.sp);
      GbWriteWord(r.sp, Hl(r));
      SetHl(r, v);
      NEXT;
    }
    OP(0xE8) r.sp = SpPlusOffset(r, FetchImmediate(r)); NEXT;  // ADD SP,e
    OP(0xF8) SetHl(r, SpPlusOffset(r, FetchImmediate(r))); NEXT;  // LD HL,SP+e
    OP(0xE9) Jump(r, Hl(r)); NEXT;
    OP(0xF9) r.sp = Hl(r); NEXT;
    OP(0xEA) GbWriteByte(FetchWord(r, r.pc), r.a); r.pc += 2; NEXT;
    OP(0xFA) r.a = GbReadByte(FetchWord(r, r.pc)); r.pc += 2; NEXT;
    OP(0xF3) gb.cpu.ime = 0; NEXT;
    OP(0xFB)
      gb.cpu.ime = 1;
      if (gb.interruptEnable & gb.interruptFlags) DispatchInSlice(r);
      NEXT;
    // D3 DB DD E4 EB EC ED F4 FC FD: one-byte no-operations
    OP(0xD3) NEXT;
    OP(0xDB) NEXT;
    OP(0xDD) NEXT;
    OP(0xE4) NEXT;
    OP(0xEB) NEXT;
    OP(0xEC) NEXT;
    OP(0xED) NEXT;
    OP(0xF4) NEXT;
    OP(0xFC) NEXT;
    OP(0xFD) NEXT;

done:

  gb.cpu.a = r.a;
  gb.cpu.f = r.f;
  gb.cpu.sp = r.sp;
  gb.cpu.pc = r.pc;
}

}  // namespace

void GbCpuRun(int32_t cycles) {
  if (gbDebugHook || gbFixedLy >= 0) [[unlikely]] RunSlice<true>(cycles);
  else RunSlice<false>(cycles);
}
