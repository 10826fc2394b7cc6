// The LCD's registers as a program reads them: LY and the STAT mode with the
// LCD off, and the STAT interrupt asked for once as its line rises (one
// condition holding blocks another), counted over a frame by a program.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/gameboy/cpu_harness.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

using namespace gbtest;

void RunLines(int lines) {
  for (int i = 0; i < lines; i++) GbLineStep();
}

TEST(LcdRegisters, OffTheLcdReadsLyZeroAndModeZeroAndStillComparesLyc) {
  struct Case {
    uint8_t lyc;
    uint8_t coincidence;
  } cases[] = {{0, 0x04}, {5, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lyc));
    ASSERT_TRUE(BootCode({0x18, 0xFE}));  // JR to itself
    HighPageWrite(0xFF45, c.lyc);
    HighPageWrite(0xFF41, 0x40);
    RunLines(30);
    gb.lcd.stat = (gb.lcd.stat & 0xFC) | 3;  // as in the middle of a line
    ASSERT_NE(GbReadByte(0xFF44), 0);
    HighPageWrite(0xFF40, 0x11);  // off, at once
    EXPECT_EQ(GbReadByte(0xFF44), 0);
    EXPECT_EQ(GbReadByte(0xFF41) & 0x07, c.coincidence);
    EXPECT_EQ(GbReadByte(0xFF41) & 0x78, 0x40);  // the enables as written
    RunLines(20);
    EXPECT_EQ(GbReadByte(0xFF44), 0);
    EXPECT_EQ(GbReadByte(0xFF41) & 0x07, c.coincidence);
    GbMachineClear();
  }
}

// A program that counts the STAT requests of a frame: it waits for IF bit 1,
// counts, clears it and waits again.
TEST(LcdRegisters, TheStatInterruptIsAskedForAsItsLineRises) {
  struct Case {
    const char* name;
    uint8_t enables, lyc;
    int requests;
  } cases[] = {
      {"HBlank", 0x08, 0, 144},
      {"OAM", 0x20, 0, 144},
      {"HBlank and OAM: the line stays up from one into the other", 0x28, 0, 145},
      {"VBlank", 0x10, 0, 1},
      {"LYC on line 40", 0x40, 40, 1},
      {"LYC on line 150 inside VBlank: blocked", 0x50, 150, 1},
      // Up from line 39's HBlank through line 40 (LY = LYC): neither the
      // match nor line 40's HBlank asks.
      {"LYC on line 40 with HBlank: both blocked", 0x48, 40, 143},
      {"HBlank then VBlank: blocked", 0x18, 0, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GbCartridge cart;
    GbCode code;
    code.Di().Io(0xFF, 0x00).Io(0x45, c.lyc).Io(0x41, c.enables).LdHl(0xC000);
    const uint16_t wait = code.Here();
    code.LdhFrom(0x0F).Raw({0xE6, 0x02}).JrZ(wait);  // AND 2
    code.IncHlMem().Io(0x0F, 0x00).Jr(wait);
    cart.Place(code);
    Cart image;
    image.bytes = cart.image;
    ASSERT_TRUE(Boot(image));
    RunLines(155);  // the set-up and a frame
    // From line 0 of a frame on, a whole frame.
    while (gb.lcd.ly != 0) RunLines(1);
    gb.memoryImage[0xC000] = 0;
    RunLines(155);
    EXPECT_EQ(gb.memoryImage[0xC000], c.requests);
    GbMachineClear();
  }
}

}  // namespace
