// The machine's memory blocks, the page map and the cartridge header.
#include "core/gameboy/gb_memory.h"

#include <cstring>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_io.h"
#include "host/rom_loader.h"
#include "core/blocks.h"

GbPageHandlers* pageHandlers = nullptr;
uint8_t* GbMemoryImage = nullptr;
uint8_t* handlerFlags = nullptr;
uint8_t* vramBanks = nullptr;
uint8_t* cartRam = nullptr;
uint8_t* wramBanks = nullptr;
uint8_t* NoiseTable7 = nullptr;
uint8_t* NoiseTable15 = nullptr;
uint16_t* rgb15ToHost = nullptr;
uint8_t* romPadBank = nullptr;
uint8_t* pageBase[16] = {};
GbCartState gbCart;

namespace {

constexpr int32_t kBankBytes = 0x4000;

template <typename T>
void Release(T*& block) {
  FreeBlock(block);
  block = nullptr;
}

}  // namespace

bool GbAllocBlocks() {
  pageHandlers = static_cast<GbPageHandlers*>(AllocBlock(16 * sizeof(GbPageHandlers)));
  GbMemoryImage = static_cast<uint8_t*>(AllocBlock(kGbMemoryImageBytes));
  vramBanks = static_cast<uint8_t*>(AllocBlock(kGbVramBytes));
  waveLog = static_cast<WaveEvent*>(AllocBlock(kGbWaveLogBytes));
  cartRam = static_cast<uint8_t*>(AllocBlock(kGbCartRamBytes));
  wramBanks = static_cast<uint8_t*>(AllocBlock(kGbWramBytes));
  NoiseTable7 = static_cast<uint8_t*>(AllocBlock(kGbNoiseTable7Bytes));
  NoiseTable15 = static_cast<uint8_t*>(AllocBlock(kGbNoiseTable15Bytes));
  rgb15ToHost = static_cast<uint16_t*>(AllocBlock(kGbRgb15ToHostEntries * sizeof(uint16_t)));
  romPadBank = static_cast<uint8_t*>(AllocBlock(kBankBytes));
  if (!pageHandlers || !GbMemoryImage || !vramBanks || !waveLog || !cartRam || !wramBanks ||
      !NoiseTable7 || !NoiseTable15 || !rgb15ToHost || !romPadBank) {
    // Leave the ROM image to its owner: only the blocks taken here go back.
    uint8_t* rom = GbRomImage;
    GbRomImage = nullptr;
    GbFreeBlocks();
    GbRomImage = rom;
    return false;
  }
  handlerFlags = GbMemoryImage + 0x10000;
  std::memset(romPadBank, 0xFF, kBankBytes);
  waveLogCount = 0;
  return true;
}

void GbFreeBlocks() {
  Release(pageHandlers);
  Release(GbMemoryImage);
  handlerFlags = nullptr;
  Release(vramBanks);
  Release(waveLog);
  Release(cartRam);
  Release(wramBanks);
  Release(NoiseTable7);
  Release(NoiseTable15);
  Release(rgb15ToHost);
  Release(romPadBank);
  Release(GbRomImage);
  gbRomSize = 0;
  for (auto& base : pageBase) base = nullptr;
  gbCart.romBankBase = nullptr;
  gbCart.ramBankBase = nullptr;
  gbCart.romImageBytes = 0;
  vramBankBase = nullptr;
  wramBankBase = nullptr;
  hdmaSourcePtr = nullptr;
  hdmaDestPtr = nullptr;
}

bool GbSetUpMemoryMap() {
  // Every bank the map can show lies wholly inside the image: a file shorter
  // than two banks, or ending inside a bank, is filled out with 0xFF (what an
  // open bus reads on the console).
  int32_t size = gbRomSize > 0 ? gbRomSize : 0;
  int32_t padded = (size + kBankBytes - 1) / kBankBytes * kBankBytes;
  if (padded < 2 * kBankBytes) padded = 2 * kBankBytes;
  if (padded != size || GbRomImage == nullptr) {
    auto* image = static_cast<uint8_t*>(AllocBlock(static_cast<size_t>(padded)));
    if (image == nullptr) return false;
    if (GbRomImage != nullptr && size > 0) std::memcpy(image, GbRomImage, static_cast<size_t>(size));
    std::memset(image + size, 0xFF, static_cast<size_t>(padded - size));
    FreeBlock(GbRomImage);
    GbRomImage = image;
  }
  gbCart.romImageBytes = padded;

  std::memcpy(GbMemoryImage, GbRomImage, kBankBytes);

  for (int page = 0; page < 16; ++page) pageHandlers[page] = {nullptr, nullptr};
  for (int page = 0; page < 8; ++page) pageHandlers[page].write = CartControlWrite;
  for (int page = 10; page < 12; ++page) pageHandlers[page] = {CartRamRead, CartRamWrite};
  pageHandlers[15] = {HighPageRead, HighPageWrite};

  for (int page = 0; page < 16; ++page) {
    const uint8_t flags = static_cast<uint8_t>((pageHandlers[page].read ? 2 : 0) |
                                               (pageHandlers[page].write ? 1 : 0));
    std::memset(handlerFlags + page * 0x1000, flags, 0x1000);
  }
  // Object attribute memory and high RAM are plain memory although they sit
  // in the register page: games touch them all the time.
  std::memset(handlerFlags + 0xFE00, 0, 0xA0);
  std::memset(handlerFlags + 0xFF80, 0, 0x7F);
  return true;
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
    default: return 0x0F;  // unknown: the whole 128 KB of cartRam, no further
  }
}

}  // namespace

void GbReadCartHeader() {
  const uint8_t* header = GbMemoryImage;
  gbCart.cgbMode = header[0x143] & 0x80;
  gbCart.romBankMask = RomMaskForCode(header[0x148], gbCart.romImageBytes);
  gbCart.ramBankMask = RamMaskForCode(header[0x149]);

  const uint8_t type = header[0x147];
  gbCart.rtcPresent = 0;
  if (type >= 0x01 && type <= 0x03) gbCart.mbcType = 1;
  else if (type >= 0x05 && type <= 0x06) gbCart.mbcType = 2;
  else if ((type >= 0x0B && type <= 0x0D) || type == 0xFF) gbCart.mbcType = 6;
  else if (type >= 0x0F && type <= 0x10) {
    gbCart.mbcType = 3;
    gbCart.rtcPresent = 1;
  } else if (type >= 0x11 && type <= 0x13) gbCart.mbcType = 3;
  else if (type >= 0x19 && type <= 0x1E) gbCart.mbcType = 5;
  else gbCart.mbcType = 0;

  GbPageHandlers ram{CartRamRead, CartRamWrite};
  if (gbCart.rtcPresent) ram = {ClockRamRead, ClockRamWrite};
  if (gbCart.mbcType == 2) ram = {Mbc2RamRead, Mbc2RamWrite};
  for (int page = 10; page < 12; ++page) pageHandlers[page] = ram;
  if (gbCart.rtcPresent) GbClockStart();
}

void GbMapLowRomBank(int32_t bank) {
  gbCart.lowRomBank = bank;
  uint8_t* base = GbMemoryImage;
  if (bank != 0) {
    const bool inFile = static_cast<int64_t>(bank + 1) * kBankBytes <= gbCart.romImageBytes;
    base = inFile ? GbRomImage + static_cast<size_t>(bank) * kBankBytes : romPadBank;
  }
  for (int page = 0; page < 4; ++page) pageBase[page] = base;
}

void GbMapRomBank(int32_t bank) {
  gbCart.mappedRomBank = bank;
  const bool inFile = bank >= 0 && static_cast<int64_t>(bank + 1) * kBankBytes <= gbCart.romImageBytes;
  uint8_t* block = inFile ? GbRomImage + static_cast<size_t>(bank) * kBankBytes : romPadBank;
  gbCart.romBankBase = block - 0x4000;
  for (int page = 4; page < 8; ++page) pageBase[page] = gbCart.romBankBase;
}

void GbMapRamBank(int32_t bank) {
  gbCart.mappedRamBank = bank;
  gbCart.ramBankBase = cartRam + (bank & 0x0F) * 0x2000 - 0xA000;
  pageBase[10] = pageBase[11] = gbCart.ramBankBase;
}

void GbMapVramBank() {
  vramBankBase = vramBanks + vramBankOffset - 0x8000;
  pageBase[8] = pageBase[9] = vramBankBase;
}

void GbMapWramBank() {
  wramBankBase = wramBanks + wramBank * 0x1000;
  pageBase[13] = wramBankBase - 0xD000;
}

namespace {

// Every page from the selected banks, which are already in range.
void MapEveryPage() {
  GbMapLowRomBank(gbCart.lowRomBank);
  GbMapRomBank(gbCart.romBank);
  GbMapVramBank();
  GbMapRamBank(gbCart.ramBank);
  pageBase[12] = GbMemoryImage;
  GbMapWramBank();
  pageBase[14] = GbMemoryImage - 0x2000;  // 0xE000-0xEFFF shows 0xC000-0xCFFF
  pageBase[15] = GbMemoryImage;
}

}  // namespace

void GbMapReset() {
  gbCart.romBank = 1;
  gbCart.ramBank = 0;
  gbCart.mbc1Bank = 1;
  gbCart.mbc1High = 0;
  gbCart.lowRomBank = 0;
  gbCart.ramEnabled = 1;
  wramBank = 1;
  vramBankOffset = 0;
  MapEveryPage();
}

void GbRestoreMapping() {
  gbCart.romBank &= gbCart.romBankMask;
  if (gbCart.romBank < 0) gbCart.romBank = 1;
  gbCart.mbc1Bank &= 0x1F;
  if (gbCart.mbc1Bank == 0) gbCart.mbc1Bank = 1;
  gbCart.mbc1High &= 3;
  gbCart.lowRomBank =
      gbCart.mbcType == 1 && gbCart.bankingMode ? (gbCart.mbc1High << 5) & gbCart.romBankMask : 0;
  gbCart.ramBank &= GbClockRegisterSelected() ? 0x0F : gbCart.ramBankMask;
  wramBank &= 7;
  if (wramBank == 0) wramBank = 1;
  vramBankOffset = vramBankOffset != 0 ? 0x2000 : 0;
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
