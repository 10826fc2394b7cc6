// The Z80 of the Game Gear and Master System: the register record, the
// interrupt request byte and the run call the frame loop makes once per line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "register pairs are laid out low byte first");

// One process-wide record. Pairs can be used whole (BC) or by byte (B, C).
// The in-memory layout is free; the 56-byte stored layout is produced by
// Z80SaveState / Z80LoadState field by field.
struct Z80State {
  union { uint16_t AF; struct { uint8_t F, A; }; };
  union { uint16_t BC; struct { uint8_t C, B; }; };
  union { uint16_t DE; struct { uint8_t E, D; }; };
  union { uint16_t HL; struct { uint8_t L, H; }; };
  union { uint16_t IX; struct { uint8_t IXL, IXH; }; };
  union { uint16_t IY; struct { uint8_t IYL, IYH; }; };
  uint16_t SP;
  uint16_t PC;       // kept here between run calls
  uint8_t I;
  uint8_t R;         // moves only at reset and through LD R,A
  uint8_t nmiFlag;   // 1 after an accepted NMI, 0 after EI, RETN, RETI
  uint8_t im;        // interrupt mode 0, 1 or 2
  uint8_t iff1;
  uint8_t iff2;
  uint8_t busByte;   // what the interrupting device drives on the bus (0xFF)
  uint8_t halted;    // 1 while sitting on a HALT
  uint16_t altAF, altBC, altDE, altHL;
};

// Bits of SegaMachine::sega.InterruptRequest.
constexpr uint8_t kNmiRequest = 0x01;
constexpr uint8_t kIrqRequest = 0x02;

// Flag register bits.
constexpr uint8_t kFlagS = 0x80, kFlagZ = 0x40, kFlag5 = 0x20, kFlagH = 0x10,
                  kFlag3 = 0x08, kFlagPV = 0x04, kFlagN = 0x02, kFlagC = 0x01;

// The port handlers the core calls for IN and OUT. The Sega frame loop points
// them at its port decoder; tests point them at stubs. Before anyone sets
// them, reads give 0xFF and writes are dropped. cyclesToGo is the run budget
// left after the writing instruction's own cycles were charged (the sound
// chip stamps its writes with it).
using Z80PortReadFn = uint8_t (*)(uint8_t port);
using Z80PortWriteFn = void (*)(uint8_t port, uint8_t value, int32_t cyclesToGo);
extern Z80PortReadFn z80PortRead;
extern Z80PortWriteFn z80PortWrite;

// Power-on state: every field 0, then F 0x40, IX IY 0xFFFF, SP 0xFF00,
// busByte 0xFF and R a pseudo-random byte. Does not touch sega.InterruptRequest.
void Z80Reset();

// Runs whole instructions while the budget is above zero; interrupts are
// sampled at the start of the call. The overshoot of the last instruction is
// dropped.
void Z80Run(int32_t cycles);

// Takes a pending interrupt (releasing a HALT first). pc is moved in place;
// returns an opcode the caller must execute at once (RST 38h), or 0.
uint8_t Z80Interrupt(uint16_t& pc);

// The stored 56-byte layout of the record (save states), little-endian,
// reserved bytes zero.
constexpr size_t kZ80StateBytes = 56;
void Z80SaveState(uint8_t out[kZ80StateBytes]);
void Z80LoadState(const uint8_t in[kZ80StateBytes]);
