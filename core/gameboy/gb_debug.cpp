#include "core/gameboy/gb_debug.h"

#include <cstdio>
#include <vector>

#include "core/gameboy/gb_cheats.h"
#include "core/gameboy/gb_machine.h"

const DebugHook* gbDebugHook = nullptr;
int gbFixedLy = -1;
uint16_t gbDebugAt = 0;

namespace {

const uint8_t* watchKinds = nullptr;

struct RegisterEntry {
  const char* name;
  int bits;
};
constexpr RegisterEntry kRegisters[] = {
    {"A", 8},   {"F", 8},   {"B", 8},   {"C", 8},   {"D", 8},   {"E", 8},   {"H", 8},   {"L", 8},
    {"AF", 16}, {"BC", 16}, {"DE", 16}, {"HL", 16}, {"SP", 16}, {"PC", 16}, {"IME", 1},
};
constexpr size_t kRegisterCount = sizeof kRegisters / sizeof kRegisters[0];

uint16_t Pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

}  // namespace

uint32_t gbWatchHit = 0;

namespace {

const DebugHook* debuggerHook = nullptr;  // the debugger's own, while gbHitHook stands in

// Before the instruction after a watched access: the hook told of the
// access, then of the instruction, and put back.
bool TellHitThenLook(uint16_t pc) {
  const uint32_t hit = gbWatchHit;
  gbWatchHit = 0;
  gbDebugHook = debuggerHook;
  if (!debuggerHook) return false;
  if (hit && debuggerHook->access) {
    if (debuggerHook->accessBy) *debuggerHook->accessBy = gbDebugAt;  // the run loop moves it on after this call
    debuggerHook->access(static_cast<uint16_t>(hit), hit & kGbHitWrite);
  }
  return debuggerHook->beforeInstruction(pc);
}

constexpr bool kAlways = true;
const DebugHook kHitHook = {.beforeInstruction = TellHitThenLook, .access = nullptr, .portAccess = nullptr,
                            .lookAtEvery = &kAlways};

}  // namespace

const DebugHook* const gbHitHook = &kHitHook;

void GbSetDebugHook(const DebugHook* hook) {
  debuggerHook = hook;
  // The loop without the hook keeps no address: PC stands for the last one
  // (a halted processor's PC is its HALT's).
  gbDebugAt = gb.cpu.pc;
  gbDebugHook = hook;
  gbWatchHit = 0;
}

void GbSetWatches(const uint8_t* kinds) {
  const bool wereWatched = watchKinds != nullptr;
  watchKinds = kinds;
  gbWatchHit = 0;
  gbDebugHook = debuggerHook;
  if (kinds || wereWatched) GbMarkWatches(true);
}

void GbMarkWatches(bool clearing) {
  if (!watchKinds && !clearing) return;
  const uint8_t* kinds = watchKinds;
  for (uint32_t a = 0; a < 0x10000; ++a) {
    uint8_t flags = gb.handlerFlags[a] & ~(kGbReadWatched | kGbWriteWatched);
    if (kinds && (kinds[a] & kWatchRead)) flags |= kGbReadWatched;
    if (kinds && (kinds[a] & kWatchWrite)) flags |= kGbWriteWatched;
    gb.handlerFlags[a] = flags;
  }
}

void GbSetFixedLy(int ly) { gbFixedLy = ly >= 0 && ly <= 255 ? ly : -1; }

size_t GbRegisterCount() { return kRegisterCount; }

const char* GbRegisterName(size_t index, int* bits) {
  if (index >= kRegisterCount) return nullptr;
  if (bits) *bits = kRegisters[index].bits;
  return kRegisters[index].name;
}

uint32_t GbReadRegister(size_t index) {
  const GbCpuState& c = gb.cpu;
  switch (index) {
    case 0: return c.a;
    case 1: return c.f;
    case 2: return c.b;
    case 3: return c.c;
    case 4: return c.d;
    case 5: return c.e;
    case 6: return c.h;
    case 7: return c.l;
    case 8: return Pair(c.a, c.f);
    case 9: return Pair(c.b, c.c);
    case 10: return Pair(c.d, c.e);
    case 11: return Pair(c.h, c.l);
    case 12: return c.sp;
    case 13: return c.pc;
    case 14: return c.ime;
    default: return 0;
  }
}

void GbWriteRegister(size_t index, uint32_t value) {
  GbCpuState& c = gb.cpu;
  const auto low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
  switch (index) {
    case 0: c.a = low; break;
    case 1: c.f = low & 0xF0; break;  // the low four bits are always 0
    case 2: c.b = low; break;
    case 3: c.c = low; break;
    case 4: c.d = low; break;
    case 5: c.e = low; break;
    case 6: c.h = low; break;
    case 7: c.l = low; break;
    case 8: c.a = high, c.f = low & 0xF0; break;
    case 9: c.b = high, c.c = low; break;
    case 10: c.d = high, c.e = low; break;
    case 11: c.h = high, c.l = low; break;
    case 12: c.sp = static_cast<uint16_t>(value); break;
    case 13: c.pc = static_cast<uint16_t>(value); break;
    case 14: c.ime = value ? 1 : 0; break;
    default: break;
  }
}

uint8_t GbPeek(uint16_t address) {
  if (gb.handlerFlags[address] & 2) return gb.pageHandlers[address >> 12].read(address);
  return gb.pageBase[address >> 12][address];
}

void GbPoke(uint16_t address, uint8_t value) {
  if (gb.handlerFlags[address] & 1) {
    gb.pageHandlers[address >> 12].write(address, value);
    return;
  }
  gb.pageBase[address >> 12][address] = value;
}

uint32_t GbBankAt(uint16_t address) {
  if (address < 0x4000) return static_cast<uint32_t>(gb.cart.lowRomBank);
  if (address < 0x8000) return static_cast<uint32_t>(gb.cart.mappedRomBank >= 0 ? gb.cart.mappedRomBank : gb.cart.romBank);
  return 0;
}

void GbTraceLine(std::string* line) {
  const GbCpuState& c = gb.cpu;
  char text[128];
  const uint16_t pc = c.pc;
  std::snprintf(text, sizeof text,
                "A:%02X F:%02X B:%02X C:%02X D:%02X E:%02X H:%02X L:%02X SP:%04X PC:%04X PCMEM:%02X,%02X,%02X,%02X",
                c.a, c.f, c.b, c.c, c.d, c.e, c.h, c.l, c.sp, pc, GbPeek(pc), GbPeek(static_cast<uint16_t>(pc + 1)),
                GbPeek(static_cast<uint16_t>(pc + 2)), GbPeek(static_cast<uint16_t>(pc + 3)));
  *line = text;
}

size_t GbRomBank(uint32_t bank, const uint8_t** bytes) {
  // The machine's copy is padded to whole banks.
  const size_t start = static_cast<size_t>(bank) * 0x4000;
  if (start >= gb.game.rom.size()) return 0;
  *bytes = gb.game.rom.data() + start;
  return 0x4000;
}

bool GbWriteRegion(size_t region, size_t offset, uint8_t value) {
  const std::vector<MemoryRegion> regions = GbMemoryRegions();
  if (region >= regions.size() || offset >= regions[region].size || regions[region].kind == MemoryKind::Rom)
    return false;
  const MemoryRegion& r = regions[region];
  uint8_t* at = r.bytes + offset;
  if (at >= gb.paletteRgb15 && at < gb.paletteRgb15 + sizeof gb.paletteRgb15) {
    // Colour palette memory: the renderer converts the words marked changed.
    const uint32_t n = static_cast<uint32_t>(at - gb.paletteRgb15);
    *at = value;
    if (n < 64) gb.bgPaletteDirty |= 1u << (n / 2);
    else gb.objPaletteDirty |= 1u << ((n - 64) / 2);
    return true;
  }
  const uint32_t address = r.address + static_cast<uint32_t>(offset);
  const uint16_t bus = static_cast<uint16_t>(address);
  const bool seenThere = address <= 0xFFFF && gb.pageBase[bus >> 12] + bus == at;
  if (seenThere || (r.kind == MemoryKind::Registers && address <= 0xFFFF)) GbPoke(bus, value);
  else *at = value;
  return true;
}
