// The Game Boy address space: sixteen 4 KB pages over host memory, each with
// a host base for direct access and an optional read / write handler pair,
// and a 64 KB map saying address by address which accesses take the handler.
// Also the cartridge header and the bank controllers (none, MBC1, MBC2,
// MBC3 with and without clock, MBC5, and kind 6, the combined-register one).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The machine's memory blocks --------------------------------------------
// All of them are taken zero-filled by GbAllocBlocks at the start of a game
// run and given back by GbFreeBlocks at its end. The noise tables of the
// sound unit are allocated here too, so that one call sets the machine up;
// the sound unit fills them.

using GbReadHandler = uint8_t (*)(uint16_t addr);
using GbWriteHandler = void (*)(uint16_t addr, uint8_t value);
struct GbPageHandlers {
  GbReadHandler read;    // nullptr: reads are direct
  GbWriteHandler write;  // nullptr: writes are direct
};

constexpr size_t kGbMemoryImageBytes = 0x21000;  // 64 KB image, 64 KB handlerFlags, 4 KB spare
constexpr size_t kGbVramBytes = 0x4000;
constexpr size_t kGbWaveLogBytes = 0x30000;
constexpr size_t kGbCartRamBytes = 0x20000;
constexpr size_t kGbWramBytes = 0x8000;
constexpr size_t kGbNoiseTable7Bytes = 128;
constexpr size_t kGbNoiseTable15Bytes = 0x8000;
constexpr size_t kGbRgb15ToHostEntries = 0x10000;

extern GbPageHandlers* pageHandlers;  // 16 pairs
extern uint8_t* GbMemoryImage;        // address-space image (0x0000-0x3FFF, 0xC000-0xCFFF, 0xF000-0xFFFF used)
extern uint8_t* handlerFlags;         // GbMemoryImage + 0x10000: bit 1 read handler, bit 0 write handler
extern uint8_t* vramBanks;            // two 8 KB banks
extern uint8_t* cartRam;              // 8 KB banks
extern uint8_t* wramBanks;            // eight 4 KB banks; banks 1-7 appear at 0xD000
extern uint8_t* NoiseTable7;          // filled by the sound unit
extern uint8_t* NoiseTable15;         // filled by the sound unit
extern uint16_t* rgb15ToHost;         // 15-bit colour word -> RGB565; filled by the frame loop
extern uint8_t* romPadBank;           // 16 KB of 0xFF: ROM banks past the end of the file show it
// waveLog (WaveEvent records) is declared in gb_io.h and allocated here.

// Takes every block above, waveLog included. False (and nothing held) when
// one cannot be had.
bool GbAllocBlocks();
// Gives back every block above and GbRomImage; accepts a partial set.
void GbFreeBlocks();

// ---- Mapping ----------------------------------------------------------------

// Byte of address a is at pageBase[a >> 12] + a: each base is the host start
// of the mapped block minus the page's first address.
extern uint8_t* pageBase[16];

// The cartridge: header-derived values and the controller's registers.
struct GbCartState {
  int32_t mbcType = 0;        // 0 none, 1 MBC1, 2 MBC2, 3 MBC3, 5 MBC5, 6 combined-register kind
  int32_t romBankMask = 1;
  int32_t ramBankMask = 0;
  int32_t rtcPresent = 0;     // MBC3 with clock
  uint8_t cgbMode = 0;        // 0x80 when the header marks Game Boy Color support
  int32_t romBank = 1;        // selected bank for 0x4000-0x7FFF
  int32_t ramBank = 0;        // selected RAM bank, or clock register (8-12), for 0xA000-0xBFFF
  int32_t mappedRomBank = -1; // the bank pageBase shows
  int32_t mappedRamBank = -1;
  int32_t ramEnabled = 1;
  int32_t bankingMode = 1;    // MBC1 and kind 6; kept across resets
  uint8_t comboBank = 0;      // kind 6 combined bank register; kept across resets
  uint8_t mbc1Bank = 1;       // MBC1's five-bit register (0x2000-0x3FFF), 0 taken as 1
  uint8_t mbc1High = 0;       // MBC1's two-bit register (0x4000-0x5FFF)
  int32_t lowRomBank = 0;     // the bank shown at 0x0000-0x3FFF (MBC1 mode 1 may move it)
  uint8_t rtcLatch = 0;       // last byte written to 0x6000-0x7FFF with a clock
  uint8_t* romBankBase = nullptr;  // pageBase of pages 4-7
  uint8_t* ramBankBase = nullptr;  // pageBase of pages 10-11
  int32_t romImageBytes = 0;  // length of GbRomImage as mapped: the file padded with 0xFF
                              // to a multiple of 16 KB and at least 32 KB
};
extern GbCartState gbCart;

// Game start, after the ROM has loaded: pads the image with 0xFF where it is
// shorter than 32 KB or not a whole number of banks (gbRomSize keeps the
// file's length), copies bank 0 into the image at 0x0000, installs
// pageHandlers and fills handlerFlags. False when the padded copy cannot be
// allocated.
bool GbSetUpMemoryMap();
// Game start, after GbSetUpMemoryMap: cgbMode, the bank masks, the
// controller kind and the clock (which puts the clock handlers on pages
// 10-11), from the bank-0 copy.
void GbReadCartHeader();
// Machine reset: romBank 1, ramBank 0, RAM enabled, work RAM bank 1, video
// RAM bank 0, the mapped-bank fields, and pageBase as at power-on.
void GbMapReset();
// Brings pageBase up to date with the selected banks: romBank, ramBank,
// wramBank and vramBankOffset (gb_io.h) are first brought into range, then
// mapped, and the mapped-bank fields set. For a save-state load.
void GbRestoreMapping();
// Maps ROM bank `bank` (already masked) at 0x4000-0x7FFF, or the 0xFF bank
// when the file ends before it.
void GbMapRomBank(int32_t bank);
void GbMapRamBank(int32_t bank);
// Maps ROM bank `bank` (already masked) at 0x0000-0x3FFF: bank 0 is the
// image's copy.
void GbMapLowRomBank(int32_t bank);
// Pages 8-9 from vramBankOffset, page 13 from wramBank (gb_io.h).
void GbMapVramBank();
void GbMapWramBank();
// An MBC3 with a clock whose RAM bank register selects a clock register
// (4 and up), which no RAM bank mask applies to.
inline bool GbClockRegisterSelected() {
  return gbCart.mbcType == 3 && gbCart.rtcPresent && gbCart.ramBank >= 4;
}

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

// ---- Byte access --------------------------------------------------------------

// The processor's run loop is one large function; the compiler would leave
// these small helpers out of line there, and every call would force its
// registers out to memory. GCC and Clang are told to inline them always.
#if defined(__GNUC__)
#define GB_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define GB_ALWAYS_INLINE inline
#endif

GB_ALWAYS_INLINE uint8_t GbReadByte(uint16_t addr) {
  if (handlerFlags[addr] & 2) return pageHandlers[addr >> 12].read(addr);
  return pageBase[addr >> 12][addr];
}

GB_ALWAYS_INLINE void GbWriteByte(uint16_t addr, uint8_t value) {
  if (handlerFlags[addr] != 0) {
    pageHandlers[addr >> 12].write(addr, value);
    return;
  }
  pageBase[addr >> 12][addr] = value;
}
