// The MBC3 cartridge's real-time clock: seconds, minutes, hours and a 9-bit
// day counter that count the machine's own time while a game runs (so a run
// repeats exactly) and move on by the host's time between runs, through the
// battery file; the latched copy that reads see, the halt bit and the
// day-carry bit.
#pragma once

#include <cstddef>
#include <cstdint>

// The five clock registers in the order of their numbers 0x08-0x0C.
struct GbClockRegs {
  uint8_t seconds = 0;  // 6 bits
  uint8_t minutes = 0;  // 6 bits
  uint8_t hours = 0;    // 5 bits
  uint8_t dayLow = 0;   // day counter bits 0-7
  uint8_t dayHigh = 0;  // bit 0 day counter bit 8, bit 6 halt, bit 7 day carry
};

// The clock's crystal, counted in the machine's cycles at normal speed.
constexpr uint32_t kGbCyclesPerSecond = 4194304;

struct GbClockState {
  GbClockRegs running;
  GbClockRegs latched;   // what reads of 0xA000-0xBFFF give
  int64_t baseMs = 0;    // host time (UNIX milliseconds, whole seconds) the machine's time stands for
  uint32_t baseCycles = 0;  // cycles of the machine's time not yet a whole second of baseMs
  uint32_t subSecond = 0;   // cycles into the running clock's second (stands while halted)
};

// A new cartridge at `hostSeconds` (UNIX time): its UTC time of day, day 0,
// running.
void GbClockStart(int64_t hostSeconds);
// `cycles` of the machine's time (normal-speed cycles) pass.
void GbClockCount(uint32_t cycles);
// The latch sequence's second write: the running clock is copied into the
// latched registers.
void GbClockLatch();
// Register 0x08-0x0C: the latched value.
uint8_t GbClockRead(int reg);
// Register 0x08-0x0C: sets the running clock. Seconds written restart the
// current second.
void GbClockWrite(int reg, uint8_t value);

// The battery file's clock trailer, as the widely used Game Boy emulators
// keep it after the RAM: the five running and the five latched registers as
// 32-bit little-endian words, then the 64-bit little-endian UNIX time of
// the save. Some write the time as a 32-bit word (a 44-byte trailer).
constexpr size_t kGbClockTrailerBytes = 48;
constexpr size_t kGbClockShortTrailerBytes = 44;
void GbClockToTrailer(uint8_t out[kGbClockTrailerBytes]);
// `length` is kGbClockTrailerBytes or kGbClockShortTrailerBytes. The clock
// goes on from the saved registers by the time passed from the save to
// `hostSeconds` (none when the save lies ahead).
void GbClockFromTrailer(const uint8_t* in, size_t length, int64_t hostSeconds);

// Counts `seconds` more seconds on a set of registers, as the clock's
// counters do: a register past its range counts up to its top bit value
// and wraps to 0 without carrying; a day counter past 511 sets the carry bit.
void GbClockAdvance(GbClockRegs* regs, uint64_t seconds);
