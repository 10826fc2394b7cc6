// Instructions whose bytes cross the end of a host block on the console's
// map: they must read each byte where the address space puts it, and never
// past the block (AddressSanitizer watches the image's own buffer).
#include <gtest/gtest.h>

#include <functional>

#include "memory_fixture.h"

namespace {

using Z80FetchAcrossBlocks = SegaMemoryMap;

TEST_F(Z80FetchAcrossBlocks, OperandsComeFromWhereTheAddressSpacePutsThem) {
  struct Case {
    const char* name;
    size_t imageBytes;
    std::function<void(std::vector<uint8_t>&)> place;  // map and code
    uint16_t pc;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"slot 0 into slot 1 on bank 5", 32 * 16384,
       [](std::vector<uint8_t>& rom) {
         SmsWriteByte(0xFFFE, 5);
         rom[0x3FFF] = 0x3E;  // LD A,n
         rom[5 * 16384] = 0x77;
       },
       0x3FFF, [] { EXPECT_EQ(sega.z80.A, 0x77); }},
      {"page 0 into page 1 on bank 3", 32 * 16384,
       [](std::vector<uint8_t>& rom) {
         SmsWriteByte(0xFFFD, 3);
         rom[0x03FE] = 0x01;  // LD BC,nn
         rom[0x03FF] = 0x34;
         rom[3 * 16384 + 0x400] = 0x12;
       },
       0x03FE, [] { EXPECT_EQ(sega.z80.BC, 0x1234); }},
      {"top of work RAM into its mirror", 4 * 16384,
       [](std::vector<uint8_t>&) {
         SmsWriteByte(0xDFFE, 0x01);
         SmsWriteByte(0xDFFF, 0xCD);
         SmsWriteByte(0xC000, 0xAB);
       },
       0xDFFE, [] { EXPECT_EQ(sega.z80.BC, 0xABCD); }},
      {"top of the address space into ROM", 4 * 16384,
       [](std::vector<uint8_t>& rom) {
         SmsWriteByte(0xDFFE, 0x01);
         SmsWriteByte(0xDFFF, 0x0F);  // the mapper register then reads back 0x0F
         rom[0] = 0xF0;
       },
       0xFFFE, [] { EXPECT_EQ(sega.z80.BC, 0xF00F); }},
      {"last bytes of a one-bank image", 16384,
       [](std::vector<uint8_t>& rom) {
         rom[0x3FFE] = 0x01;
         rom[0x3FFF] = 0x55;
         rom[0x0000] = 0x66;  // slot 1 shows the same bank
       },
       0x3FFE, [] { EXPECT_EQ(sega.z80.BC, 0x6655); }},
      {"indexed bit op from cartridge RAM bank 1 into work RAM", 4 * 16384,
       [](std::vector<uint8_t>&) {
         SmsWriteByte(0xFFFC, 0x0C);
         SmsWriteByte(0xBFFD, 0xDD);
         SmsWriteByte(0xBFFE, 0xCB);
         SmsWriteByte(0xBFFF, 0x00);
         SmsWriteByte(0xC000, 0xC6);  // SET 0,(IX+0)
         sega.SmsMemory[0x8000] = 0x86;    // what the block holds next: RES 0
         SmsWriteByte(0xC100, 0x10);
         sega.z80.IX = 0xC100;
       },
       0xBFFD, [] { EXPECT_EQ(SmsReadByte(0xC100), 0x11); }},
  };
  for (const Case& c : cases) {
    UseImage(c.imageBytes);
    Z80Reset();
    c.place(rom);
    sega.z80.PC = c.pc;
    Z80Run(1);
    SCOPED_TRACE(c.name);
    c.check();
  }
}

}  // namespace
