// The MBC3 clock. While a game runs it counts the machine's cycles, so a run
// repeats exactly; between runs the battery file's save time and the host's
// time at the next start move it on.
#include "core/gameboy/gb_clock.h"

#include <cstdint>

#include "core/gameboy/gb_machine.h"

namespace {

constexpr uint8_t kHalt = 0x40;
constexpr uint8_t kDayCarry = 0x80;
constexpr uint8_t kDayBit8 = 0x01;
constexpr uint8_t kRegisterMasks[5] = {0x3F, 0x3F, 0x1F, 0xFF, 0xC1};

uint8_t* Register(GbClockRegs& regs, int index) {
  uint8_t* const fields[5] = {&regs.seconds, &regs.minutes, &regs.hours, &regs.dayLow, &regs.dayHigh};
  return fields[index];
}

int Days(const GbClockRegs& regs) { return regs.dayLow | (regs.dayHigh & kDayBit8) << 8; }

void SetDays(GbClockRegs* regs, uint64_t days) {
  if (days > 511) regs->dayHigh |= kDayCarry;
  days &= 511;
  regs->dayLow = static_cast<uint8_t>(days);
  regs->dayHigh = static_cast<uint8_t>((regs->dayHigh & ~kDayBit8) | (days >> 8));
}

// One second, register by register.
void Tick(GbClockRegs* r) {
  if (r->seconds != 59) {
    r->seconds = (r->seconds + 1) & 0x3F;
    return;
  }
  r->seconds = 0;
  if (r->minutes != 59) {
    r->minutes = (r->minutes + 1) & 0x3F;
    return;
  }
  r->minutes = 0;
  if (r->hours != 23) {
    r->hours = (r->hours + 1) & 0x1F;
    return;
  }
  r->hours = 0;
  SetDays(r, static_cast<uint64_t>(Days(*r)) + 1);
}

// Moves the running registers on by the host time from `fromSeconds` to
// `toSeconds`, as a battery clock runs while the game is off; a halted clock
// and a time that went back move nothing.
void CountHostTime(int64_t fromSeconds, int64_t toSeconds) {
  if ((gb.clock.running.dayHigh & kHalt) || toSeconds <= fromSeconds) return;
  GbClockAdvance(&gb.clock.running, static_cast<uint64_t>(toSeconds) - static_cast<uint64_t>(fromSeconds));
}

void PutWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
  return static_cast<uint32_t>(in[0] | in[1] << 8 | in[2] << 16) | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

void GbClockAdvance(GbClockRegs* regs, uint64_t seconds) {
  // Registers out of range take single steps until they are back in it.
  while (seconds > 0 && (regs->seconds > 59 || regs->minutes > 59 || regs->hours > 23)) {
    Tick(regs);
    seconds--;
  }
  if (seconds == 0) return;
  uint64_t total = regs->seconds + 60u * (regs->minutes + 60u * regs->hours) + seconds;
  regs->seconds = static_cast<uint8_t>(total % 60);
  total /= 60;
  regs->minutes = static_cast<uint8_t>(total % 60);
  total /= 60;
  regs->hours = static_cast<uint8_t>(total % 24);
  total /= 24;
  if (total > 0) SetDays(regs, static_cast<uint64_t>(Days(*regs)) + total);
}

void GbClockStart(int64_t hostSeconds) {
  const int64_t secondOfDay = (hostSeconds % 86400 + 86400) % 86400;
  gb.clock = GbClockState{};
  gb.clock.running.seconds = static_cast<uint8_t>(secondOfDay % 60);
  gb.clock.running.minutes = static_cast<uint8_t>(secondOfDay / 60 % 60);
  gb.clock.running.hours = static_cast<uint8_t>(secondOfDay / 3600);
  gb.clock.latched = gb.clock.running;
  gb.clock.baseMs = static_cast<int64_t>(static_cast<uint64_t>(hostSeconds) * 1000);
}

void GbClockCount(uint32_t cycles) {
  GbClockState& clock = gb.clock;
  // The host time it stands for moves on by whole seconds.
  const uint64_t wall = clock.baseCycles + static_cast<uint64_t>(cycles);
  clock.baseCycles = static_cast<uint32_t>(wall % kGbCyclesPerSecond);
  clock.baseMs = static_cast<int64_t>(static_cast<uint64_t>(clock.baseMs) + wall / kGbCyclesPerSecond * 1000);
  if (clock.running.dayHigh & kHalt) return;  // the running second stands still
  const uint64_t sub = clock.subSecond + static_cast<uint64_t>(cycles);
  clock.subSecond = static_cast<uint32_t>(sub % kGbCyclesPerSecond);
  if (sub >= kGbCyclesPerSecond) GbClockAdvance(&clock.running, sub / kGbCyclesPerSecond);
}

void GbClockLatch() { gb.clock.latched = gb.clock.running; }

uint8_t GbClockRead(int reg) { return *Register(gb.clock.latched, reg - 8); }

void GbClockWrite(int reg, uint8_t value) {
  const int index = reg - 8;
  *Register(gb.clock.running, index) = value & kRegisterMasks[index];
  if (index == 0) gb.clock.subSecond = 0;
}

void GbClockToTrailer(uint8_t out[kGbClockTrailerBytes]) {
  for (int i = 0; i < 5; i++) {
    PutWord(out + 4 * i, *Register(gb.clock.running, i));
    PutWord(out + 20 + 4 * i, *Register(gb.clock.latched, i));
  }
  const uint64_t savedAt = static_cast<uint64_t>(gb.clock.baseMs / 1000);
  PutWord(out + 40, static_cast<uint32_t>(savedAt));
  PutWord(out + 44, static_cast<uint32_t>(savedAt >> 32));
}

void GbClockFromTrailer(const uint8_t* in, size_t length, int64_t hostSeconds) {
  for (int i = 0; i < 5; i++) {
    *Register(gb.clock.running, i) = static_cast<uint8_t>(GetWord(in + 4 * i) & kRegisterMasks[i]);
    *Register(gb.clock.latched, i) = static_cast<uint8_t>(GetWord(in + 20 + 4 * i) & kRegisterMasks[i]);
  }
  uint64_t savedAt = GetWord(in + 40);
  if (length >= kGbClockTrailerBytes) savedAt |= static_cast<uint64_t>(GetWord(in + 44)) << 32;
  // The clock counts on from the save to the host's time now, which it
  // then stands for.
  const int64_t saved = savedAt > static_cast<uint64_t>(INT64_MAX / 1000) ? INT64_MAX / 1000 : static_cast<int64_t>(savedAt);
  CountHostTime(saved, hostSeconds);
  gb.clock.baseMs = static_cast<int64_t>(static_cast<uint64_t>(hostSeconds) * 1000);
  gb.clock.baseCycles = 0;
  gb.clock.subSecond = 0;
}
