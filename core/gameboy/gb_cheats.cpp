#include "core/gameboy/gb_cheats.h"

#include <algorithm>

#include "core/gameboy/gb_machine.h"

namespace {

constexpr uint32_t kBankBytes = 0x4000;

struct ReplacedByte {
  uint32_t offset;  // in the image
  uint8_t original;
};

std::vector<CheatPatch> writes;
std::vector<ReplacedByte> replaced;

uint8_t* Rom() { return gb.game.rom.empty() ? nullptr : gb.game.rom.data(); }
uint32_t RomBytes() { return static_cast<uint32_t>(gb.game.rom.size()); }

void PatchRomByte(uint32_t offset, uint8_t value) {
  replaced.push_back({offset, Rom()[offset]});
  Rom()[offset] = value;
  if (offset < kBankBytes) gb.memoryImage[offset] = value;  // bank 0's copy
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
    if (patch.compare < 0 || Rom()[at] == patch.compare) PatchRomByte(at, patch.value);
  }
}

void RestoreRom() {
  if (Rom())
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      Rom()[it->offset] = it->original;
      if (it->offset < kBankBytes) gb.memoryImage[it->offset] = it->original;
    }
  replaced.clear();
}

// Where a write of the patch goes, or nullptr: RAM only, never a register.
uint8_t* WriteTarget(const CheatPatch& patch) {
  uint32_t a = patch.address;
  if (a >= 0xE000 && a < 0xFE00) a -= 0x2000;  // the echo of work RAM
  if (a >= 0x8000 && a < 0xA000) return gb.vramBanks + gb.vramBankOffset + (a - 0x8000);
  if (a >= 0xA000 && a < 0xC000) {
    if (gb.game.batteryBytes == 0 && gb.cart.ramBankMask == 0) return nullptr;
    if (patch.bank < 0 && GbClockRegisterSelected()) return nullptr;
    const uint32_t bank = static_cast<uint32_t>(patch.bank >= 0 ? patch.bank : gb.cart.ramBank) &
                          static_cast<uint32_t>(gb.cart.ramBankMask);
    return gb.cartRam + bank * 0x2000 + (a - 0xA000);
  }
  if (a >= 0xC000 && a < 0xD000) return gb.memoryImage + a;
  if (a >= 0xD000 && a < 0xE000) {
    const int32_t bank = patch.bank > 0 ? patch.bank : gb.wramBank;
    return gb.wramBanks + bank * 0x1000 + (a - 0xD000);
  }
  if ((a >= 0xFE00 && a < 0xFEA0) || (a >= 0xFF80 && a < 0xFFFF)) return gb.memoryImage + a;
  return nullptr;
}

}  // namespace

void GbSetCheats(const CheatPatch* patches, size_t count) {
  RestoreRom();
  writes.clear();
  for (size_t i = 0; i < count; i++) {
    if (patches[i].kind == CheatPatch::RomRead) {
      if (Rom() && patches[i].address < 0x8000) PatchRom(patches[i]);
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
  if (RomBytes() < 2 * kBankBytes) return regions;
  const bool colour = gb.cart.cgbMode != 0;
  regions.push_back({"ROM bank 0", Rom(), kBankBytes, 0x0000, MemoryKind::Rom});
  regions.push_back({"ROM bank 1", Rom() + kBankBytes, kBankBytes, 0x4000, MemoryKind::Rom});
  regions.push_back({"Video RAM", gb.vramBanks, 0x2000, 0x8000, MemoryKind::VideoRam});
  const size_t cartBytes = gb.game.batteryBytes;
  if (cartBytes > 0)
    regions.push_back(
        {"Cartridge RAM bank 0", gb.cartRam, std::min<size_t>(cartBytes, 0x2000), 0xA000, MemoryKind::CartridgeRam});
  regions.push_back({"Work RAM bank 0", gb.memoryImage + 0xC000, 0x1000, 0xC000, MemoryKind::WorkRam});
  regions.push_back({"Work RAM bank 1", gb.wramBanks + 0x1000, 0x1000, 0xD000, MemoryKind::WorkRam});
  regions.push_back({"Sprite attributes", gb.memoryImage + 0xFE00, 0xA0, 0xFE00, MemoryKind::Registers});
  regions.push_back({"I/O and high RAM", gb.memoryImage + 0xFF00, 0x100, 0xFF00, MemoryKind::Registers});
  // The banks the processor sees one at a time, above the address space:
  // work RAM banks 2-7, then cartridge RAM banks 1 on.
  if (colour) regions.push_back({"Work RAM banks 2-7", gb.wramBanks + 0x2000, 0x6000, 0x10000, MemoryKind::WorkRam});
  if (cartBytes > 0x2000)
    regions.push_back({"Cartridge RAM banks 1 on", gb.cartRam + 0x2000, cartBytes - 0x2000, 0x16000,
                       MemoryKind::CartridgeRam});
  if (colour) {
    regions.push_back({"Video RAM bank 1", gb.vramBanks + 0x2000, 0x2000, kGbVramBank1Region, MemoryKind::VideoRam});
    regions.push_back({"Colour palettes", gb.paletteRgb15, sizeof gb.paletteRgb15, kGbPaletteRamRegion,
                       MemoryKind::Registers});
  }
  return regions;
}
