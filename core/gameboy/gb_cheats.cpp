#include "core/gameboy/gb_cheats.h"

#include "core/gameboy/gb_core.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "host/rom_loader.h"

namespace {

constexpr uint32_t kBankBytes = 0x4000;

struct ReplacedByte {
  uint32_t offset;  // in the image
  uint8_t original;
};

std::vector<CheatPatch> writes;
std::vector<ReplacedByte> replaced;

uint32_t RomBytes() { return GbRomImage ? static_cast<uint32_t>(gbCart.romImageBytes) : 0; }

void PatchRomByte(uint32_t offset, uint8_t value) {
  replaced.push_back({offset, GbRomImage[offset]});
  GbRomImage[offset] = value;
  if (offset < kBankBytes) GbMemoryImage[offset] = value;  // bank 0's copy
}

// A read patch as the Game Genie makes it: at 0x0000-0x3FFF in bank 0, at
// 0x4000-0x7FFF in whichever bank is mapped, so in every bank from 1 on,
// each where the compare byte matches when there is one.
void PatchRom(const CheatPatch& patch) {
  const uint32_t banks = RomBytes() / kBankBytes;
  const uint32_t offset = patch.address & (kBankBytes - 1);
  const uint32_t first = patch.address < kBankBytes ? 0 : 1;
  const uint32_t last = patch.address < kBankBytes ? 1 : banks;
  for (uint32_t bank = first; bank < last; bank++) {
    const uint32_t at = bank * kBankBytes + offset;
    if (patch.compare < 0 || GbRomImage[at] == patch.compare) PatchRomByte(at, patch.value);
  }
}

void RestoreRom() {
  if (!GbRomImage) replaced.clear();
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    GbRomImage[it->offset] = it->original;
    if (it->offset < kBankBytes) GbMemoryImage[it->offset] = it->original;
  }
  replaced.clear();
}

// Where a write of the patch goes, or nullptr: RAM only, never a register.
uint8_t* WriteTarget(const CheatPatch& patch) {
  uint32_t a = patch.address;
  if (a >= 0xE000 && a < 0xFE00) a -= 0x2000;  // the echo of work RAM
  if (a >= 0x8000 && a < 0xA000) return vramBanks + vramBankOffset + (a - 0x8000);
  if (a >= 0xA000 && a < 0xC000) {
    if (gbBatteryBytes == 0 && gbCart.ramBankMask == 0) return nullptr;
    if (patch.bank < 0 && GbClockRegisterSelected()) return nullptr;
    const uint32_t bank = static_cast<uint32_t>(patch.bank >= 0 ? patch.bank : gbCart.ramBank) &
                          static_cast<uint32_t>(gbCart.ramBankMask);
    return cartRam + bank * 0x2000 + (a - 0xA000);
  }
  if (a >= 0xC000 && a < 0xD000) return GbMemoryImage + a;
  if (a >= 0xD000 && a < 0xE000) {
    const int32_t bank = patch.bank > 0 ? patch.bank : wramBank;
    return wramBanks + bank * 0x1000 + (a - 0xD000);
  }
  if ((a >= 0xFE00 && a < 0xFEA0) || (a >= 0xFF80 && a < 0xFFFF)) return GbMemoryImage + a;
  return nullptr;
}

}  // namespace

void GbSetCheats(const CheatPatch* patches, size_t count) {
  RestoreRom();
  writes.clear();
  for (size_t i = 0; i < count; i++) {
    if (patches[i].kind == CheatPatch::RomRead) {
      if (GbRomImage && patches[i].address < 0x8000) PatchRom(patches[i]);
    } else {
      writes.push_back(patches[i]);
    }
  }
}

void GbApplyCheatWrites() {
  for (const CheatPatch& patch : writes)
    if (uint8_t* target = WriteTarget(patch)) *target = patch.value;
}

void GbForgetCheats() {
  writes.clear();
  replaced.clear();
}

std::vector<MemoryRegion> GbMemoryRegions() {
  std::vector<MemoryRegion> regions;
  if (!GbRomImage) return regions;
  const bool colour = gbCart.cgbMode != 0;
  regions.push_back({"ROM bank 0", GbRomImage, kBankBytes, 0x0000, true, false});
  regions.push_back({"ROM bank 1", GbRomImage + kBankBytes, kBankBytes, 0x4000, true, false});
  regions.push_back({"Video RAM", vramBanks, 0x2000, 0x8000, false, false});
  const size_t cartBytes = gbBatteryBytes;
  if (cartBytes > 0) regions.push_back({"Cartridge RAM bank 0", cartRam, std::min<size_t>(cartBytes, 0x2000), 0xA000, false, false});
  regions.push_back({"Work RAM bank 0", GbMemoryImage + 0xC000, 0x1000, 0xC000, false, true});
  regions.push_back({"Work RAM bank 1", wramBanks + 0x1000, 0x1000, 0xD000, false, true});
  regions.push_back({"Sprite attributes", GbMemoryImage + 0xFE00, 0xA0, 0xFE00, false, false});
  regions.push_back({"I/O and high RAM", GbMemoryImage + 0xFF00, 0x100, 0xFF00, false, false});
  // The banks the processor sees one at a time, above the address space:
  // work RAM banks 2-7, then cartridge RAM banks 1 on.
  if (colour) regions.push_back({"Work RAM banks 2-7", wramBanks + 0x2000, 0x6000, 0x10000, false, true});
  if (cartBytes > 0x2000) regions.push_back({"Cartridge RAM banks 1 on", cartRam + 0x2000, cartBytes - 0x2000, 0x16000, false, false});
  return regions;
}
