// The MBC3 clock. The running registers are kept as of `baseMs` and brought
// up to the host's time whenever the program looks at them or changes them.
#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_machine.h"

#include <ctime>


namespace {

int64_t RealMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

// Brings the running registers up to the host's time; a halted clock (or a
// host clock that went back) only moves the base.
void CatchUp() {
  const int64_t now = GbHostMilliseconds();
  if ((gb.clock.running.dayHigh & kHalt) || now < gb.clock.baseMs) {
    gb.clock.baseMs = now;
    return;
  }
  // As unsigned words: a base restored from a state may lie any distance
  // back, past what a signed difference holds.
  const uint64_t seconds = (static_cast<uint64_t>(now) - static_cast<uint64_t>(gb.clock.baseMs)) / 1000;
  GbClockAdvance(&gb.clock.running, seconds);
  gb.clock.baseMs = static_cast<int64_t>(static_cast<uint64_t>(gb.clock.baseMs) + seconds * 1000);
}

void PutWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
  return static_cast<uint32_t>(in[0] | in[1] << 8 | in[2] << 16) | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

int64_t (*GbHostMilliseconds)() = RealMilliseconds;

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

void GbClockStart() {
  const int64_t now = GbHostMilliseconds();
  const int64_t secondOfDay = ((now / 1000) % 86400 + 86400) % 86400;
  gb.clock.running = GbClockRegs{};
  gb.clock.running.seconds = static_cast<uint8_t>(secondOfDay % 60);
  gb.clock.running.minutes = static_cast<uint8_t>(secondOfDay / 60 % 60);
  gb.clock.running.hours = static_cast<uint8_t>(secondOfDay / 3600);
  gb.clock.latched = gb.clock.running;
  gb.clock.baseMs = now;
}

void GbClockLatch() {
  CatchUp();
  gb.clock.latched = gb.clock.running;
}

uint8_t GbClockRead(int reg) { return *Register(gb.clock.latched, reg - 8); }

void GbClockWrite(int reg, uint8_t value) {
  CatchUp();
  const int index = reg - 8;
  *Register(gb.clock.running, index) = value & kRegisterMasks[index];
  if (index == 0) gb.clock.baseMs = GbHostMilliseconds();
}

void GbClockToTrailer(uint8_t out[kGbClockTrailerBytes]) {
  CatchUp();
  for (int i = 0; i < 5; i++) {
    PutWord(out + 4 * i, *Register(gb.clock.running, i));
    PutWord(out + 20 + 4 * i, *Register(gb.clock.latched, i));
  }
  const uint64_t savedAt = static_cast<uint64_t>(gb.clock.baseMs / 1000);
  PutWord(out + 40, static_cast<uint32_t>(savedAt));
  PutWord(out + 44, static_cast<uint32_t>(savedAt >> 32));
}

void GbClockFromTrailer(const uint8_t* in, size_t length) {
  for (int i = 0; i < 5; i++) {
    *Register(gb.clock.running, i) = static_cast<uint8_t>(GetWord(in + 4 * i) & kRegisterMasks[i]);
    *Register(gb.clock.latched, i) = static_cast<uint8_t>(GetWord(in + 20 + 4 * i) & kRegisterMasks[i]);
  }
  uint64_t savedAt = GetWord(in + 40);
  if (length >= kGbClockTrailerBytes) savedAt |= static_cast<uint64_t>(GetWord(in + 44)) << 32;
  // The clock counts on from the save: the base is the saved second.
  // A save time ahead of the host's clock counts as now.
  const int64_t now = GbHostMilliseconds();
  const bool past = now >= 0 && savedAt <= static_cast<uint64_t>(now / 1000);
  gb.clock.baseMs = past ? static_cast<int64_t>(savedAt) * 1000 : now;
  CatchUp();
}
