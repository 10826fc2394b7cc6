// The Game Gear / Master System address space: three 16 KB ROM slots behind
// the Sega paging mapper, cartridge RAM that can replace slot 2, and 8 KB of
// work RAM seen twice. Reads go through a table of biased 1 KB pages; all
// writes go through SmsWriteByte.
#pragma once

#include <cstdint>

#include "core/sega/z80.h"

// SmsMemory is laid out like the address space: 0x4000-0x7FFF cartridge RAM
// bank 1, 0x8000-0xBFFF cartridge RAM bank 0, 0xC000-0xDFFF work RAM; the
// rest is unused. Save states carry 0x4000-0xDFFF.
constexpr int32_t kSmsMemoryBytes = 65536;
constexpr int32_t kCartRamBank1 = 0x4000;
constexpr int32_t kCartRamBank0 = 0x8000;
constexpr int32_t kCartRamBytes = 0x4000;  // per bank
constexpr int32_t kWorkRam = 0xC000;
constexpr int32_t kWorkRamBytes = 0x2000;
constexpr int32_t kRomBankBytes = 16384;

extern uint8_t* SmsMemory;

// Whole 16 KB banks in RomImage and that count minus one. Set by the frame
// loop after loading the image, before SmsMapReset; constant during a run.
// A bank number written to the mapper selects that number modulo the count.
extern int32_t romBankCount;
extern int32_t romBankMask;

// Last values written to 0xFFFC (control), 0xFFFD, 0xFFFE, 0xFFFF (banks).
extern uint8_t MapperRegs[4];

// Entry k is a host address biased by the Z80 address of page k: the byte at
// Z80 address a is at ReadPageTable[a >> 10] + a.
extern uintptr_t ReadPageTable[64];
// The same for writes to pages that are plain memory (work RAM, its mirror
// below the mapper registers, cartridge RAM while mapped); 0 for pages whose
// writes SmsWriteSpecial sorts out (ROM, the slot-2 register, the page of the
// mapper registers).
extern uintptr_t WritePageTable[64];

// Set once the game has mapped cartridge RAM into slot 2 (by a control write
// or a restored map) during this run: then its battery RAM is worth keeping.
extern bool cartRamEverMapped;

// Allocates SmsMemory (zero-filled) for a game run; false when out of memory.
// SmsMemoryFree gives back everything the map owns and accepts a second call.
bool SmsMemoryAllocate();
void SmsMemoryFree();

// Power-on map: MapperRegs 0, 0, 1, 2; banks 0, 1, 2 in the slots (folded into
// small images); work RAM and its mirror. Neither work RAM nor the
// battery-backed cartridge RAM is cleared: a Reset Game keeps the game's saves.
void SmsMapReset();
// Every page from the current MapperRegs (after a state load).
void SmsMapRebuild();

// The four mapper registers, reached through SmsWriteByte at 0xFFFC-0xFFFF.
void MapperWrite(uint16_t address, uint8_t value);
// A write to a page that is not plain memory, by the rules of the map.
void SmsWriteSpecial(uint16_t address, uint8_t value);

// Test harness: the core over one plain 64 KB array (reads and writes reach
// every address as is). nullptr returns to the console's map.
void UseFlatMemory(uint8_t* memory);

[[gnu::always_inline]] inline uint8_t SmsReadByte(uint16_t address) {
  return *reinterpret_cast<const uint8_t*>(ReadPageTable[address >> 10] + address);
}

[[gnu::always_inline]] inline uint16_t SmsReadWord(uint16_t address) {
  if ((address & 0x3FF) != 0x3FF) [[likely]] {
    // Both bytes in one page: one look-up.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(ReadPageTable[address >> 10] + address);
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
  }
  return static_cast<uint16_t>(SmsReadByte(address) |
                               (SmsReadByte(static_cast<uint16_t>(address + 1)) << 8));
}

[[gnu::always_inline]] inline void SmsWriteByte(uint16_t address, uint8_t value) {
  const uintptr_t page = WritePageTable[address >> 10];
  if (page) [[likely]]
    *reinterpret_cast<uint8_t*>(page + address) = value;
  else
    SmsWriteSpecial(address, value);
}

[[gnu::always_inline]] inline void SmsWriteWord(uint16_t address, uint16_t value) {
  if ((address & 0x3FF) != 0x3FF) [[likely]] {
    // Both bytes in one page of plain memory: one look-up.
    const uintptr_t page = WritePageTable[address >> 10];
    if (page) [[likely]] {
      uint8_t* at = reinterpret_cast<uint8_t*>(page + address);
      at[0] = static_cast<uint8_t>(value);
      at[1] = static_cast<uint8_t>(value >> 8);
      return;
    }
  }
  SmsWriteByte(address, static_cast<uint8_t>(value));
  SmsWriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

[[gnu::always_inline]] inline void Z80Push(uint16_t value) {
  z80.SP = static_cast<uint16_t>(z80.SP - 2);
  SmsWriteWord(z80.SP, value);  // the low byte first
}

[[gnu::always_inline]] inline uint16_t Z80Pop() {
  uint16_t value = SmsReadWord(z80.SP);
  z80.SP = static_cast<uint16_t>(z80.SP + 2);
  return value;
}
