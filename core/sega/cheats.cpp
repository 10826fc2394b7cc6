#include "core/sega/cheats.h"

#include <algorithm>

#include "core/sega/machine.h"

namespace {

constexpr uint32_t kBankBytes = 0x4000;

struct ReplacedByte {
  uint32_t offset;  // in the ROM the slots read
  uint8_t original;
};

std::vector<CheatPatch> writes;
std::vector<ReplacedByte> replaced;

// The ROM the slots read: the image, or for an image shorter than a bank
// its padded copy.
uint8_t* SlotRom() { return sega.romBankCount >= 1 ? sega.RomImage : sega.paddedRom; }
uint32_t SlotRomBytes() {
  return sega.romBankCount >= 1 ? static_cast<uint32_t>(sega.romSize) : static_cast<uint32_t>(kRomBankBytes);
}

// A read patch in slot 0 patches bank 0; in slots 1 and 2, which the mapper
// fills with any bank, every bank from 1 on at that offset (each where the
// compare byte matches when there is one).
void PatchRom(const CheatPatch& patch) {
  uint8_t* rom = SlotRom();
  if (!rom) return;
  const uint32_t offset = patch.address & (kBankBytes - 1);
  const uint32_t first = patch.address < kBankBytes ? 0 : 1;
  const uint32_t last = patch.address < kBankBytes ? 1 : SlotRomBytes() / kBankBytes;
  for (uint32_t bank = first; bank < last; bank++) {
    const uint32_t at = bank * kBankBytes + offset;
    if (at >= SlotRomBytes()) break;
    if (patch.compare >= 0 && rom[at] != patch.compare) continue;
    replaced.push_back({at, rom[at]});
    rom[at] = patch.value;
  }
}

void RestoreRom() {
  uint8_t* rom = SlotRom();
  if (rom)
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) rom[it->offset] = it->original;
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
  // Work RAM and its mirror at 0xE000 are the same 8 KB.
  for (const CheatPatch& patch : writes)
    sega.SmsMemory[kWorkRam + (patch.address & (kWorkRamBytes - 1))] = patch.value;
}

void SegaForgetCheats() {
  writes.clear();
  replaced.clear();
}

namespace {

// The VDP's registers rebuilt from the fields they set, and its counters.
uint8_t vdpBlock[kSegaVdpRegionBytes];

}  // namespace

void SegaRefreshVdpCopy() {
  const VdpState& v = sega.vdp;
  uint8_t* r = vdpBlock;
  r[0] = static_cast<uint8_t>(v.vScrollLock | v.hScrollLock | v.leftColumnBlank | v.lineIrqEnable | v.spriteShift);
  r[1] = static_cast<uint8_t>(v.displayEnable | v.frameIrqEnable | (v.spriteHeight == 16 ? 0x02 : 0) | v.spriteZoom);
  r[2] = static_cast<uint8_t>(v.nameTableBase >> 10);
  r[3] = r[4] = 0;
  r[5] = static_cast<uint8_t>(v.spriteTableBase >> 7);
  r[6] = static_cast<uint8_t>(v.spritePatternBase >> 11);
  r[7] = static_cast<uint8_t>(v.backdropIndex - 16);
  r[8] = static_cast<uint8_t>(sega.viewLeft - v.hScroll);
  r[9] = static_cast<uint8_t>((v.vScroll - sega.viewTop + 224) % 224);
  r[10] = static_cast<uint8_t>(v.lineCounterReload);
  r[11] = static_cast<uint8_t>((v.framePending ? 0x80 : 0) | (v.spriteOverflow ? 0x40 : 0) | (v.spriteCollision ? 0x20 : 0));
  r[12] = static_cast<uint8_t>(v.lineCounter);
  r[13] = v.linePending ? 1 : 0;
  r[14] = static_cast<uint8_t>(sega.currentLine);
  r[15] = static_cast<uint8_t>(sega.currentLine >> 8);
}

std::vector<MemoryRegion> SegaMemoryRegions() {
  std::vector<MemoryRegion> regions;
  if (!SlotRom()) return regions;
  regions.push_back({"ROM bank 0", SlotRom(), kBankBytes, 0x0000, MemoryKind::Rom});
  regions.push_back({"Cartridge RAM bank 0", sega.SmsMemory + kCartRamBank0, kCartRamBytes, 0x8000, MemoryKind::CartridgeRam});
  regions.push_back({"Work RAM", sega.SmsMemory + kWorkRam, kWorkRamBytes, 0xC000, MemoryKind::WorkRam});
  // What the processor does not see at once, above its address space.
  regions.push_back({"Cartridge RAM bank 1", sega.SmsMemory + kCartRamBank1, kCartRamBytes, 0x10000, MemoryKind::CartridgeRam});
  regions.push_back({"Video RAM", sega.videoMemory, 0x4000, 0x20000, MemoryKind::VideoRam});
  regions.push_back({"Colour RAM", sega.videoMemory + kColourRamOffset, static_cast<size_t>(sega.gameGear ? 64 : 32),
                     kSegaColourRamRegion, MemoryKind::Registers});
  SegaRefreshVdpCopy();
  regions.push_back({"VDP registers (a copy)", vdpBlock, kSegaVdpRegionBytes, kSegaVdpRegion, MemoryKind::Registers});
  return regions;
}
