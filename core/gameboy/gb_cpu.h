// The Game Boy processor (Sharp LR35902): registers, divider and timer,
// interrupt request / enable registers, HALT, STOP and the Game Boy Color
// double-speed switch. The frame loop runs it in slices with GbCpuRun.
#pragma once

#include <array>
#include <cstdint>

// The processor's registers. Save states keep them in a 26-byte layout
// (GbCpuStateToBytes / GbCpuStateFromBytes), never as a copy of the struct.
struct GbCpuState {
  uint8_t f = 0;  // Z 0x80, N 0x40, H 0x20, C 0x10; bits 0-3 stay 0
  uint8_t a = 0;
  uint8_t c = 0;
  uint8_t b = 0;
  uint8_t e = 0;
  uint8_t d = 0;
  uint8_t l = 0;
  uint8_t h = 0;
  uint16_t sp = 0;
  uint16_t pc = 0;
  uint8_t ime = 0;     // interrupt master enable, 0 or 1
  uint8_t halted = 0;  // 1 while waiting after HALT, kGbStopped after a STOP that does not switch speed
};

// A STOP waits for a joypad line to fall; no interrupt ends it.
constexpr uint8_t kGbStopped = 2;

constexpr int kGbCpuStateBytes = 26;
// Layout, little-endian: 0 f, 1 a, 4 c, 5 b, 8 e, 9 d, 12 l, 13 h, 16 sp,
// 20 pc, 24 ime, 25 halted; the other bytes are 0.
void GbCpuStateToBytes(uint8_t out[kGbCpuStateBytes]);
void GbCpuStateFromBytes(const uint8_t in[kGbCpuStateBytes]);

// The divider and the timer (DIV, TIMA, TMA, TAC).
struct GbTimerState {
  uint16_t cycleCounter = 0;  // processor cycles executed, wrapping; source of DIV and the timer
  uint32_t divBase = 0;       // cycleCounter at the last DIV write (bits 8-15 of differences matter)
  uint8_t tima = 0;
  uint8_t tma = 0;
  uint8_t tac = 0;            // the byte last written to TAC
  int32_t timerEnabled = 0;   // TAC bit 2 (the value v & 4)
  int32_t timerPeriod = 0;    // cycles per TIMA step: 1024, 16, 64, 256; 0 after reset
  uint16_t timerNext = 0;     // cycleCounter value at which the next TIMA step is due
};

// Cycles per TIMA step selected by TAC bits 1-0.
inline int32_t GbTimerPeriod(uint8_t tac) {
  constexpr int32_t kPeriods[4] = {1024, 16, 64, 256};
  return kPeriods[tac & 3];
}

// Interrupt and speed state.

// Processor cycles charged when each opcode byte is fetched (the cost of the
// branch not taken for conditional instructions). The CB prefix costs 0 here;
// its second byte costs GbCbCycles. In the header so that the run loop's
// code for each opcode has its cost as a constant.
// Charged exactly as listed, including the entries that differ from the
// processor's documented timings (LD (nn),SP 4, ADD HL,rr 12, STOP 8, JR e 8,
// CALL nn 12, POP DE 10, RET cc 16 when not taken).
inline constexpr uint8_t GbCycleTable[256] = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    4,  12, 8,  8,  4,  4,  8,  4,  4,  12, 8,  8,  4,  4,  8,  4,   // 0_
    8,  12, 8,  8,  4,  4,  8,  4,  8,  12, 8,  8,  4,  4,  8,  4,   // 1_
    8,  12, 8,  8,  4,  4,  8,  4,  8,  12, 8,  8,  4,  4,  8,  4,   // 2_
    8,  12, 8,  8,  12, 12, 12, 4,  8,  12, 8,  8,  4,  4,  8,  4,   // 3_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 4_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 5_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 6_
    8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4,   // 7_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 8_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 9_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // A_
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // B_
    16, 12, 12, 16, 12, 16, 8,  16, 16, 16, 12, 0,  12, 12, 8,  16,  // C_
    16, 10, 12, 16, 12, 16, 8,  16, 16, 16, 12, 16, 12, 12, 8,  16,  // D_
    12, 12, 8,  12, 12, 16, 8,  16, 16, 4,  16, 12, 12, 12, 8,  16,  // E_
    12, 12, 8,  4,  12, 16, 8,  16, 12, 8,  16, 4,  12, 12, 8,  16,  // F_
};

inline int GbCbCycles(uint8_t second) { return (second & 7) == 6 ? 16 : 8; }

extern const std::array<uint8_t, 256> GbIncFlagTable;  // by the 8-bit result of INC
extern const std::array<uint8_t, 256> GbDecFlagTable;  // by the 8-bit result of DEC
extern const std::array<uint8_t, 512> GbZcFlagTable;   // Z and C by a 9-bit result
extern const std::array<uint8_t, 256> SwapTable;       // nibbles exchanged

// Power-on registers: AF 0x1120, BC 0x0013, DE 0x00D8, HL 0x014D, SP 0xFFFE,
// PC 0x0100, ime 0, not halted. The timer, interrupt and speed state are the
// machine reset's to set.
void GbCpuReset();

// Runs one slice of `cycles` normal-speed cycles (doubled in double speed):
// timer catch-up, an interrupt dispatch, then whole instructions until the
// budget is spent or HALT, STOP or the STAT wait-loop skip ends the call.
void GbCpuRun(int32_t cycles);

// Takes a pending interrupt if one is due; returns the address to go on at.
uint16_t GbDispatchInterrupt(uint16_t pc);

uint16_t GbReadWord(uint16_t addr);
void GbWriteWord(uint16_t addr, uint16_t value);
void GbPush(uint16_t value);
uint16_t GbPop();
