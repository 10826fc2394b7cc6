#include "core/sega/cheats.h"

#include <algorithm>

#include "core/sega/memory.h"
#include "core/sega/vdp.h"
#include "host/rom_loader.h"

namespace {

constexpr uint32_t kBankBytes = 0x4000;

struct ReplacedByte {
  uint32_t offset;  // in the image
  uint8_t original;
};

std::vector<CheatPatch> writes;
std::vector<ReplacedByte> replaced;

// A read patch in slot 0 patches bank 0; in slots 1 and 2, which the mapper
// fills with any bank, every bank from 1 on at that offset (each where the
// compare byte matches when there is one). Images shorter than a bank are
// read from a padded copy and take no patches.
void PatchRom(const CheatPatch& patch) {
  if (!RomImage || romBankCount < 1) return;
  const uint32_t offset = patch.address & (kBankBytes - 1);
  const uint32_t banks = static_cast<uint32_t>(romBankCount);
  const uint32_t first = patch.address < kBankBytes ? 0 : 1;
  const uint32_t last = patch.address < kBankBytes ? 1 : banks;
  for (uint32_t bank = first; bank < last; bank++) {
    const uint32_t at = bank * kBankBytes + offset;
    if (at >= static_cast<uint32_t>(romSize)) break;
    if (patch.compare >= 0 && RomImage[at] != patch.compare) continue;
    replaced.push_back({at, RomImage[at]});
    RomImage[at] = patch.value;
  }
}

void RestoreRom() {
  if (!RomImage) replaced.clear();
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) RomImage[it->offset] = it->original;
  replaced.clear();
}

}  // namespace

void SegaSetCheats(const CheatPatch* patches, size_t count) {
  RestoreRom();
  writes.clear();
  for (size_t i = 0; i < count; i++) {
    if (patches[i].kind == CheatPatch::RomRead) PatchRom(patches[i]);
    else if (patches[i].address >= 0xC000) writes.push_back(patches[i]);
  }
}

void SegaApplyCheatWrites() {
  if (!SmsMemory) return;
  // Work RAM and its mirror at 0xE000 are the same 8 KB.
  for (const CheatPatch& patch : writes) SmsMemory[kWorkRam + (patch.address & (kWorkRamBytes - 1))] = patch.value;
}

void SegaForgetCheats() {
  writes.clear();
  replaced.clear();
}

std::vector<MemoryRegion> SegaMemoryRegions() {
  std::vector<MemoryRegion> regions;
  if (!RomImage || !SmsMemory) return regions;
  const size_t romBank0 = std::min<size_t>(static_cast<size_t>(romSize), kBankBytes);
  regions.push_back({"ROM bank 0", RomImage, romBank0, 0x0000, true, false});
  regions.push_back({"Cartridge RAM bank 0", SmsMemory + kCartRamBank0, kCartRamBytes, 0x8000, false, false});
  regions.push_back({"Work RAM", SmsMemory + kWorkRam, kWorkRamBytes, 0xC000, false, true});
  // What the processor does not see at once, above its address space.
  regions.push_back({"Cartridge RAM bank 1", SmsMemory + kCartRamBank1, kCartRamBytes, 0x10000, false, false});
  if (videoMemory) regions.push_back({"Video RAM", videoMemory, 0x4000, 0x20000, false, false});
  return regions;
}
