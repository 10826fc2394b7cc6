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

// Instruction bytes are read at fetchBase + pc. fetchBase is a page base taken
// when pc was last loaded; it stays while pc runs on (or jumps by JR) within
// the run of pages that share one host block, so a bank switch reaches the
// fetches only at the next load of pc. Leaving that run, where the next page
// lies elsewhere in host memory, takes the new page's base.
const uint8_t* fetchBase = nullptr;
uint16_t fetchStart = 0;   // first address of the cached run of pages
uint16_t fetchLength = 0;  // its length in bytes

// Runs of pages that one host block covers: 0-3 ROM bank 0 in the image,
// 4-7 the switched ROM bank, 8-9 a video RAM bank, 10-11 a cartridge RAM
// bank; the others stand alone.
constexpr uint16_t kRunStart[16] = {0x0000, 0x0000, 0x0000, 0x0000, 0x4000, 0x4000, 0x4000, 0x4000,
                                    0x8000, 0x8000, 0xA000, 0xA000, 0xC000, 0xD000, 0xE000, 0xF000};
constexpr uint16_t kRunLength[16] = {0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000,
                                     0x2000, 0x2000, 0x2000, 0x2000, 0x1000, 0x1000, 0x1000, 0x1000};

inline void SetFetchBase(uint16_t pc) {
  const int page = pc >> 12;
  fetchBase = pageBase[page];
  fetchStart = kRunStart[page];
  fetchLength = kRunLength[page];
}

inline uint8_t FetchByte(uint16_t addr) {
  if (static_cast<uint16_t>(addr - fetchStart) >= fetchLength) SetFetchBase(addr);
  return fetchBase[addr];
}

// A look at code bytes that leaves fetchBase alone (the STAT wait-loop test).
inline uint8_t PeekCodeByte(uint16_t addr) {
  if (static_cast<uint16_t>(addr - fetchStart) >= fetchLength) return pageBase[addr >> 12][addr];
  return fetchBase[addr];
}

inline uint16_t FetchWord(uint16_t addr) {
  const uint8_t lo = FetchByte(addr);
  return static_cast<uint16_t>(lo | FetchByte(static_cast<uint16_t>(addr + 1)) << 8);
}

void TimerCatchUp() {
  if (!gbTimer.timerEnabled) return;
  while (static_cast<int16_t>(static_cast<uint16_t>(gbTimer.cycleCounter - gbTimer.timerNext)) > 0) {
    gbTimer.tima = static_cast<uint8_t>(gbTimer.tima + 1);
    if (gbTimer.tima == 0) {
      gbTimer.tima = gbTimer.tma;
      interruptFlags |= 0x04;
    }
    gbTimer.timerNext = static_cast<uint16_t>(gbTimer.timerNext + gbTimer.timerPeriod);
    // A period that moves timerNext by nothing (0, or a multiple of 65536
    // from a damaged state file) would never catch up.
    if ((gbTimer.timerPeriod & 0xFFFF) == 0) break;
  }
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
  gbCpu.f = in[0];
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
  case 0xC6 + (op) * 8: Alu(r, op, FetchByte(r.pc++)); break;

void GbCpuRun(int32_t cycles) {
  int32_t budget = cycles * speedFactor;
  gbTimer.cycleCounter = static_cast<uint16_t>(gbTimer.cycleCounter + budget);
  TimerCatchUp();
  gbCpu.pc = GbDispatchInterrupt(gbCpu.pc);

  Regs r{gbCpu.a, gbCpu.f, gbCpu.b, gbCpu.c, gbCpu.d, gbCpu.e, gbCpu.h, gbCpu.l, gbCpu.sp, gbCpu.pc};
  SetFetchBase(r.pc);

  // Loads pc from elsewhere: the fetches follow the page it lands on.
  auto jump = [&](uint16_t target) {
    r.pc = target;
    SetFetchBase(target);
  };
  auto push = [&](uint16_t v) {
    r.sp = static_cast<uint16_t>(r.sp - 1);
    GbWriteByte(r.sp, static_cast<uint8_t>(v >> 8));
    r.sp = static_cast<uint16_t>(r.sp - 1);
    GbWriteByte(r.sp, static_cast<uint8_t>(v));
  };
  auto pop = [&]() -> uint16_t {
    const uint8_t lo = GbReadByte(r.sp);
    r.sp = static_cast<uint16_t>(r.sp + 1);
    const uint8_t hi = GbReadByte(r.sp);
    r.sp = static_cast<uint16_t>(r.sp + 1);
    return static_cast<uint16_t>(hi << 8 | lo);
  };
  // The dispatch points inside a slice (after EI, after an IE write through
  // the 0xFF00 page instructions).
  auto dispatch = [&]() {
    const uint16_t spBefore = r.sp;
    gbCpu.sp = r.sp;
    const uint16_t target = GbDispatchInterrupt(r.pc);
    r.sp = gbCpu.sp;
    if (r.sp != spBefore) jump(target);  // taken: the old pc was pushed
  };
  auto flag = [&](uint8_t mask) { return (r.f & mask) != 0; };
  auto jr = [&](bool taken) {
    const int8_t e = static_cast<int8_t>(FetchByte(r.pc++));
    if (taken) {
      r.pc = static_cast<uint16_t>(r.pc + e);
      budget -= 4;
    }
  };
  auto jpCond = [&](bool taken) {
    if (taken) {
      jump(FetchWord(r.pc));
      budget -= 4;
    } else {
      r.pc = static_cast<uint16_t>(r.pc + 2);
    }
  };
  auto callCond = [&](bool taken) {
    if (taken) {
      const uint16_t target = FetchWord(r.pc);
      push(static_cast<uint16_t>(r.pc + 2));
      jump(target);
      budget -= 12;
    } else {
      r.pc = static_cast<uint16_t>(r.pc + 2);
    }
  };
  auto retCond = [&](bool taken) {
    if (taken) {
      jump(pop());
      budget -= 4;
    }
  };
  auto addHl = [&](uint16_t v) {
    const unsigned hl = Hl(r);
    const unsigned sum = hl + v;
    r.f = static_cast<uint8_t>((r.f & 0x8F) | (((hl & 0xFFF) + (v & 0xFFF)) > 0xFFF ? kFlagH : 0) |
                               (sum > 0xFFFF ? kFlagC : 0));
    SetHl(r, static_cast<uint16_t>(sum));
  };
  auto inc = [&](uint8_t v) {
    const uint8_t res = static_cast<uint8_t>(v + 1);
    r.f = static_cast<uint8_t>((r.f & kFlagC) | GbIncFlagTable[res]);
    return res;
  };
  auto dec = [&](uint8_t v) {
    const uint8_t res = static_cast<uint8_t>(v - 1);
    r.f = static_cast<uint8_t>((r.f & kFlagC) | GbDecFlagTable[res]);
    return res;
  };
  auto word = [](uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); };

  while (budget > 0) {
    const uint8_t op = FetchByte(r.pc);
    r.pc = static_cast<uint16_t>(r.pc + 1);
    budget -= GbCycleTable[op];
    switch (op) {
      case 0x00: break;  // NOP
      case 0x01: { const uint16_t v = FetchWord(r.pc); r.b = v >> 8; r.c = v & 0xFF; r.pc += 2; break; }
      case 0x11: { const uint16_t v = FetchWord(r.pc); r.d = v >> 8; r.e = v & 0xFF; r.pc += 2; break; }
      case 0x21: { const uint16_t v = FetchWord(r.pc); SetHl(r, v); r.pc += 2; break; }
      case 0x31: r.sp = FetchWord(r.pc); r.pc += 2; break;
      case 0x02: GbWriteByte(word(r.b, r.c), r.a); break;
      case 0x12: GbWriteByte(word(r.d, r.e), r.a); break;
      case 0x0A: r.a = GbReadByte(word(r.b, r.c)); break;
      case 0x1A: r.a = GbReadByte(word(r.d, r.e)); break;
      case 0x22: GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) + 1); break;
      case 0x32: GbWriteByte(Hl(r), r.a); SetHl(r, Hl(r) - 1); break;
      case 0x2A: r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) + 1); break;
      case 0x3A: r.a = GbReadByte(Hl(r)); SetHl(r, Hl(r) - 1); break;
      case 0x03: { const uint16_t v = word(r.b, r.c) + 1; r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0x13: { const uint16_t v = word(r.d, r.e) + 1; r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0x23: SetHl(r, Hl(r) + 1); break;
      case 0x33: r.sp = static_cast<uint16_t>(r.sp + 1); break;
      case 0x0B: { const uint16_t v = word(r.b, r.c) - 1; r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0x1B: { const uint16_t v = word(r.d, r.e) - 1; r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0x2B: SetHl(r, Hl(r) - 1); break;
      case 0x3B: r.sp = static_cast<uint16_t>(r.sp - 1); break;
      case 0x04: r.b = inc(r.b); break;
      case 0x0C: r.c = inc(r.c); break;
      case 0x14: r.d = inc(r.d); break;
      case 0x1C: r.e = inc(r.e); break;
      case 0x24: r.h = inc(r.h); break;
      case 0x2C: r.l = inc(r.l); break;
      case 0x34: GbWriteByte(Hl(r), inc(GbReadByte(Hl(r)))); break;
      case 0x3C: r.a = inc(r.a); break;
      case 0x05: r.b = dec(r.b); break;
      case 0x0D: r.c = dec(r.c); break;
      case 0x15: r.d = dec(r.d); break;
      case 0x1D: r.e = dec(r.e); break;
      case 0x25: r.h = dec(r.h); break;
      case 0x2D: r.l = dec(r.l); break;
      case 0x35: GbWriteByte(Hl(r), dec(GbReadByte(Hl(r)))); break;
      case 0x3D: r.a = dec(r.a); break;
      case 0x06: r.b = FetchByte(r.pc++); break;
      case 0x0E: r.c = FetchByte(r.pc++); break;
      case 0x16: r.d = FetchByte(r.pc++); break;
      case 0x1E: r.e = FetchByte(r.pc++); break;
      case 0x26: r.h = FetchByte(r.pc++); break;
      case 0x2E: r.l = FetchByte(r.pc++); break;
      case 0x36: { const uint8_t v = FetchByte(r.pc++); GbWriteByte(Hl(r), v); break; }
      case 0x3E: r.a = FetchByte(r.pc++); break;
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
        r.a = static_cast<uint8_t>(r.a << 1 | (flag(kFlagC) ? 1 : 0));
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x1F: {  // RRA
        const bool carry = r.a & 1;
        r.a = static_cast<uint8_t>(r.a >> 1 | (flag(kFlagC) ? 0x80 : 0));
        r.f = static_cast<uint8_t>((r.f & 0x0F) | (carry ? kFlagC : 0));
        break;
      }
      case 0x08: GbWriteWord(FetchWord(r.pc), r.sp); r.pc += 2; break;  // LD (nn),SP
      case 0x09: addHl(word(r.b, r.c)); break;
      case 0x19: addHl(word(r.d, r.e)); break;
      case 0x29: addHl(Hl(r)); break;
      case 0x39: addHl(r.sp); break;
      case 0x10:  // STOP
        if (speedSwitchArmed) {
          r.pc = static_cast<uint16_t>(r.pc + 1);  // the operand byte
          speedSwitchArmed = 0;
          if (speedFactor == 1) {
            speedFactor = 2;
            budget *= 2;
          } else {
            speedFactor = 1;
            budget >>= 1;
          }
        } else {
          r.pc = static_cast<uint16_t>(r.pc - 1);
          gbCpu.halted = 1;
          budget = 0;
        }
        break;
      case 0x18: {  // JR e: the table's 8 only
        const int8_t e = static_cast<int8_t>(FetchByte(r.pc++));
        r.pc = static_cast<uint16_t>(r.pc + e);
        break;
      }
      case 0x20: jr(!flag(kFlagZ)); break;
      case 0x28: jr(flag(kFlagZ)); break;
      case 0x30: jr(!flag(kFlagC)); break;
      case 0x38: jr(flag(kFlagC)); break;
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
        r.pc = static_cast<uint16_t>(r.pc - 1);
        gbCpu.halted = 1;
        budget = 0;
        break;
      GB_ALU_ROW(0)
      GB_ALU_ROW(1)
      GB_ALU_ROW(2)
      GB_ALU_ROW(3)
      GB_ALU_ROW(4)
      GB_ALU_ROW(5)
      GB_ALU_ROW(6)
      GB_ALU_ROW(7)
      case 0xC0: retCond(!flag(kFlagZ)); break;
      case 0xC8: retCond(flag(kFlagZ)); break;
      case 0xD0: retCond(!flag(kFlagC)); break;
      case 0xD8: retCond(flag(kFlagC)); break;
      case 0xC9: jump(pop()); break;
      case 0xD9: jump(pop()); gbCpu.ime = 1; break;  // RETI: no dispatch until the next point
      case 0xC1: { const uint16_t v = pop(); r.b = v >> 8; r.c = v & 0xFF; break; }
      case 0xD1: { const uint16_t v = pop(); r.d = v >> 8; r.e = v & 0xFF; break; }
      case 0xE1: SetHl(r, pop()); break;
      case 0xF1: { const uint16_t v = pop(); r.a = v >> 8; r.f = v & 0xF0; break; }
      case 0xC5: push(word(r.b, r.c)); break;
      case 0xD5: push(word(r.d, r.e)); break;
      case 0xE5: push(Hl(r)); break;
      case 0xF5: push(word(r.a, r.f | 0x0E)); break;  // the low nibble reaches the stack as 0xE
      case 0xC2:  // JP NZ,nn: a taken jump reads its target through the map
        if (!flag(kFlagZ)) {
          jump(GbReadWord(r.pc));
          budget -= 4;
        } else {
          r.pc = static_cast<uint16_t>(r.pc + 2);
        }
        break;
      case 0xCA: jpCond(flag(kFlagZ)); break;
      case 0xD2: jpCond(!flag(kFlagC)); break;
      case 0xDA: jpCond(flag(kFlagC)); break;
      case 0xC3: jump(FetchWord(r.pc)); break;
      case 0xC4: callCond(!flag(kFlagZ)); break;
      case 0xCC: callCond(flag(kFlagZ)); break;
      case 0xD4: callCond(!flag(kFlagC)); break;
      case 0xDC: callCond(flag(kFlagC)); break;
      case 0xCD: {  // CALL nn: the table's 12 only
        const uint16_t target = FetchWord(r.pc);
        push(static_cast<uint16_t>(r.pc + 2));
        jump(target);
        break;
      }
      case 0xC7: case 0xCF: case 0xD7: case 0xDF:
      case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        push(r.pc);
        jump(op & 0x38);
        break;
      case 0xCB: {
        const uint8_t second = FetchByte(r.pc++);
        budget -= ExecuteCb(r, second);
        break;
      }
      case 0xE0: {  // LDH (n),A
        const uint8_t n = FetchByte(r.pc++);
        GbWriteByte(static_cast<uint16_t>(0xFF00 | n), r.a);
        if (n == 0xFF) dispatch();
        break;
      }
      case 0xF0: {  // LDH A,(n)
        const uint8_t n = FetchByte(r.pc++);
        r.a = GbReadByte(static_cast<uint16_t>(0xFF00 | n));
        if (n == 0x41 && PeekCodeByte(r.pc) == 0xE6) {
          // A loop that only spins on STAT: AND m, then a short JR back that
          // would be taken. End the slice on the AND.
          const uint8_t m = PeekCodeByte(static_cast<uint16_t>(r.pc + 1));
          const uint8_t jrOp = PeekCodeByte(static_cast<uint16_t>(r.pc + 2));
          const uint8_t d = PeekCodeByte(static_cast<uint16_t>(r.pc + 3));
          if (d >= 0xF9 && ((jrOp == 0x20 && (r.a & m) != 0) || (jrOp == 0x28 && (r.a & m) == 0))) {
            budget = 0;
          }
        }
        break;
      }
      case 0xE2:  // LD (C),A
        GbWriteByte(static_cast<uint16_t>(0xFF00 | r.c), r.a);
        if (r.c == 0xFF) dispatch();
        break;
      case 0xF2: r.a = GbReadByte(static_cast<uint16_t>(0xFF00 | r.c)); break;
      case 0xE3: {  // EX (SP),HL
        const uint16_t v = GbReadWord(r.sp);
        GbWriteWord(r.sp, Hl(r));
        SetHl(r, v);
        break;
      }
      case 0xE8: {  // ADD SP,e: flags unchanged
        const int8_t e = static_cast<int8_t>(FetchByte(r.pc++));
        r.sp = static_cast<uint16_t>(r.sp + e);
        break;
      }
      case 0xF8: {  // LD HL,SP+e: flags unchanged
        const int8_t e = static_cast<int8_t>(FetchByte(r.pc++));
        SetHl(r, static_cast<uint16_t>(r.sp + e));
        break;
      }
      case 0xE9: jump(Hl(r)); break;
      case 0xF9: r.sp = Hl(r); break;
      case 0xEA: GbWriteByte(FetchWord(r.pc), r.a); r.pc += 2; break;
      case 0xFA: r.a = GbReadByte(FetchWord(r.pc)); r.pc += 2; break;
      case 0xF3: gbCpu.ime = 0; break;
      case 0xFB:
        gbCpu.ime = 1;
        if (interruptEnable & interruptFlags) dispatch();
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
