// Drives the Game Boy processor, memory map and registers without the frame
// loop: build a cartridge image with a few bytes of code, power the machine
// on, run a slice, look at the state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "host/rom_loader.h"
#include "core/blocks.h"

namespace gbtest {

// A cartridge image: zero-filled banks with the header fields the map reads.
struct Cart {
  std::vector<uint8_t> bytes;

  explicit Cart(size_t size = 0x8000, uint8_t type = 0x00, uint8_t romCode = 0x00,
                uint8_t ramCode = 0x00, uint8_t cgb = 0x00)
      : bytes(size, 0) {
    if (size > 0x149) {
      bytes[0x143] = cgb;
      bytes[0x147] = type;
      bytes[0x148] = romCode;
      bytes[0x149] = ramCode;
    }
  }
  // Lays bytes at a CPU address of bank 0 (addr < 0x4000) or of `bank`
  // (0x4000-0x7FFF).
  Cart& Put(uint16_t addr, std::initializer_list<uint8_t> code, int bank = 1) {
    size_t at = addr < 0x4000 ? addr : static_cast<size_t>(bank) * 0x4000 + (addr - 0x4000);
    for (uint8_t b : code) bytes.at(at++) = b;
    return *this;
  }
  // Marks every byte of each bank with the bank's number (from 0x4000 on).
  Cart& MarkBanks() {
    for (size_t i = 0x4000; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / 0x4000);
    return *this;
  }
};

// Fills the colour conversion table as the frame loop does.
inline void FillRgb15ToHost() {
  for (uint32_t c = 0; c < 0x10000; ++c) {
    const uint32_t red = c & 0x1F, green = (c >> 5) & 0x1F, blue = (c >> 10) & 0x1F;
    rgb15ToHost[c] = static_cast<uint16_t>(red << 11 | green << 6 | blue);
  }
}

// Power-on of the parts under test, in the machine reset's order.
inline void ResetMachine() {
  GbMapReset();
  speedFactor = 1;
  speedSwitchArmed = 0;
  hdmaActive = 0;
  gbSound = GbSoundRegs{};
  gbSound.ch1Frequency = 0x801;
  gbSound.ch2Frequency = gbSound.ch3Frequency = 0x7FF;
  gbLcd = GbLcdRegs{};
  gbTimer.cycleCounter = 0;
  gbTimer.tma = gbTimer.tac = gbTimer.tima = 0;
  gbTimer.timerPeriod = 0;
  gbTimer.timerEnabled = 0;
  HighPageWrite(0xFF40, 0x91);
  HighPageWrite(0xFF47, 0xFC);
  HighPageWrite(0xFF48, 0xFF);
  HighPageWrite(0xFF49, 0xFF);
  HighPageWrite(0xFF26, 0xF1);
  HighPageWrite(0xFF24, 0x77);
  std::memset(wramBanks, 0, kGbWramBytes);
  std::memset(vramBanks, 0, kGbVramBytes);
  std::memset(cartRam, 0, kGbCartRamBytes);
  GbCpuReset();
  interruptFlags = 0;
  interruptEnable = 0;
  waveLogCount = 0;
  frameLineCount = 0;
}

// Starts a game run on the image: as at program start, then the set-up and
// the reset.
inline bool Boot(const Cart& cart) {
  GbFreeBlocks();
  gbCart = GbCartState{};
  padSelect = 0;
  bgPaletteIndex = objPaletteIndex = 0;
  bgPaletteAutoInc = objPaletteAutoInc = 0;
  bgPaletteDirty = objPaletteDirty = 0;
  hdmaSource = hdmaDest = 0;
  hdmaRemaining = 0;
  if (!GbAllocBlocks()) return false;
  GbRomImage = static_cast<uint8_t*>(AllocBlock(cart.bytes.size() ? cart.bytes.size() : 1));
  if (!cart.bytes.empty()) std::memcpy(GbRomImage, cart.bytes.data(), cart.bytes.size());
  gbRomSize = static_cast<int32_t>(cart.bytes.size());
  FillRgb15ToHost();
  if (!GbSetUpMemoryMap()) return false;
  GbReadCartHeader();
  padRows[3] = 0xFF;
  ResetMachine();
  return true;
}

// Code at 0x0100 (the entry point) of a plain 32 KB cartridge.
inline bool BootCode(std::initializer_list<uint8_t> code, uint8_t type = 0x00) {
  Cart cart(0x8000, type);
  cart.Put(0x0100, code);
  return Boot(cart);
}

// Every test that boots gives the machine back at its end.
class Machine : public ::testing::Test {
 protected:
  void TearDown() override { GbFreeBlocks(); }
};

inline uint16_t Af() { return static_cast<uint16_t>(gbCpu.a << 8 | gbCpu.f); }
inline uint16_t Bc() { return static_cast<uint16_t>(gbCpu.b << 8 | gbCpu.c); }
inline uint16_t De() { return static_cast<uint16_t>(gbCpu.d << 8 | gbCpu.e); }
inline uint16_t Hl() { return static_cast<uint16_t>(gbCpu.h << 8 | gbCpu.l); }
inline void SetHl(uint16_t v) {
  gbCpu.h = static_cast<uint8_t>(v >> 8);
  gbCpu.l = static_cast<uint8_t>(v);
}

}  // namespace gbtest
