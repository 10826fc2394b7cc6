// The Game Boy address space: sixteen 4 KB pages over host memory, each with
// a host base for direct access and an optional read / write handler pair,
// and a 64 KB map saying address by address which accesses take the handler.
// Also the cartridge header and the bank controllers (none, MBC1, MBC2,
// MBC3 with and without clock, MBC5, and kind 6, the combined-register one).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The machine's memory ---------------------------------------------------
// The banks live in the machine's record (gb_machine.h); the tables here
// depend on nothing of a game and are filled once.

using GbReadHandler = uint8_t (*)(uint16_t addr);
using GbWriteHandler = void (*)(uint16_t addr, uint8_t value);
struct GbPageHandlers {
  GbReadHandler read;    // nullptr: reads are direct
  GbWriteHandler write;  // nullptr: writes are direct
};

constexpr size_t kGbVramBytes = 0x4000;
constexpr size_t kGbCartRamBytes = 0x20000;
constexpr size_t kGbWramBytes = 0x8000;
constexpr size_t kGbNoiseTable7Bytes = 128;
constexpr size_t kGbNoiseTable15Bytes = 0x8000;
constexpr size_t kGbRgb15ToHostEntries = 0x10000;

extern uint8_t NoiseTable7[kGbNoiseTable7Bytes];    // filled by the sound unit
extern uint8_t NoiseTable15[kGbNoiseTable15Bytes];  // filled by the sound unit
extern uint16_t rgb15ToHost[kGbRgb15ToHostEntries]; // 15-bit colour word -> RGB565; filled by the renderer
extern uint8_t romPadBank[0x4000];                   // 0xFF: ROM banks past the end of the file show it

// Fills the tables above (at every game start: a few hundred microseconds).
void GbFillTables();

// ---- Mapping ----------------------------------------------------------------

// Byte of address a is at gb.pageBase[a >> 12] + a: each base is the host start
// of the mapped block minus the page's first address.

// The cartridge: header-derived values and the controller's registers.
struct GbCartState {
  int32_t mbcType = 0;        // 0 none, 1 MBC1, 2 MBC2, 3 MBC3, 5 MBC5, 6 combined-register kind
  int32_t romBankMask = 1;
  int32_t ramBankMask = 0;
  int32_t rtcPresent = 0;     // MBC3 with clock
  uint8_t cgbMode = 0;        // 0x80 when the header marks Game Boy Color support
  int32_t romBank = 1;        // selected bank for 0x4000-0x7FFF
  int32_t ramBank = 0;        // selected RAM bank, or clock register (8-12), for 0xA000-0xBFFF
  int32_t mappedRomBank = -1; // the bank gb.pageBase shows
  int32_t mappedRamBank = -1;
  int32_t ramEnabled = 1;
  int32_t bankingMode = 0;    // MBC1 (starts in 0) and kind 6 (starts in 1)
  uint8_t comboBank = 0;      // kind 6 combined bank register; kept across resets
  uint8_t mbc1Bank = 1;       // MBC1's five-bit register (0x2000-0x3FFF), 0 taken as 1
  uint8_t mbc1High = 0;       // MBC1's two-bit register (0x4000-0x5FFF)
  int32_t lowRomBank = 0;     // the bank shown at 0x0000-0x3FFF (MBC1 mode 1 may move it)
  uint8_t rtcLatch = 0;       // last byte written to 0x6000-0x7FFF with a clock
  uint8_t* romBankBase = nullptr;  // gb.pageBase of pages 4-7
  uint8_t* ramBankBase = nullptr;  // gb.pageBase of pages 10-11
  int32_t romImageBytes = 0;  // length of GbRomImage as mapped: the file padded with 0xFF
                              // to a multiple of 16 KB and at least 32 KB
};

// Game start: the image padded with 0xFF where it is shorter than 32 KB or
// not a whole number of banks becomes the machine's copy (gb.game.rom;
// gb.game.fileBytes keeps the file's length), then GbBuildMemoryMap. False
// for an image too large to map.
bool GbSetUpMemoryMap(const uint8_t* bytes, size_t size);
// From the machine's copy of the image: bank 0 into the address-space image
// at 0x0000, pageHandlers and handlerFlags (a reset does this again).
void GbBuildMemoryMap();
// After the memory map: cgbMode, the bank masks, the controller kind and
// the clock flag (which puts the clock handlers on pages 10-11), from the
// bank-0 copy.
void GbReadCartHeader();
// Machine reset: romBank 1, ramBank 0, RAM enabled, work RAM bank 1, video
// RAM bank 0, the mapped-bank fields, and gb.pageBase as at power-on.
void GbMapReset();
// Brings gb.pageBase up to date with the selected banks: romBank, ramBank,
// gb.wramBank and gb.vramBankOffset (gb_io.h) are first brought into range, then
// mapped, and the mapped-bank fields set. For a save-state load.
void GbRestoreMapping();
// Maps ROM bank `bank` (already masked) at 0x4000-0x7FFF, or the 0xFF bank
// when the file ends before it.
void GbMapRomBank(int32_t bank);
void GbMapRamBank(int32_t bank);
// Maps ROM bank `bank` (already masked) at 0x0000-0x3FFF: bank 0 is the
// image's copy.
void GbMapLowRomBank(int32_t bank);
// Pages 8-9 from gb.vramBankOffset, page 13 from gb.wramBank (gb_io.h).
void GbMapVramBank();
void GbMapWramBank();
// Handlers of pages 0-7 and 10-11.
void CartControlWrite(uint16_t addr, uint8_t value);
uint8_t CartRamRead(uint16_t addr);
void CartRamWrite(uint16_t addr, uint8_t value);
uint8_t ClockRamRead(uint16_t addr);
void ClockRamWrite(uint16_t addr, uint8_t value);
uint8_t Mbc2RamRead(uint16_t addr);
void Mbc2RamWrite(uint16_t addr, uint8_t value);

// n bytes; whole 32-bit words when both addresses are multiples of 4.
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n);

// ---- Byte access (gb_machine.h) -----------------------------------------------

// The processor's run loop is one large function; the compiler would leave
// these small helpers out of line there, and every call would force its
// registers out to memory. GCC and Clang are told to inline them always.
#if defined(__GNUC__)
#define GB_ALWAYS_INLINE inline __attribute__((always_inline))
// A function that the run loop seldom calls: the code that calls it is moved
// away from the loop's hot code.
#define GB_COLD __attribute__((cold))
#else
#define GB_ALWAYS_INLINE inline
#define GB_COLD
#endif
