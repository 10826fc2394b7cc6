// The Sega address space: page table upkeep, the mapper registers and the
// writes below work RAM.
#include "core/sega/memory.h"

#include <cstring>

#include "core/sega/sega_debug.h"



namespace {

constexpr int kPagesPerSlot = 16;
constexpr int kPageBytes = 1024;

// What an unmapped page reads as (nothing is mapped before a game run).
struct OpenBus {
  uint8_t bytes[kPageBytes];
  constexpr OpenBus() : bytes() {
    for (uint8_t& b : bytes) b = 0xFF;
  }
};
constexpr OpenBus openBus;

uintptr_t Biased(int page, const uint8_t* hostBase) {
  return reinterpret_cast<uintptr_t>(hostBase) - static_cast<uintptr_t>(page) * kPageBytes;
}

void PointPage(int page, const uint8_t* hostBase) { sega.ReadPageTable[page] = Biased(page, hostBase); }

// Page `page` written straight to hostBase, or (nullptr) through SmsWriteSpecial.
void PointWritePage(int page, uint8_t* hostBase) {
  // A page of watched writes goes the slow way, where the watch sees them.
  if (segaWatchedPage[page]) hostBase = nullptr;
  sega.WritePageTable[page] = hostBase ? Biased(page, hostBase) : 0;
}

bool ImageHasWholeBank() { return sega.romBankCount >= 1 && sega.RomImage; }

// Builds the padded bank of a short image (at every reset and rebuild, so a
// new image is picked up).
void PreparePaddedRom() {
  if (ImageHasWholeBank()) return;
  std::memset(sega.paddedRom, 0xFF, kRomBankBytes);
  if (sega.RomImage && sega.romSize > 0)
    std::memcpy(sega.paddedRom, sega.RomImage,
                static_cast<size_t>(sega.romSize < kRomBankBytes ? sega.romSize : kRomBankBytes));
}

// The image the slots read from; nullptr when there is none to show.
const uint8_t* SlotRom() { return ImageHasWholeBank() ? sega.RomImage : sega.paddedRom; }

// Images of any bank count (80 KB, 192 KB...) are common: a bank number
// names bank number modulo the count, which for a power-of-two count is
// the number ANDed with sega.romBankMask. A short image is its one padded bank.
int32_t BankInImage(uint8_t value) { return ImageHasWholeBank() ? value % sega.romBankCount : 0; }

// Pages firstPage..lastPage of slot `slot` show ROM bank `bank`.
void ShowRomBank(int slot, int firstPage, int32_t bank) {
  const uint8_t* rom = SlotRom();
  const uint8_t* bankBase = rom ? rom + static_cast<size_t>(bank) * kRomBankBytes : nullptr;
  for (int page = firstPage; page < (slot + 1) * kPagesPerSlot; page++) {
    PointPage(page, bankBase ? bankBase + (page - slot * kPagesPerSlot) * kPageBytes : openBus.bytes);
    PointWritePage(page, nullptr);
  }
}

void ShowCartRam(bool bank1) {
  sega.cartRamEverMapped = true;
  uint8_t* base = sega.SmsMemory + (bank1 ? kCartRamBank1 : kCartRamBank0);
  for (int page = 0; page < kPagesPerSlot; page++) {
    PointPage(2 * kPagesPerSlot + page, base + page * kPageBytes);
    PointWritePage(2 * kPagesPerSlot + page, base + page * kPageBytes);
  }
}

void ShowSlot2() {
  if (sega.MapperRegs[0] & 0x08)
    ShowCartRam(sega.MapperRegs[0] & 0x04);
  else
    ShowRomBank(2, 2 * kPagesPerSlot, BankInImage(sega.MapperRegs[3]));
}

void ShowWorkRam() {
  for (int page = 0; page < 8; page++) {
    PointPage(48 + page, sega.SmsMemory + kWorkRam + page * kPageBytes);
    PointPage(56 + page, sega.SmsMemory + kWorkRam + page * kPageBytes);
    PointWritePage(48 + page, sega.SmsMemory + kWorkRam + page * kPageBytes);
    // The last page holds the mapper registers at 0xFFFC-0xFFFF.
    PointWritePage(56 + page, page < 7 ? sega.SmsMemory + kWorkRam + page * kPageBytes : nullptr);
  }
}

}  // namespace

void SmsMapNothing() {
  for (int page = 0; page < 64; page++) {
    PointPage(page, openBus.bytes);
    PointWritePage(page, nullptr);
  }
}

void SmsMapReset() {
  sega.MapperRegs[0] = 0;
  sega.MapperRegs[1] = 0;
  sega.MapperRegs[2] = 1;
  sega.MapperRegs[3] = 2;
  // Banks 1 and 2 exist only in images of three banks or more; smaller ones
  // fold them in.
  PreparePaddedRom();
  ShowRomBank(0, 0, 0);
  ShowRomBank(1, kPagesPerSlot, BankInImage(1));
  ShowRomBank(2, 2 * kPagesPerSlot, BankInImage(2));
  ShowWorkRam();
}

void SmsMapRebuild() {
  PreparePaddedRom();
  ShowRomBank(0, 0, 0);
  ShowRomBank(0, 1, BankInImage(sega.MapperRegs[1]));
  ShowRomBank(1, kPagesPerSlot, BankInImage(sega.MapperRegs[2]));
  ShowSlot2();
  ShowWorkRam();
}

void MapperWrite(uint16_t address, uint8_t value) {
  sega.SmsMemory[address & 0xDFFF] = value;  // the registers read back from work RAM
  int index = address & 3;
  if (sega.MapperRegs[index] == value) return;
  sega.MapperRegs[index] = value;
  switch (index) {
    case 0:
      ShowSlot2();
      break;
    case 1:
      ShowRomBank(0, 1, BankInImage(value));  // page 0 keeps bank 0
      break;
    case 2:
      ShowRomBank(1, kPagesPerSlot, BankInImage(value));
      break;
    case 3:
      if (!(sega.MapperRegs[0] & 0x08)) ShowRomBank(2, 2 * kPagesPerSlot, BankInImage(value));
      break;
  }
}

void SmsWriteSpecial(uint16_t address, uint8_t value) {
  if (segaWatchKinds) [[unlikely]] SegaWatchedWrite(address);
  SmsWriteSpecialUnwatched(address, value);
}

void SmsWriteSpecialUnwatched(uint16_t address, uint8_t value) {
  if (address >= 0xFFFC) {
    MapperWrite(address, value);
  } else if (address >= 0xC000) {
    sega.SmsMemory[address & 0xDFFF] = value;
  } else if (address < 0x8000) {
    return;  // ROM
  } else if (sega.MapperRegs[0] & 0x08) {
    sega.SmsMemory[(sega.MapperRegs[0] & 0x04) ? address - 0x4000 : address] = value;
  } else if (address == 0x8000) {
    // The second bank register of some cartridges: slot 2 at 0x8000.
    int32_t bank = BankInImage(value);
    sega.MapperRegs[3] = static_cast<uint8_t>(bank);
    ShowRomBank(2, 2 * kPagesPerSlot, bank);
  }
}

void UseFlatMemory(uint8_t* memory) {
  if (!memory) {
    SmsMapNothing();
    return;
  }
  for (int page = 0; page < 64; page++) {
    sega.ReadPageTable[page] = reinterpret_cast<uintptr_t>(memory);
    sega.WritePageTable[page] = reinterpret_cast<uintptr_t>(memory);
  }
}
