#include "core/sega/sega_debug.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/read_watch.h"
#include "core/sega/cheats.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

const DebugHook* segaDebugHook = nullptr;
const uint8_t* segaWatchKinds = nullptr;
bool segaWatchedPage[64] = {};
uint16_t segaDebugAt = 0;

namespace {

struct RegisterEntry {
  const char* name;
  int bits;
};
constexpr RegisterEntry kRegisters[] = {
    {"A", 8},    {"F", 8},    {"B", 8},    {"C", 8},    {"D", 8},    {"E", 8},    {"H", 8},    {"L", 8},
    {"AF", 16},  {"BC", 16},  {"DE", 16},  {"HL", 16},  {"IX", 16},  {"IY", 16},  {"SP", 16},  {"PC", 16},
    {"AF'", 16}, {"BC'", 16}, {"DE'", 16}, {"HL'", 16}, {"I", 8},    {"R", 8},    {"IFF1", 1}, {"IM", 2},
};
constexpr size_t kRegisterCount = sizeof kRegisters / sizeof kRegisters[0];

// The 16-bit registers in table order from AF (index 8) on.
uint16_t* WideRegister(size_t index) {
  Z80State& z = sega.z80;
  uint16_t* wide[] = {&z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.SP, &z.PC, &z.altAF, &z.altBC, &z.altDE, &z.altHL};
  return index >= 8 && index < 20 ? wide[index - 8] : nullptr;
}

uint8_t* NarrowRegister(size_t index) {
  Z80State& z = sega.z80;
  uint8_t* narrow[] = {&z.A, &z.F, &z.B, &z.C, &z.D, &z.E, &z.H, &z.L};
  if (index < 8) return narrow[index];
  if (index == 20) return &z.I;
  if (index == 21) return &z.R;
  return nullptr;
}

}  // namespace

void SegaSetDebugHook(const DebugHook* hook) {
  segaDebugHook = hook;
  // The loop without the hook keeps no address: PC stands for the last one
  // (a halted Z80's PC is its HALT's).
  segaDebugAt = sega.z80.PC;
  SegaForgetBlockReads();
}

void SegaSetWatches(const uint8_t* kinds) {
  segaWatchKinds = kinds;
  segaReadWatched = false;
  for (int a = 0; kinds && a < 0x10000 && !segaReadWatched; ++a) segaReadWatched = kinds[a] & kWatchRead;
  SegaForgetBlockReads();
  for (int page = 0; page < 64; ++page) {
    bool watched = false;
    for (int a = page * 1024; kinds && a < (page + 1) * 1024 && !watched; ++a) watched = kinds[a] & kWatchWrite;
    segaWatchedPage[page] = watched;
  }
  if (sega.RomImage) SmsMapRebuild();  // the watched pages leave the write table
}

namespace {

const uint8_t* portWatchKinds = nullptr;
const uint8_t* videoWatchKinds = nullptr;
Z80PortReadFn unwatchedPortRead = nullptr;
Z80PortWriteFn unwatchedPortWrite = nullptr;
constexpr uint8_t kVdpDataPort = 0xBE;

void TellPort(uint8_t port, bool write) {
  if (portWatchKinds && (portWatchKinds[port] & (write ? kWatchWrite : kWatchRead)) && segaDebugHook &&
      segaDebugHook->portAccess) {
    if (segaDebugHook->accessBy) *segaDebugHook->accessBy = segaDebugAt;
    segaDebugHook->portAccess(port, write);
  }
}

void TellVideo(uint16_t address, bool write) {
  address &= 0x3FFF;
  if ((videoWatchKinds[address] & (write ? kWatchWrite : kWatchRead)) && segaDebugHook && segaDebugHook->videoAccess) {
    if (segaDebugHook->accessBy) *segaDebugHook->accessBy = segaDebugAt;
    segaDebugHook->videoAccess(address, write);
  }
}

uint8_t WatchedPortRead(uint8_t port) {
  TellPort(port, false);
  // The byte handed over was fetched ahead, from the address before the
  // one the VDP now holds.
  if (port == kVdpDataPort && videoWatchKinds) TellVideo(static_cast<uint16_t>(sega.vdp.address - 1), false);
  return unwatchedPortRead(port);
}

void WatchedPortWrite(uint8_t port, uint8_t value, int32_t cyclesToGo) {
  TellPort(port, true);
  // The data port writes video RAM unless it was set for colour RAM (or a register).
  if (port == kVdpDataPort && videoWatchKinds && sega.vdp.accessCode != 0xC0 && sega.vdp.accessCode != 0x80)
    TellVideo(static_cast<uint16_t>(sega.vdp.address), true);
  unwatchedPortWrite(port, value, cyclesToGo);
}

void WrapPorts() {
  const bool wanted = portWatchKinds || videoWatchKinds;
  if (wanted && z80PortRead != WatchedPortRead) {
    unwatchedPortRead = z80PortRead;
    unwatchedPortWrite = z80PortWrite;
    z80PortRead = WatchedPortRead;
    z80PortWrite = WatchedPortWrite;
  } else if (!wanted && z80PortRead == WatchedPortRead) {
    // Only while the wrappers are still in place: a game that has ended
    // has put the handlers back already.
    z80PortRead = unwatchedPortRead;
    z80PortWrite = unwatchedPortWrite;
  }
}

}  // namespace

void SegaSetPortWatches(const uint8_t* kinds) {
  portWatchKinds = kinds;
  WrapPorts();
}

void SegaSetVideoWatches(const uint8_t* kinds) {
  videoWatchKinds = kinds;
  WrapPorts();
}

void SegaWatchedWrite(uint16_t address) {
  if (segaWatchKinds && (segaWatchKinds[address] & kWatchWrite)) SegaTellAccess(address, true);
}

void SegaTellAccess(uint16_t address, bool write) {
  if (!segaDebugHook || !segaDebugHook->access) return;
  if (segaDebugHook->accessBy) *segaDebugHook->accessBy = segaDebugAt;
  segaDebugHook->access(address, write);
}

size_t SegaRegisterCount() { return kRegisterCount; }

const char* SegaRegisterName(size_t index, int* bits) {
  if (index >= kRegisterCount) return nullptr;
  if (bits) *bits = kRegisters[index].bits;
  return kRegisters[index].name;
}

uint32_t SegaReadRegister(size_t index) {
  if (uint16_t* wide = WideRegister(index)) return *wide;
  if (uint8_t* narrow = NarrowRegister(index)) return *narrow;
  if (index == 22) return sega.z80.iff1;
  if (index == 23) return sega.z80.im;
  return 0;
}

void SegaWriteRegister(size_t index, uint32_t value) {
  if (uint16_t* wide = WideRegister(index)) *wide = static_cast<uint16_t>(value);
  else if (uint8_t* narrow = NarrowRegister(index)) *narrow = static_cast<uint8_t>(value);
  else if (index == 22) sega.z80.iff1 = sega.z80.iff2 = value ? 1 : 0;
  else if (index == 23) sega.z80.im = static_cast<uint8_t>(value > 2 ? 2 : value);
}

uint8_t SegaPeek(uint16_t address) { return SmsReadByte(address); }

void SegaPoke(uint16_t address, uint8_t value) {
  // Past the watch: the write table for plain pages, the map's rules else.
  const uintptr_t page = sega.WritePageTable[address >> 10];
  if (page) *reinterpret_cast<uint8_t*>(page + address) = value;
  else SmsWriteSpecialUnwatched(address, value);
}

uint32_t SegaBankAt(uint16_t address) {
  // The first 1 KB always shows bank 0; slot 2 may hold cartridge RAM.
  if (address < 0x0400 || address >= 0xC000) return 0;
  if (address < 0x4000) return sega.MapperRegs[1] % (sega.romBankCount > 0 ? sega.romBankCount : 1);
  if (address < 0x8000) return sega.MapperRegs[2] % (sega.romBankCount > 0 ? sega.romBankCount : 1);
  if (sega.MapperRegs[0] & 0x08) return 0;
  return sega.MapperRegs[3] % (sega.romBankCount > 0 ? sega.romBankCount : 1);
}

void SegaTraceLine(std::string* line) {
  const Z80State& z = sega.z80;
  char text[200];
  const uint16_t pc = z.PC;
  std::snprintf(text, sizeof text,
                "AF:%04X BC:%04X DE:%04X HL:%04X IX:%04X IY:%04X SP:%04X PC:%04X AF':%04X BC':%04X DE':%04X "
                "HL':%04X I:%02X R:%02X IFF1:%d IM:%d PCMEM:%02X,%02X,%02X,%02X",
                z.AF, z.BC, z.DE, z.HL, z.IX, z.IY, z.SP, pc, z.altAF, z.altBC, z.altDE, z.altHL, z.I, z.R, z.iff1,
                z.im, SegaPeek(pc), SegaPeek(static_cast<uint16_t>(pc + 1)), SegaPeek(static_cast<uint16_t>(pc + 2)),
                SegaPeek(static_cast<uint16_t>(pc + 3)));
  *line = text;
}

size_t SegaRomBank(uint32_t bank, const uint8_t** bytes) {
  // The image, or for one shorter than a bank its padded copy (what the slots read).
  const uint8_t* rom = sega.romBankCount >= 1 ? sega.RomImage : sega.paddedRom;
  const size_t size = sega.romBankCount >= 1 ? static_cast<size_t>(sega.romSize) : kRomBankBytes;
  const size_t start = static_cast<size_t>(bank) * kRomBankBytes;
  if (!rom || start >= size) return 0;
  *bytes = rom + start;
  return std::min<size_t>(kRomBankBytes, size - start);
}

bool SegaWriteRegion(size_t region, size_t offset, uint8_t value) {
  const std::vector<MemoryRegion> regions = SegaMemoryRegions();
  if (region >= regions.size() || offset >= regions[region].size || regions[region].kind == MemoryKind::Rom)
    return false;
  const MemoryRegion& r = regions[region];
  uint8_t* at = r.bytes + offset;
  if (at >= sega.videoMemory && at < sega.videoMemory + kVideoMemoryBytes) {
    VdpWriteMemory(static_cast<uint32_t>(at - sega.videoMemory), value);
    return true;
  }
  // Registers behind the ports (a copy of the VDP's, say): no byte to write.
  if (r.kind == MemoryKind::Registers) return false;
  const uint32_t address = r.address + static_cast<uint32_t>(offset);
  const uint16_t bus = static_cast<uint16_t>(address);
  if (address <= 0xFFFF && reinterpret_cast<const uint8_t*>(sega.ReadPageTable[bus >> 10] + bus) == at)
    SegaPoke(bus, value);  // the processor sees this very byte here
  else
    *at = value;
  return true;
}
