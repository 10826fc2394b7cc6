// The Sega memory map: the paging mapper, the slot-2 register at 0x8000,
// cartridge RAM, the work RAM mirror, the stack accessors, the power-on and
// rebuilt maps, and images too short for the slots they fill.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory_fixture.h"

namespace {

TEST_F(SegaMemoryMap, PowerOnMapShowsTheFirstThreeBanks) {
  EXPECT_EQ(SmsReadByte(0x0000), rom[0x0000]);
  EXPECT_EQ(SmsReadByte(0x4000), rom[0x4000]);
  EXPECT_EQ(SmsReadByte(0x8000), rom[0x8000]);
  ExpectSlot(0x0000, 0, "slot 0");
  ExpectSlot(0x4000, 1, "slot 1");
  ExpectSlot(0x8000, 2, "slot 2");
  EXPECT_EQ(sega.MapperRegs[0], 0);
  EXPECT_EQ(sega.MapperRegs[1], 0);
  EXPECT_EQ(sega.MapperRegs[2], 1);
  EXPECT_EQ(sega.MapperRegs[3], 2);
}

TEST_F(SegaMemoryMap, MapperRegistersSelectBanks) {
  struct Case {
    const char* name;
    size_t imageBytes;
    uint16_t address;
    uint8_t value;
    uint16_t slotBase;
    int wantBank;
  };
  const Case cases[] = {
      {"slot 2 bank 5", 512 * 1024, 0xFFFF, 0x05, 0x8000, 5},
      {"slot 1 bank 0x13 folds to 3 in 16 banks", 256 * 1024, 0xFFFE, 0x13, 0x4000, 3},
      {"slot 1 bank 31", 512 * 1024, 0xFFFE, 0x1F, 0x4000, 31},
      {"slot 2 bank 3 of 3 banks folds to 0", 3 * 16384, 0xFFFF, 0x03, 0x8000, 0},
      {"slot 1 bank 5 of 3 banks folds to 2", 3 * 16384, 0xFFFE, 0x05, 0x4000, 2},
      {"slot 2 in 2 banks", 2 * 16384, 0xFFFF, 0xFF, 0x8000, 1},
  };
  for (const Case& c : cases) {
    UseImage(c.imageBytes);
    SmsWriteByte(c.address, c.value);
    ExpectSlot(c.slotBase, c.wantBank, c.name);
    EXPECT_EQ(sega.MapperRegs[c.address & 3], c.value) << c.name;
  }
  // 0x05 to 0xFFFF reads back at 0xDFFF and 0xFFFF (through work RAM).
  UseImage(512 * 1024);
  SmsWriteByte(0xFFFF, 0x05);
  EXPECT_EQ(SmsReadByte(0x8000), rom[5 * 16384]);
  EXPECT_EQ(SmsReadByte(0xDFFF), 0x05);
  EXPECT_EQ(SmsReadByte(0xFFFF), 0x05);
}

// Every bank number through every bank register names that number modulo the
// bank count: for images of 3, 5 and 12 banks, and for power-of-two images,
// where that is the number ANDed with the count minus one.
TEST_F(SegaMemoryMap, BankNumbersAreTakenModuloTheBankCount) {
  struct Register {
    uint16_t address;
    uint16_t slotBase;
  };
  const Register registers[] = {{0xFFFD, 0x0000}, {0xFFFE, 0x4000}, {0xFFFF, 0x8000}, {0x8000, 0x8000}};
  for (int banks : {3, 5, 12, 1, 2, 4, 8, 16, 32, 64}) {
    UseImage(static_cast<size_t>(banks) * 16384);
    const std::string name = std::to_string(banks) + " banks";
    ExpectSlot(0x4000, 1 % banks, (name + ", slot 1 at power-on").c_str());
    ExpectSlot(0x8000, 2 % banks, (name + ", slot 2 at power-on").c_str());
    for (const Register& r : registers) {
      for (int number = 0; number < 256; number++) {
        SmsWriteByte(r.address, static_cast<uint8_t>(number));
        // Power-of-two images map as they always did, by the mask.
        const bool powerOfTwo = (banks & (banks - 1)) == 0;
        const int want = powerOfTwo ? number & (banks - 1) : number % banks;
        const std::string what = name + ", bank " + std::to_string(number) + " at " + std::to_string(r.address);
        if (r.slotBase == 0x0000) {
          // The first kilobyte stays on bank 0.
          ASSERT_EQ(SmsReadByte(0x0123), RomByte(0, 0x0123)) << what;
          for (int offset = 0x0400; offset < 16384; offset += 1021)
            ASSERT_EQ(SmsReadByte(static_cast<uint16_t>(offset)), RomByte(want, offset)) << what;
        } else {
          ExpectSlot(r.slotBase, want, what.c_str());
        }
      }
    }
    // A restored map folds the stored numbers the same way.
    sega.MapperRegs[1] = 200;
    sega.MapperRegs[2] = 201;
    sega.MapperRegs[3] = 202;
    SmsMapRebuild();
    ExpectSlot(0x4000, 201 % banks, (name + ", rebuilt slot 1").c_str());
    ExpectSlot(0x8000, 202 % banks, (name + ", rebuilt slot 2").c_str());
    ASSERT_EQ(SmsReadByte(0x1234), RomByte(200 % banks, 0x1234)) << name;
  }
}

TEST_F(SegaMemoryMap, SlotZeroKeepsItsFirstKilobyte) {
  SmsWriteByte(0xFFFD, 0x05);
  for (uint16_t a : {0x0000, 0x0123, 0x03FF}) EXPECT_EQ(SmsReadByte(a), RomByte(0, a)) << a;
  for (uint16_t a : {0x0400, 0x1234, 0x3FFF}) EXPECT_EQ(SmsReadByte(a), RomByte(5, a)) << a;
}

TEST_F(SegaMemoryMap, RewritingTheSameValueRemapsNothing) {
  SmsWriteByte(0xFFFE, 0x07);
  uintptr_t marked = sega.ReadPageTable[20] ^ 1;
  sega.ReadPageTable[20] = marked;  // a change would overwrite this
  SmsWriteByte(0xFFFE, 0x07);
  EXPECT_EQ(sega.ReadPageTable[20], marked);
  SmsWriteByte(0xFFFE, 0x08);
  EXPECT_NE(sega.ReadPageTable[20], marked);
  ExpectSlot(0x4000, 8, "slot 1 after a change");
}

TEST_F(SegaMemoryMap, CartridgeRamInSlotTwo) {
  EXPECT_FALSE(sega.cartRamEverMapped);
  SmsWriteByte(0xFFFC, 0x08);
  EXPECT_TRUE(sega.cartRamEverMapped);
  SmsWriteByte(0x8123, 0xA5);
  EXPECT_EQ(SmsReadByte(0x8123), 0xA5);
  EXPECT_EQ(sega.SmsMemory[0x8123], 0xA5);  // bank 0 lives at block offset 0x8000
  SmsWriteByte(0xFFFC, 0x0C);
  EXPECT_EQ(SmsReadByte(0x8123), 0x00);
  SmsWriteByte(0x8123, 0x5A);
  SmsWriteByte(0xBFFF, 0x77);
  EXPECT_EQ(SmsReadByte(0x8123), 0x5A);
  EXPECT_EQ(sega.SmsMemory[0x4123], 0x5A);  // bank 1 at block offset 0x4000
  EXPECT_EQ(sega.SmsMemory[0x7FFF], 0x77);
  // While RAM is mapped a slot-2 bank write waits for RAM to leave.
  SmsWriteByte(0xFFFF, 0x09);
  EXPECT_EQ(SmsReadByte(0x8123), 0x5A);
  SmsWriteByte(0xFFFC, 0x00);
  ExpectSlot(0x8000, 9, "slot 2 back on ROM");
  SmsWriteByte(0xFFFC, 0x08);
  EXPECT_EQ(SmsReadByte(0x8123), 0xA5);
}

TEST_F(SegaMemoryMap, SlotTwoRegisterAtEightThousand) {
  UseImage(8 * 16384);
  SmsWriteByte(0x8000, 0x03);
  EXPECT_EQ(sega.MapperRegs[3], 3);
  ExpectSlot(0x8000, 3, "after 0x8000 = 3");
  SmsWriteByte(0x8001, 0x05);
  ExpectSlot(0x8000, 3, "0x8001 is not a register");
  SmsWriteByte(0x8000, 0x0D);  // folds into 8 banks
  EXPECT_EQ(sega.MapperRegs[3], 5);
  ExpectSlot(0x8000, 5, "after 0x8000 = 0x0D");
  // With cartridge RAM mapped, 0x8000 is a RAM byte.
  SmsWriteByte(0xFFFC, 0x08);
  SmsWriteByte(0x8000, 0x02);
  EXPECT_EQ(sega.MapperRegs[3], 5);
  EXPECT_EQ(SmsReadByte(0x8000), 0x02);
}

TEST_F(SegaMemoryMap, RomIgnoresWritesAndWorkRamIsMirrored) {
  for (uint16_t a : {0x0000, 0x3FFF, 0x4000, 0x7FFF, 0x8000 + 1, 0xBFFF}) SmsWriteByte(a, 0xEE);
  ExpectSlot(0x0000, 0, "slot 0");
  ExpectSlot(0x4000, 1, "slot 1");
  ExpectSlot(0x8000, 2, "slot 2");
  SmsWriteByte(0xE100, 0x42);
  EXPECT_EQ(SmsReadByte(0xC100), 0x42);
  EXPECT_EQ(SmsReadByte(0xE100), 0x42);
  SmsWriteByte(0xDFFF, 0x24);
  EXPECT_EQ(SmsReadByte(0xFFFF), 0x24);
  SmsWriteByte(0xC000, 0x11);
  EXPECT_EQ(SmsReadByte(0xE000), 0x11);
  // 0xFFFB is the last mirror byte that is not a register.
  SmsWriteByte(0xFFFB, 0x33);
  EXPECT_EQ(SmsReadByte(0xDFFB), 0x33);
  EXPECT_EQ(sega.MapperRegs[3], 2);
}

TEST_F(SegaMemoryMap, WordsAndTheStack) {
  SmsWriteByte(0xFFFE, 0x07);
  EXPECT_EQ(SmsReadWord(0x3FFF), RomByte(0, 0x3FFF) | (RomByte(7, 0) << 8));
  // A word inside a page or across any page edge holds the two bytes there.
  for (int i = 0; i < kWorkRamBytes; i++) SmsWriteByte(static_cast<uint16_t>(kWorkRam + i), static_cast<uint8_t>(i * 7));
  SmsWriteByte(0xFFFF, 0x09);
  for (int page = 0; page < 64; page++) {
    for (int offset : {0x000, 0x1FF, 0x3FE, 0x3FF}) {
      const uint16_t a = static_cast<uint16_t>(page * 1024 + offset);
      ASSERT_EQ(SmsReadWord(a), SmsReadByte(a) | (SmsReadByte(static_cast<uint16_t>(a + 1)) << 8)) << std::hex << a;
    }
  }
  SmsWriteWord(0xC0FF, 0xBEEF);
  EXPECT_EQ(SmsReadByte(0xC0FF), 0xEF);
  EXPECT_EQ(SmsReadByte(0xC100), 0xBE);
  // The last address wraps to 0x0000.
  SmsWriteByte(0xDFFF, 0x34);
  EXPECT_EQ(SmsReadWord(0xFFFF), 0x34 | (RomByte(0, 0) << 8));

  Z80Reset();
  sega.z80.SP = 0xC002;
  Z80Push(0x1234);
  EXPECT_EQ(sega.z80.SP, 0xC000);
  EXPECT_EQ(SmsReadByte(0xC000), 0x34);
  EXPECT_EQ(SmsReadByte(0xC001), 0x12);
  EXPECT_EQ(Z80Pop(), 0x1234);
  EXPECT_EQ(sega.z80.SP, 0xC002);
  // A push through the register addresses writes low to 0xFFFE, high to 0xFFFF.
  sega.z80.SP = 0x0000;
  Z80Push(0x0306);
  EXPECT_EQ(sega.z80.SP, 0xFFFE);
  EXPECT_EQ(sega.MapperRegs[2], 6);
  EXPECT_EQ(sega.MapperRegs[3], 3);
  ExpectSlot(0x4000, 6, "slot 1 from the push");
  ExpectSlot(0x8000, 3, "slot 2 from the push");
}

TEST_F(SegaMemoryMap, ResetKeepsWorkAndBatteryRam) {
  SmsWriteByte(0xC555, 0x12);
  SmsWriteByte(0xFFFC, 0x08);
  SmsWriteByte(0x8555, 0x34);
  SmsWriteByte(0xFFFD, 0x09);
  SmsMapReset();
  EXPECT_EQ(SmsReadByte(0xC555), 0x12);
  EXPECT_EQ(sega.SmsMemory[0x8555], 0x34);  // the cartridge's saves survive a Reset Game
  ExpectSlot(0x0000, 0, "slot 0 after reset");
  ExpectSlot(0x8000, 2, "slot 2 after reset");
}

TEST_F(SegaMemoryMap, RebuildFollowsTheRegisters) {
  struct Case {
    uint8_t control, bank0, bank1, bank2;
    int wantSlot0, wantSlot1, wantSlot2;  // -1: RAM bank 0, -2: RAM bank 1
  };
  UseImage(8 * 16384);
  EXPECT_FALSE(sega.cartRamEverMapped);
  sega.SmsMemory[0x8010] = 0xB0;
  sega.SmsMemory[0x4010] = 0xB1;
  for (const Case& c : {Case{0x00, 3, 4, 5, 3, 4, 5}, Case{0x08, 1, 2, 7, 1, 2, -1},
                        Case{0x0C, 0, 0, 0, 0, 0, -2}, Case{0x04, 9, 10, 0xFF, 1, 2, 7}}) {
    sega.MapperRegs[0] = c.control;
    sega.MapperRegs[1] = c.bank0;
    sega.MapperRegs[2] = c.bank1;
    sega.MapperRegs[3] = c.bank2;
    SmsMapRebuild();
    EXPECT_EQ(SmsReadByte(0x0010), RomByte(0, 0x10));  // page 0 stays on bank 0
    EXPECT_EQ(SmsReadByte(0x03FF), RomByte(0, 0x3FF));
    EXPECT_EQ(SmsReadByte(0x0400), RomByte(c.wantSlot0, 0x400));
    EXPECT_EQ(SmsReadByte(0x3FFF), RomByte(c.wantSlot0, 0x3FFF));
    ExpectSlot(0x4000, c.wantSlot1, "slot 1");
    if (c.wantSlot2 >= 0)
      ExpectSlot(0x8000, c.wantSlot2, "slot 2");
    else
      EXPECT_EQ(SmsReadByte(0x8010), c.wantSlot2 == -1 ? 0xB0 : 0xB1);
    SmsWriteByte(0xC000, 0x99);
    EXPECT_EQ(SmsReadByte(0xE000), 0x99);
    // A restored map with RAM in slot 2 counts as the game having used it.
    if (c.control & 0x08) {
      EXPECT_TRUE(sega.cartRamEverMapped);
    }
  }
}

// Images too short to fill the slots never make a read leave the image.
TEST_F(SegaMemoryMap, ShortImagesStayInside) {
  struct Case {
    size_t bytes;
    int slot1Bank, slot2Bank;  // banks shown after reset; -1 = the padded bank
  };
  for (const Case& c : {Case{16384, 0, 0}, Case{2 * 16384, 1, 0}, Case{2 * 16384 + 100, 1, 0},
                        Case{3 * 16384, 1, 2}}) {
    UseImage(c.bytes);
    ExpectSlot(0x0000, 0, "slot 0");
    ExpectSlot(0x4000, c.slot1Bank, "slot 1");
    ExpectSlot(0x8000, c.slot2Bank, "slot 2");
    for (uint16_t reg : {0xFFFD, 0xFFFE, 0xFFFF, 0x8000})
      for (int v = 0; v < 256; v += 17) {
        SmsWriteByte(reg, static_cast<uint8_t>(v));
        for (uint16_t a = 0; a < 0xC000; a += 0x3FF) (void)SmsReadByte(a);  // under ASan: stays inside
      }
  }
  for (size_t bytes : {size_t{0}, size_t{1}, size_t{8192}, size_t{16383}}) {
    UseImage(bytes);
    EXPECT_EQ(sega.romBankMask, -1);
    for (uint16_t base : {0x0000, 0x4000, 0x8000}) {
      for (int offset = 0; offset < 16384; offset += 509) {
        uint8_t want = static_cast<size_t>(offset) < bytes ? RomByte(0, offset) : 0xFF;
        ASSERT_EQ(SmsReadByte(static_cast<uint16_t>(base + offset)), want) << bytes << " " << base + offset;
      }
      EXPECT_EQ(SmsReadByte(static_cast<uint16_t>(base + 0x3FFF)), 0xFF);
    }
    SmsWriteByte(0xFFFF, 0x05);
    SmsWriteByte(0x8000, 0x7F);
    EXPECT_EQ(SmsReadByte(0xBFFF), 0xFF);
  }
}

TEST_F(SegaMemoryMap, ProcessorWritesReachTheMapper) {
  // SET 0,(HL) on 0xFFFF changes the slot-2 bank, and the code runs from ROM.
  // LD A,2; LD (0xFFFF),A; LD HL,0xFFFF; SET 0,(HL); HALT
  const uint8_t code[] = {0x3E, 0x02, 0x32, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xCB, 0xC6, 0x76};
  std::memcpy(rom.data(), code, sizeof code);
  Z80Reset();
  Z80Run(228);
  EXPECT_EQ(sega.MapperRegs[3], 3);
  ExpectSlot(0x8000, 3, "slot 2 after SET 0,(HL)");
  EXPECT_EQ(SmsReadByte(0xFFFF), 0x03);
}

}  // namespace
