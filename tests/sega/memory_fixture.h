// A Sega memory map over an image built in the test, set up as the frame
// loop does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/rom_loader.h"
#include "core/sega/memory.h"
#include "core/sega/z80.h"

// Every byte of the test image tells its bank and offset apart.
inline uint8_t RomByte(int bank, int offset) { return static_cast<uint8_t>(bank * 37 + offset * 11 + (offset >> 8)); }

class SegaMemoryMap : public ::testing::Test {
 protected:
  void SetUp() override { UseImage(32 * 16384); }

  void TearDown() override {
    sega.RomImage = nullptr;  // the test's own
    SegaMachineFree();
  }

  // A fresh machine over an image of `bytes` bytes, as the frame loop sets it up.
  void UseImage(size_t bytes) {
    sega.RomImage = nullptr;
    SegaMachineFree();
    rom.assign(bytes, 0);
    for (size_t i = 0; i < bytes; i++) rom[i] = RomByte(static_cast<int>(i / 16384), static_cast<int>(i % 16384));
    sega.RomImage = bytes ? rom.data() : nullptr;
    sega.romSize = static_cast<int32_t>(bytes);
    sega.romBankCount = sega.romSize / 16384;
    sega.romBankMask = sega.romBankCount - 1;
    SmsMapReset();
  }

  // Every address of a slot shows `bank` (sampled at each 1 KB page).
  void ExpectSlot(uint16_t base, int bank, const char* what) {
    for (int offset = 0; offset < 16384; offset += 1021)
      ASSERT_EQ(SmsReadByte(static_cast<uint16_t>(base + offset)), RomByte(bank, offset))
          << what << " at " << std::hex << base + offset;
    ASSERT_EQ(SmsReadByte(static_cast<uint16_t>(base + 0x3FFF)), RomByte(bank, 0x3FFF)) << what;
  }

  std::vector<uint8_t> rom;
};

