// The machine's memory blocks, the page map and the cartridge header.
#include "core/gameboy/gb_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_debug.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_lcd.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_sound.h"

uint8_t NoiseTable7[kGbNoiseTable7Bytes];
uint8_t NoiseTable15[kGbNoiseTable15Bytes];
uint16_t rgb15ToHost[kGbRgb15ToHostEntries];
uint8_t romPadBank[0x4000];

namespace {

constexpr int32_t kBankBytes = 0x4000;

}  // namespace

void GbFillTables() {
  BuildNoiseTables();
  FillRgb15ToHost();
  std::memset(romPadBank, 0xFF, sizeof romPadBank);
}

bool GbSetUpMemoryMap(const uint8_t* bytes, size_t size) {
  // Every bank the map can show lies wholly inside the image: a file shorter
  // than two banks, or ending inside a bank, is filled out with 0xFF (what an
  // open bus reads on the console).
  if (size > 0x7FFFFFFF - kBankBytes) return false;
  const size_t padded = std::max<size_t>((size + kBankBytes - 1) / kBankBytes * kBankBytes, 2 * kBankBytes);
  std::vector<uint8_t>& rom = gb.game.rom;
  rom.assign(padded, 0xFF);
  if (bytes != nullptr && size > 0) std::memcpy(rom.data(), bytes, size);
  gb.game.fileBytes = static_cast<int32_t>(size);
  GbBuildMemoryMap();
  return true;
}

void GbBuildMemoryMap() {
  gb.cart.romImageBytes = static_cast<int32_t>(gb.game.rom.size());
  std::memcpy(gb.memoryImage, gb.game.rom.data(), kBankBytes);

  for (int page = 0; page < 16; ++page) gb.pageHandlers[page] = {nullptr, nullptr};
  for (int page = 0; page < 8; ++page) gb.pageHandlers[page].write = CartControlWrite;
  for (int page = 10; page < 12; ++page) gb.pageHandlers[page] = {CartRamRead, CartRamWrite};
  gb.pageHandlers[15] = {HighPageRead, HighPageWrite};

  for (int page = 0; page < 16; ++page) {
    const uint8_t flags = static_cast<uint8_t>((gb.pageHandlers[page].read ? 2 : 0) |
                                               (gb.pageHandlers[page].write ? 1 : 0));
    std::memset(gb.handlerFlags + page * 0x1000, flags, 0x1000);
  }
  // Object attribute memory and high RAM are plain memory although they sit
  // in the register page: games touch them all the time.
  std::memset(gb.handlerFlags + 0xFE00, 0, 0xA0);
  std::memset(gb.handlerFlags + 0xFF80, 0, 0x7F);
  GbMarkWatches();  // a debugger's watched bytes stay watched
}

namespace {

int32_t RomMaskForCode(uint8_t code, int32_t imageBytes) {
  if (code <= 9) return (2 << code) - 1;
  if (code >= 0x52 && code <= 0x54) return (2 << (code - 0x52 + 7)) - 1;
  // A code of no known cartridge: the smallest mask that reaches every bank
  // of the file.
  const int32_t banks = imageBytes / kBankBytes;
  int32_t mask = 1;
  while (mask < banks - 1) mask = mask << 1 | 1;
  return mask;
}

int32_t RamMaskForCode(uint8_t code) {
  switch (code) {
    case 0: case 1: case 2: return 0;
    case 3: return 3;
    case 4: return 0x0F;
    case 5: return 7;  // 64 KB
    default: return 0x0F;  // unknown: the whole 128 KB of gb.cartRam, no further
  }
}

}  // namespace

void GbReadCartHeader() {
  const uint8_t* header = gb.memoryImage;
  // A monochrome console runs every game as a monochrome one.
  gb.cart.cgbMode = gb.game.model == GbModel::Monochrome ? 0 : header[0x143] & 0x80;
  gb.cart.romBankMask = RomMaskForCode(header[0x148], gb.cart.romImageBytes);
  gb.cart.ramBankMask = RamMaskForCode(header[0x149]);

  const uint8_t type = header[0x147];
  gb.cart.rtcPresent = 0;
  if (type >= 0x01 && type <= 0x03) gb.cart.mbcType = 1;
  else if (type >= 0x05 && type <= 0x06) gb.cart.mbcType = 2;
  else if ((type >= 0x0B && type <= 0x0D) || type == 0xFF) gb.cart.mbcType = 6;
  else if (type >= 0x0F && type <= 0x10) {
    gb.cart.mbcType = 3;
    gb.cart.rtcPresent = 1;
  } else if (type >= 0x11 && type <= 0x13) gb.cart.mbcType = 3;
  else if (type >= 0x19 && type <= 0x1E) gb.cart.mbcType = 5;
  else gb.cart.mbcType = 0;
  gb.cart.bankingMode = GbStartBankingMode();

  GbPageHandlers ram{CartRamRead, CartRamWrite};
  if (gb.cart.rtcPresent) ram = {ClockRamRead, ClockRamWrite};
  if (gb.cart.mbcType == 2) ram = {Mbc2RamRead, Mbc2RamWrite};
  for (int page = 10; page < 12; ++page) gb.pageHandlers[page] = ram;
}

void GbMapLowRomBank(int32_t bank) {
  gb.cart.lowRomBank = bank;
  uint8_t* base = gb.memoryImage;
  if (bank != 0) {
    const bool inFile = static_cast<int64_t>(bank + 1) * kBankBytes <= gb.cart.romImageBytes;
    base = inFile ? GbRomBytes() + static_cast<size_t>(bank) * kBankBytes : romPadBank;
  }
  for (int page = 0; page < 4; ++page) gb.pageBase[page] = base;
}

void GbMapRomBank(int32_t bank) {
  gb.cart.mappedRomBank = bank;
  const bool inFile = bank >= 0 && static_cast<int64_t>(bank + 1) * kBankBytes <= gb.cart.romImageBytes;
  uint8_t* block = inFile ? GbRomBytes() + static_cast<size_t>(bank) * kBankBytes : romPadBank;
  gb.cart.romBankBase = block - 0x4000;
  for (int page = 4; page < 8; ++page) gb.pageBase[page] = gb.cart.romBankBase;
}

void GbMapRamBank(int32_t bank) {
  gb.cart.mappedRamBank = bank;
  gb.cart.ramBankBase = gb.cartRam + (bank & 0x0F) * 0x2000 - 0xA000;
  gb.pageBase[10] = gb.pageBase[11] = gb.cart.ramBankBase;
}

void GbMapVramBank() {
  gb.vramBankBase = gb.vramBanks + gb.vramBankOffset - 0x8000;
  gb.pageBase[8] = gb.pageBase[9] = gb.vramBankBase;
}

void GbMapWramBank() {
  gb.wramBankBase = gb.wramBanks + gb.wramBank * 0x1000;
  gb.pageBase[13] = gb.wramBankBase - 0xD000;
}

namespace {

// Every page from the selected banks, which are already in range.
void MapEveryPage() {
  GbMapLowRomBank(gb.cart.lowRomBank);
  GbMapRomBank(gb.cart.romBank);
  GbMapVramBank();
  GbMapRamBank(gb.cart.ramBank);
  gb.pageBase[12] = gb.memoryImage;
  GbMapWramBank();
  gb.pageBase[14] = gb.memoryImage - 0x2000;  // 0xE000-0xEFFF shows 0xC000-0xCFFF
  gb.pageBase[15] = gb.memoryImage;
}

}  // namespace

void GbMapReset() {
  gb.cart.romBank = 1;
  gb.cart.ramBank = 0;
  gb.cart.mbc1Bank = 1;
  gb.cart.mbc1High = 0;
  gb.cart.lowRomBank = 0;
  gb.cart.ramEnabled = 1;
  gb.wramBank = 1;
  gb.vramBankOffset = 0;
  MapEveryPage();
}

void GbRestoreMapping() {
  gb.cart.romBank &= gb.cart.romBankMask;
  if (gb.cart.romBank < 0) gb.cart.romBank = 1;
  gb.cart.mbc1Bank &= 0x1F;
  if (gb.cart.mbc1Bank == 0) gb.cart.mbc1Bank = 1;
  gb.cart.mbc1High &= 3;
  gb.cart.lowRomBank =
      gb.cart.mbcType == 1 && gb.cart.bankingMode ? (gb.cart.mbc1High << 5) & gb.cart.romBankMask : 0;
  gb.cart.ramBank &= GbClockRegisterSelected() ? 0x0F : gb.cart.ramBankMask;
  gb.wramBank &= 7;
  if (gb.wramBank == 0) gb.wramBank = 1;
  gb.vramBankOffset = gb.vramBankOffset != 0 ? 0x2000 : 0;
  MapEveryPage();
}

void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n) {
  size_t i = 0;
  if ((reinterpret_cast<uintptr_t>(dst) & 3) == 0 && (reinterpret_cast<uintptr_t>(src) & 3) == 0) {
    for (; i + 4 <= n; i += 4) {
      uint32_t word;
      std::memcpy(&word, src + i, 4);
      std::memcpy(dst + i, &word, 4);
    }
  }
  for (; i < n; ++i) dst[i] = src[i];
}

uint8_t GbReadSpecial(uint16_t addr) {
  const uint8_t flags = gb.handlerFlags[addr];
  if (flags & 4) GbNoteWatched(addr, kGbHitRead);
  if (flags & 2) return gb.pageHandlers[addr >> 12].read(addr);
  return gb.pageBase[addr >> 12][addr];
}

void GbWriteSpecial(uint16_t addr, uint8_t value) {
  const uint8_t flags = gb.handlerFlags[addr];
  if (flags & 8) GbNoteWatched(addr, kGbHitWrite);
  if (flags & 1) {
    gb.pageHandlers[addr >> 12].write(addr, value);
    return;
  }
  gb.pageBase[addr >> 12][addr] = value;
}
