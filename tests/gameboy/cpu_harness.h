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
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_frame_loop.h"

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

// Power-on of the machine with the game it holds (the machine's reset).
inline void ResetMachine() { GbReset(); }

// Starts a game run on the image: a fresh machine, the set-up and the reset.
inline bool Boot(const Cart& cart) { return GbMachineLoad(cart.bytes.data(), cart.bytes.size()); }

// Code at 0x0100 (the entry point) of a plain 32 KB cartridge.
inline bool BootCode(std::initializer_list<uint8_t> code, uint8_t type = 0x00) {
  Cart cart(0x8000, type);
  cart.Put(0x0100, code);
  return Boot(cart);
}

// Every test that boots gives the machine back at its end.
class Machine : public ::testing::Test {
 protected:
  void TearDown() override { GbMachineClear(); }
};

inline uint16_t Af() { return static_cast<uint16_t>(gb.cpu.a << 8 | gb.cpu.f); }
inline uint16_t Bc() { return static_cast<uint16_t>(gb.cpu.b << 8 | gb.cpu.c); }
inline uint16_t De() { return static_cast<uint16_t>(gb.cpu.d << 8 | gb.cpu.e); }
inline uint16_t Hl() { return static_cast<uint16_t>(gb.cpu.h << 8 | gb.cpu.l); }
inline void SetHl(uint16_t v) {
  gb.cpu.h = static_cast<uint8_t>(v >> 8);
  gb.cpu.l = static_cast<uint8_t>(v);
}

}  // namespace gbtest
