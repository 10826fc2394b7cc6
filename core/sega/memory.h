// The Game Gear / Master System address space: three 16 KB ROM slots behind
// the Sega paging mapper, cartridge RAM that can replace slot 2, and 8 KB of
// work RAM seen twice. Reads go through a table of biased 1 KB pages; all
// writes go through SmsWriteByte.
#pragma once

#include <cstdint>

#include "core/sega/machine.h"

// Every page unmapped: reads give 0xFF, writes are dropped (no game).
void SmsMapNothing();

// Power-on map: sega.MapperRegs 0, 0, 1, 2; banks 0, 1, 2 in the slots (folded into
// small images); work RAM and its mirror. Neither work RAM nor the
// battery-backed cartridge RAM is cleared: a Reset Game keeps the game's saves.
void SmsMapReset();
// Every page from the current sega.MapperRegs (after a state load).
void SmsMapRebuild();

// The four mapper registers, reached through SmsWriteByte at 0xFFFC-0xFFFF.
void MapperWrite(uint16_t address, uint8_t value);
// A write to a page that is not plain memory, by the rules of the map.
void SmsWriteSpecial(uint16_t address, uint8_t value);
// The same past any watch on the address (the debugger's own writes).
void SmsWriteSpecialUnwatched(uint16_t address, uint8_t value);

// Test harness: the core over one plain 64 KB array (reads and writes reach
// every address as is). nullptr returns to the console's map.
void UseFlatMemory(uint8_t* memory);

[[gnu::always_inline]] inline uint8_t SmsReadByte(uint16_t address) {
  return *reinterpret_cast<const uint8_t*>(sega.ReadPageTable[address >> 10] + address);
}

[[gnu::always_inline]] inline uint16_t SmsReadWord(uint16_t address) {
  if ((address & 0x3FF) != 0x3FF) [[likely]] {
    // Both bytes in one page: one look-up.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(sega.ReadPageTable[address >> 10] + address);
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
  }
  return static_cast<uint16_t>(SmsReadByte(address) |
                               (SmsReadByte(static_cast<uint16_t>(address + 1)) << 8));
}

[[gnu::always_inline]] inline void SmsWriteByte(uint16_t address, uint8_t value) {
  const uintptr_t page = sega.WritePageTable[address >> 10];
  if (page) [[likely]]
    *reinterpret_cast<uint8_t*>(page + address) = value;
  else
    SmsWriteSpecial(address, value);
}

[[gnu::always_inline]] inline void SmsWriteWord(uint16_t address, uint16_t value) {
  if ((address & 0x3FF) != 0x3FF) [[likely]] {
    // Both bytes in one page of plain memory: one look-up.
    const uintptr_t page = sega.WritePageTable[address >> 10];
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
  sega.z80.SP = static_cast<uint16_t>(sega.z80.SP - 2);
  SmsWriteWord(sega.z80.SP, value);  // the low byte first
}

[[gnu::always_inline]] inline uint16_t Z80Pop() {
  uint16_t value = SmsReadWord(sega.z80.SP);
  sega.z80.SP = static_cast<uint16_t>(sega.z80.SP + 2);
  return value;
}
