// The cartridge bank controllers: register writes to 0x0000-0x7FFF, the
// cartridge RAM handlers and the MBC3 clock.
#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"

namespace {

inline int32_t NonZero(int32_t v) { return v == 0 ? 1 : v; }

inline bool RamEnableValue(uint8_t v) { return (v & 0x0F) == 0x0A; }

// MBC1: a five-bit bank register (0 reads as 1) and a two-bit one. The two
// bits are always bits 5-6 of the bank at 0x4000; in mode 1 they also pick
// the bank at 0x0000 (as bits 5-6) and the RAM bank, in mode 0 both are 0.
void Mbc1Write(uint16_t addr, uint8_t v) {
  switch (addr >> 13) {
    case 0: gb.cart.ramEnabled = RamEnableValue(v); break;
    case 1: gb.cart.mbc1Bank = static_cast<uint8_t>(NonZero(v & 0x1F)); break;
    case 2: gb.cart.mbc1High = v & 3; break;
    default: gb.cart.bankingMode = v & 1; break;
  }
  gb.cart.romBank = gb.cart.mbc1High << 5 | gb.cart.mbc1Bank;
  gb.cart.ramBank = gb.cart.bankingMode ? gb.cart.mbc1High : 0;
  const int32_t low = gb.cart.bankingMode ? (gb.cart.mbc1High << 5) & gb.cart.romBankMask : 0;
  if (low != gb.cart.lowRomBank) GbMapLowRomBank(low);
}

// MBC2: address bit 8 chooses the register anywhere in 0x0000-0x3FFF.
void Mbc2Write(uint16_t addr, uint8_t v) {
  if (addr >= 0x4000) return;
  if (addr & 0x100) gb.cart.romBank = NonZero(v & 0x0F);
  else gb.cart.ramEnabled = RamEnableValue(v);
}

void Mbc3Write(uint16_t addr, uint8_t v) {
  switch (addr >> 13) {
    case 0: gb.cart.ramEnabled = RamEnableValue(v); break;
    case 1: gb.cart.romBank = NonZero(v & 0x7F); break;
    case 2: gb.cart.ramBank = gb.cart.rtcPresent ? (v & 0x0F) : (v & 3); break;
    default:
      if (gb.cart.rtcPresent) {
        if (gb.cart.rtcLatch == 0 && v == 1) GbClockLatch();
        gb.cart.rtcLatch = v;
      }
      break;
  }
}

void Mbc5Write(uint16_t addr, uint8_t v) {
  switch (addr >> 12) {
    case 0: case 1: gb.cart.ramEnabled = RamEnableValue(v); break;
    case 2: gb.cart.romBank = (gb.cart.romBank & 0x100) | v; break;  // bank 0 allowed
    case 3: gb.cart.romBank = (gb.cart.romBank & 0xFF) | (v & 1) << 8; break;
    case 4: case 5: gb.cart.ramBank = v; break;
    default: break;
  }
}

void ComboWrite(uint16_t addr, uint8_t v) {
  switch (addr >> 13) {
    case 0: break;  // the RAM stays enabled
    case 1:
      if (gb.cart.bankingMode == 1) {
        gb.cart.romBank = NonZero(v & 0x3F);
      } else {
        gb.cart.comboBank = static_cast<uint8_t>(NonZero(((gb.cart.comboBank & 0x60) + (v & 0x3F)) & 0xFF));
        gb.cart.romBank = gb.cart.comboBank;
      }
      break;
    case 2:
      if (gb.cart.bankingMode == 1) {
        gb.cart.ramBank = v & 3;
      } else {
        gb.cart.comboBank =
            static_cast<uint8_t>(NonZero(((gb.cart.comboBank & 0x3F) + ((v & 3) << 5)) & 0xFF));
        gb.cart.romBank = gb.cart.comboBank;
      }
      break;
    default:
      gb.cart.bankingMode = v & 1;
      gb.cart.comboBank = 0;
      break;
  }
}

}  // namespace

void CartControlWrite(uint16_t addr, uint8_t v) {
  switch (gb.cart.mbcType) {
    case 1: Mbc1Write(addr, v); break;
    case 2: Mbc2Write(addr, v); break;
    case 3: Mbc3Write(addr, v); break;
    case 5: Mbc5Write(addr, v); break;
    case 6: ComboWrite(addr, v); break;
    default: break;
  }
  // Re-map only on a change of selection; the comparison is made before
  // masking, so bits the mask drops re-map to the same bank.
  if (gb.cart.romBank != gb.cart.mappedRomBank) {
    gb.cart.romBank &= gb.cart.romBankMask;
    GbMapRomBank(gb.cart.romBank);
  }
  if (gb.cart.ramBank != gb.cart.mappedRamBank) {
    if (!GbClockRegisterSelected()) gb.cart.ramBank &= gb.cart.ramBankMask;
    GbMapRamBank(gb.cart.ramBank);
  }
}

uint8_t CartRamRead(uint16_t addr) {
  return gb.cart.ramEnabled ? gb.cart.ramBankBase[addr] : 0xFF;
}

void CartRamWrite(uint16_t addr, uint8_t v) {
  if (gb.cart.ramEnabled) gb.cart.ramBankBase[addr] = v;
}

uint8_t ClockRamRead(uint16_t addr) {
  if (!gb.cart.ramEnabled) return 0xFF;
  switch (gb.cart.ramBank) {
    case 0: case 1: case 2: case 3: return gb.cart.ramBankBase[addr];
    case 8: case 9: case 10: case 11: case 12: return GbClockRead(gb.cart.ramBank);
    default: return 0xFF;
  }
}

void ClockRamWrite(uint16_t addr, uint8_t v) {
  if (!gb.cart.ramEnabled) return;
  if (gb.cart.ramBank < 4) gb.cart.ramBankBase[addr] = v;
  else if (gb.cart.ramBank >= 8 && gb.cart.ramBank <= 12) GbClockWrite(gb.cart.ramBank, v);
}

// MBC2's RAM: 512 half-bytes, repeated through 0xA000-0xBFFF, read with the
// high nibble 1. They are stored as read (a battery file of an earlier
// version may hold other high nibbles).
uint8_t Mbc2RamRead(uint16_t addr) {
  return gb.cart.ramEnabled ? static_cast<uint8_t>(0xF0 | gb.cartRam[addr & 0x1FF]) : 0xFF;
}

void Mbc2RamWrite(uint16_t addr, uint8_t v) {
  if (gb.cart.ramEnabled) gb.cartRam[addr & 0x1FF] = static_cast<uint8_t>(v | 0xF0);
}
