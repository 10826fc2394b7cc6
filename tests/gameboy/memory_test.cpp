// The address space: handler flags, echo and high page, the header fields,
// the bank controllers, cartridge RAM and clock, and images that are short
// or name banks the file does not have.
#include <cstring>
#include <vector>

#include "cpu_harness.h"

namespace {

using namespace gbtest;

class Memory : public Machine {};

TEST_F(Memory, HandlerFlagsByAddressRange) {
  ASSERT_TRUE(Boot(Cart()));
  struct Range {
    uint32_t first, last;
    uint8_t flags;
  } ranges[] = {
      {0x0000, 0x7FFF, 1}, {0x8000, 0x9FFF, 0}, {0xA000, 0xBFFF, 3}, {0xC000, 0xEFFF, 0},
      {0xF000, 0xFDFF, 3}, {0xFE00, 0xFE9F, 0}, {0xFEA0, 0xFF7F, 3}, {0xFF80, 0xFFFE, 0},
      {0xFFFF, 0xFFFF, 3},
  };
  for (const Range& r : ranges) {
    for (uint32_t a = r.first; a <= r.last; ++a) {
      ASSERT_EQ(gb.handlerFlags[a], r.flags) << std::hex << a;
    }
  }
}

TEST_F(Memory, EchoShowsWorkRamBankZeroAndThe0xF000PageIsItsOwn) {
  ASSERT_TRUE(Boot(Cart()));
  GbWriteByte(0xE123, 0x5A);
  EXPECT_EQ(GbReadByte(0xC123), 0x5A);
  GbWriteByte(0xC456, 0xA5);
  EXPECT_EQ(GbReadByte(0xE456), 0xA5);
  GbWriteByte(0xD123, 0x11);
  GbWriteByte(0xF123, 0x22);
  EXPECT_EQ(GbReadByte(0xD123), 0x11);
  EXPECT_EQ(GbReadByte(0xF123), 0x22);
}

int highPageWrites = 0;
void CountingWrite(uint16_t addr, uint8_t v) {
  ++highPageWrites;
  HighPageWrite(addr, v);
}

TEST_F(Memory, HighRamAndOamAreDirectWhileRegistersTakeTheHandler) {
  ASSERT_TRUE(Boot(Cart()));
  gb.pageHandlers[15].write = CountingWrite;
  highPageWrites = 0;
  GbWriteByte(0xFF90, 0x12);
  GbWriteByte(0xFE10, 0x34);
  EXPECT_EQ(highPageWrites, 0);
  EXPECT_EQ(gb.memoryImage[0xFF90], 0x12);
  EXPECT_EQ(gb.memoryImage[0xFE10], 0x34);
  GbWriteByte(0xFF0F, 0x03);
  EXPECT_EQ(highPageWrites, 1);
  EXPECT_EQ(gb.interruptFlags, 0x03);
}

// What the header's cartridge type selects, as the type table reads.
void ExpectedKind(int t, int* kind, int* clock) {
  *clock = 0;
  if (t >= 0x01 && t <= 0x03) *kind = 1;
  else if (t == 0x05 || t == 0x06) *kind = 2;
  else if ((t >= 0x0B && t <= 0x0D) || t == 0xFF) *kind = 6;
  else if (t == 0x0F || t == 0x10) { *kind = 3; *clock = 1; }
  else if (t >= 0x11 && t <= 0x13) *kind = 3;
  else if (t >= 0x19 && t <= 0x1E) *kind = 5;
  else *kind = 0;
}

TEST_F(Memory, HeaderSelectsTheControllerForEveryCartridgeType) {
  ASSERT_TRUE(Boot(Cart()));
  for (int t = 0; t < 256; ++t) {
    gb.memoryImage[0x147] = static_cast<uint8_t>(t);  // the header is read from the bank-0 copy
    GbReadCartHeader();
    int kind, clock;
    ExpectedKind(t, &kind, &clock);
    EXPECT_EQ(gb.cart.mbcType, kind) << "type " << t;
    EXPECT_EQ(gb.cart.rtcPresent, clock) << "type " << t;
    EXPECT_EQ(gb.pageHandlers[10].read == ClockRamRead, clock == 1) << "type " << t;
  }
}

TEST_F(Memory, HeaderMasksAndColourFlag) {
  struct Case {
    uint8_t romCode, ramCode, cgb;
    size_t fileBytes;
    int32_t romMask, ramMask;
    uint8_t cgbMode;
  } cases[] = {
      {0, 0, 0x00, 0x8000, 1, 0, 0},
      {3, 1, 0x80, 0x8000, 15, 0, 0x80},
      {9, 2, 0xC0, 0x8000, 1023, 0, 0x80},
      {0x52, 3, 0x00, 0x8000, 0xFF, 3, 0},
      {0x53, 4, 0x00, 0x8000, 0x1FF, 0x0F, 0},
      {0x54, 5, 0x00, 0x8000, 0x3FF, 7, 0},       // 64 KB of RAM
      {0x0A, 6, 0x00, 0x10000, 3, 0x0F, 0},       // unknown codes: the file's banks, all of gb.cartRam
      {0xFF, 0xFF, 0x00, 0x8000, 1, 0x0F, 0},
      {0x20, 0x00, 0x00, 0x28000, 15, 0, 0},      // 10 banks reach up to mask 15
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Boot(Cart(c.fileBytes, 0x00, c.romCode, c.ramCode, c.cgb)));
    EXPECT_EQ(gb.cart.romBankMask, c.romMask) << int(c.romCode);
    EXPECT_EQ(gb.cart.ramBankMask, c.ramMask) << int(c.ramCode);
    EXPECT_EQ(gb.cart.cgbMode, c.cgbMode);
  }
}

// Cartridge with each ROM bank's first byte and the rest of its bytes marking
// the bank number (low byte), and byte 1 its high byte.
Cart MarkedCart(size_t bytes, uint8_t type, uint8_t romCode, uint8_t ramCode = 3) {
  Cart cart(bytes, type, romCode, ramCode);
  cart.MarkBanks();
  for (size_t bank = 1; bank * 0x4000 < bytes; ++bank) cart.bytes[bank * 0x4000 + 1] = uint8_t(bank >> 8);
  return cart;
}

int MappedBank() { return GbReadByte(0x4000) | GbReadByte(0x4001) << 8; }

struct Write {
  uint16_t addr;
  uint8_t value;
};

struct ControllerCase {
  const char* name;
  uint8_t type, romCode;
  size_t bytes;
  int bankingModeAtStart;  // as the program start or an earlier game left it
  std::vector<Write> writes;
  int romBank;    // the bank seen at 0x4000
  int ramBank;
};

TEST_F(Memory, ControllerRegisterWrites) {
  const ControllerCase cases[] = {
      {"none ignores writes", 0x00, 0, 0x8000, 1, {{0x2000, 3}, {0x4000, 1}}, 1, 0},
      {"MBC1 0 -> 1", 0x01, 4, 0x80000, 1, {{0x2100, 0x00}}, 1, 0},
      {"MBC1 0x20 keeps low bits 0 -> 1", 0x01, 4, 0x80000, 1, {{0x2000, 0x20}}, 1, 0},
      {"MBC1 upper bits in mode 0", 0x01, 5, 0x100000, 1, {{0x6000, 0}, {0x4000, 1}, {0x2000, 0x05}}, 0x25, 0},
      {"MBC1 upper bits masked", 0x01, 4, 0x80000, 1, {{0x6000, 0}, {0x4000, 1}, {0x2000, 0x05}}, 0x05, 0},
      {"MBC1 mode 1: the two bits select RAM and bits 5-6", 0x01, 6, 0x200000, 1, {{0x4000, 2}, {0x2000, 0x05}}, 0x45, 2},
      {"MBC3 seven bits", 0x11, 6, 0x200000, 1, {{0x2000, 0x85}}, 5, 0},
      {"MBC3 0 -> 1 and RAM bank", 0x13, 6, 0x200000, 1, {{0x2000, 0x00}, {0x4000, 0x06}}, 1, 2},
      {"MBC5 bank 0", 0x19, 3, 0x40000, 1, {{0x2000, 0x00}}, 0, 0},
      {"MBC5 ninth bit", 0x1B, 8, 0x800000, 1, {{0x3000, 0x01}, {0x2000, 0x02}}, 0x102, 0},
      {"MBC5 RAM bank masked", 0x1A, 3, 0x40000, 1, {{0x4000, 0x0E}}, 1, 2},
      {"kind 6 mode 1", 0x0B, 5, 0x100000, 1, {{0x2000, 0x05}, {0x4000, 0x02}}, 5, 2},
      {"kind 6 combined register", 0x0B, 5, 0x100000, 1, {{0x6000, 0}, {0x2000, 0x03}, {0x4000, 0x01}}, 0x23, 0},
      {"kind 6 combined 0 -> 1", 0x0B, 5, 0x100000, 0, {{0x2000, 0x00}}, 1, 0},
      {"kind 6 mode write clears the register", 0x0B, 5, 0x100000, 1,
       {{0x6000, 0}, {0x4000, 0x01}, {0x6000, 0}, {0x2000, 0x02}}, 0x02, 0},
  };
  for (const ControllerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(MarkedCart(c.bytes, c.type, c.romCode)));
    gb.cart.bankingMode = c.bankingModeAtStart;
    for (const Write& w : c.writes) GbWriteByte(w.addr, w.value);
    EXPECT_EQ(MappedBank(), c.romBank);
    EXPECT_EQ(gb.cart.romBank, c.romBank);
    EXPECT_EQ(gb.cart.ramBank, c.ramBank);
    EXPECT_EQ(gb.cart.mappedRomBank, gb.cart.romBank);
    // The RAM bank shown at 0xA000 is the selected one.
    gb.cartRam[c.ramBank * 0x2000 + 0x10] = 0x77;
    EXPECT_EQ(GbReadByte(0xA010), 0x77);
  }
}

// What a program reads back from the controllers' RAM and registers: MBC1
// starts in mode 0, counts only bit 0 of its mode register, and its RAM reads
// 0xFF and takes no writes while disabled (enabled by 0x0A in the low four
// bits only); MBC2's RAM is 512 half-bytes repeated through 0xA000-0xBFFF,
// read with the high four bits set, 0xFF while disabled.
TEST_F(Memory, ControllerRamAndModeAsReadBack) {
  struct Read {
    uint16_t addr;
    uint8_t value;
  };
  struct Case {
    const char* name;
    uint8_t type, romCode, ramCode;
    size_t bytes;
    std::vector<Write> writes;
    std::vector<Read> reads;
  } cases[] = {
      {"MBC1 starts in mode 0: 0x4000 gives bits 5-6 of the ROM bank", 0x03, 5, 3, 0x100000,
       {{0x4000, 1}, {0x2000, 5}}, {{0x4000, 0x25}, {0x0000, 0x00}}},
      {"MBC1 mode register: bit 0 only", 0x03, 5, 3, 0x100000,
       {{0x6000, 0x02}, {0x4000, 1}, {0x2000, 5}}, {{0x4000, 0x25}, {0x0000, 0x00}}},
      {"MBC1 RAM disabled reads 0xFF and takes no write", 0x03, 1, 3, 0x10000,
       {{0x0000, 0x0A}, {0xA000, 0x12}, {0x0000, 0x00}, {0xA000, 0x34}}, {{0xA000, 0xFF}}},
      {"MBC1 RAM enabled again keeps what it had", 0x03, 1, 3, 0x10000,
       {{0x0000, 0x0A}, {0xA000, 0x12}, {0x0000, 0x00}, {0xA000, 0x34}, {0x0000, 0x1A}}, {{0xA000, 0x12}}},
      {"MBC1 0x0B does not enable", 0x03, 1, 3, 0x10000, {{0x0000, 0x00}, {0x0000, 0x0B}}, {{0xA000, 0xFF}}},
      {"MBC1 mode 1: RAM banks of 32 KB", 0x03, 1, 3, 0x10000,
       {{0x0000, 0x0A}, {0x6000, 1}, {0x4000, 2}, {0xA000, 0x22}, {0x4000, 0}, {0xA000, 0x00}, {0x4000, 2}},
       {{0xA000, 0x22}}},
      {"MBC2 half-bytes with the high four bits set", 0x06, 1, 0, 0x10000,
       {{0x0000, 0x0A}, {0xA000, 0x35}, {0xA1FF, 0x0C}}, {{0xA000, 0xF5}, {0xA1FF, 0xFC}}},
      {"MBC2 512 of them, repeated", 0x06, 1, 0, 0x10000,
       {{0x0000, 0x0A}, {0xA003, 0x07}}, {{0xA203, 0xF7}, {0xBE03, 0xF7}}},
      {"MBC2 disabled reads 0xFF", 0x06, 1, 0, 0x10000,
       {{0x0000, 0x0A}, {0xA003, 0x07}, {0x0000, 0x00}}, {{0xA003, 0xFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(MarkedCart(c.bytes, c.type, c.romCode, c.ramCode)));
    for (const Write& w : c.writes) GbWriteByte(w.addr, w.value);
    for (const Read& r : c.reads) EXPECT_EQ(GbReadByte(r.addr), r.value) << std::hex << r.addr;
  }
}

// MBC1's two registers: the bank at 0x4000 always takes the two-bit one as
// bits 5-6; in mode 1 it also picks the bank at 0x0000 and the RAM bank.
TEST_F(Memory, Mbc1BanksInBothModes) {
  struct Case {
    const char* name;
    uint8_t romCode;
    size_t bytes;
    std::vector<Write> writes;
    int highBank, lowBank, ramBank;
  } cases[] = {
      {"mode 0, 2 MB", 6, 0x200000, {{0x6000, 0}, {0x4000, 2}, {0x2000, 3}}, 0x43, 0, 0},
      {"mode 1, 2 MB", 6, 0x200000, {{0x6000, 1}, {0x4000, 2}, {0x2000, 3}}, 0x43, 0x40, 2},
      {"mode 1, 1 MB", 5, 0x100000, {{0x6000, 1}, {0x4000, 3}, {0x2000, 1}}, 0x21, 0x20, 3},
      {"mode 1, 512 KB: bits 5-6 masked away", 4, 0x80000, {{0x6000, 1}, {0x4000, 2}, {0x2000, 3}}, 0x03, 0, 2},
      {"mode 1 then 0: bank 0 and RAM bank 0 again", 6, 0x200000,
       {{0x6000, 1}, {0x4000, 1}, {0x2000, 4}, {0x6000, 0}}, 0x24, 0, 0},
      {"bits 5-6 written before the bank number", 6, 0x200000, {{0x6000, 0}, {0x4000, 3}, {0x2000, 0}}, 0x61, 0, 0},
      {"masked after 0 -> 1: bank 0x10 of 256 KB is bank 0", 3, 0x40000, {{0x2000, 0x10}}, 0, 0, 0},
      {"five bits only", 6, 0x200000, {{0x6000, 0}, {0x2000, 0xE7}}, 0x07, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(MarkedCart(c.bytes, 0x03, c.romCode)));
    for (const Write& w : c.writes) GbWriteByte(w.addr, w.value);
    EXPECT_EQ(MappedBank(), c.highBank);
    EXPECT_EQ(GbReadByte(0x0000) | GbReadByte(0x0001) << 8, c.lowBank);
    EXPECT_EQ(GbReadByte(0x3FFF), static_cast<uint8_t>(c.lowBank));
    EXPECT_EQ(gb.cart.ramBank, c.ramBank);
    gb.cartRam[c.ramBank * 0x2000 + 0x20] = 0x66;
    EXPECT_EQ(GbReadByte(0xA020), 0x66);
  }
}

// MBC2: address bit 8 picks the register; the RAM is 512 half-bytes.
TEST_F(Memory, Mbc2RegistersAndHalfByteRam) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    int romBank, ramEnabled;
  } cases[] = {
      {"bank at 0x2100, four bits", {{0x2100, 0x13}}, 3, 1},
      {"bank anywhere with bit 8 set", {{0x0100, 0x05}}, 5, 1},
      {"bank 0 -> 1", {{0x3F00, 0x03}, {0x3100, 0x10}}, 1, 1},
      {"RAM disabled with bit 8 clear", {{0x2000, 0x00}}, 1, 0},
      {"RAM enabled by 0x0A in the low nibble", {{0x0000, 0x00}, {0x3EFF, 0xFA}}, 1, 1},
      {"0x4000-0x7FFF changes nothing", {{0x4100, 0x07}, {0x6000, 0x00}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(MarkedCart(0x40000, 0x06, 3, 0)));
    for (const Write& w : c.writes) GbWriteByte(w.addr, w.value);
    EXPECT_EQ(MappedBank(), c.romBank);
    EXPECT_EQ(gb.cart.ramEnabled, c.ramEnabled);
  }
  ASSERT_TRUE(Boot(MarkedCart(0x40000, 0x06, 3, 0)));
  GbWriteByte(0xA000, 0x3C);
  GbWriteByte(0xA1FF, 0x05);
  EXPECT_EQ(GbReadByte(0xA000), 0xFC);  // the low four bits, the high nibble 1
  EXPECT_EQ(GbReadByte(0xA200), 0xFC);  // repeated every 512 bytes
  EXPECT_EQ(GbReadByte(0xBE00), 0xFC);
  EXPECT_EQ(GbReadByte(0xBFFF), 0xF5);
  GbWriteByte(0xB001, 0x0E);            // lands on 0xA001
  EXPECT_EQ(GbReadByte(0xA001), 0xFE);
  GbWriteByte(0x0000, 0x00);
  EXPECT_EQ(GbReadByte(0xA000), 0xFF);  // disabled
  GbWriteByte(0xA000, 0x01);
  GbWriteByte(0x0000, 0x0A);
  EXPECT_EQ(GbReadByte(0xA000), 0xFC);  // the write while disabled was dropped
}

TEST_F(Memory, RemapHappensOnlyWhenTheSelectionChanges) {
  ASSERT_TRUE(Boot(MarkedCart(0x80000, 0x01, 4)));
  GbWriteByte(0x2000, 0x03);
  uint8_t* base = gb.pageBase[4];
  gb.pageBase[4] = gb.pageBase[5] = gb.pageBase[6] = gb.pageBase[7] = base;  // same selection again
  gb.cart.romBankBase = nullptr;  // a remap would set it
  GbWriteByte(0x2000, 0x03);
  EXPECT_EQ(gb.cart.romBankBase, nullptr);
  GbWriteByte(0x2000, 0x04);
  EXPECT_NE(gb.cart.romBankBase, nullptr);
  EXPECT_EQ(MappedBank(), 4);
}

TEST_F(Memory, ResetLetsTheSameBankBeSelectedAgain) {
  ASSERT_TRUE(Boot(MarkedCart(0x80000, 0x01, 4)));
  GbWriteByte(0x2000, 0x05);
  ASSERT_EQ(MappedBank(), 5);
  ResetMachine();
  EXPECT_EQ(MappedBank(), 1);
  GbWriteByte(0x2000, 0x05);
  EXPECT_EQ(MappedBank(), 5);
}

TEST_F(Memory, DisabledCartridgeRamReadsFFAndDropsWrites) {
  struct Case {
    const char* name;
    uint8_t type;
    bool canDisable;
  } cases[] = {
      {"MBC1", 0x03, true}, {"MBC3", 0x13, true}, {"MBC5", 0x1B, true},
      {"kind 6", 0x0D, false}, {"none", 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(Cart(0x40000, c.type, 3, 3)));
    EXPECT_EQ(gb.cart.ramEnabled, 1);  // enabled from reset
    GbWriteByte(0xA000, 0x12);
    GbWriteByte(0x0000, 0x00);
    EXPECT_EQ(GbReadByte(0xA000), c.canDisable ? 0xFF : 0x12);
    GbWriteByte(0xBFFF, 0x34);
    GbWriteByte(0x0000, 0x0A);
    EXPECT_EQ(GbReadByte(0xA000), 0x12);
    EXPECT_EQ(GbReadByte(0xBFFF), c.canDisable ? 0x00 : 0x34);
  }
}

TEST_F(Memory, ShortImagesArePaddedWithFFAndKeepTheirLength) {
  struct Case {
    size_t bytes;
    uint16_t addr;  // first address past the file
  } cases[] = {{0x0100, 0x0100}, {0x3000, 0x3000}, {0x6000, 0x6000}, {0x8000, 0x8000}};
  for (const Case& c : cases) {
    Cart cart(c.bytes);
    for (size_t i = 0; i < c.bytes; ++i) cart.bytes[i] = 0x01;
    ASSERT_TRUE(Boot(cart));
    EXPECT_EQ(gb.game.fileBytes, static_cast<int32_t>(c.bytes));
    EXPECT_GE(gb.cart.romImageBytes, 0x8000);
    EXPECT_EQ(gb.cart.romImageBytes % 0x4000, 0);
    if (c.addr < 0x8000) {
      EXPECT_EQ(GbReadByte(static_cast<uint16_t>(c.addr - 1)), 0x01) << c.bytes;
      EXPECT_EQ(GbReadByte(c.addr), 0xFF) << c.bytes;
      EXPECT_EQ(GbReadByte(0x7FFF), 0xFF) << c.bytes;
    }
  }
}

TEST_F(Memory, AnImageShorterThanItsHeaderRunsWithTheFFHeader) {
  ASSERT_TRUE(Boot(Cart(0x40)));
  EXPECT_EQ(gb.cart.mbcType, 6);   // type 0xFF
  EXPECT_EQ(gb.cart.cgbMode, 0x80);
  EXPECT_EQ(gb.cart.romBankMask, 1);
  GbCpuRun(456);  // runs 0xFF bytes (RST 38) without leaving its buffers
  EXPECT_EQ(GbReadByte(0x0150), 0xFF);
}

TEST_F(Memory, BanksWithinTheMaskButPastTheFileReadFF) {
  struct Case {
    uint8_t type, romCode;
    Write select;
  } cases[] = {
      {0x01, 5, {0x2000, 0x0A}},   // MBC1 1 MB header on a 64 KB file
      {0x19, 8, {0x3000, 0x01}},   // MBC5 bank 0x101
      {0x11, 6, {0x2000, 0x7F}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Boot(MarkedCart(0x10000, c.type, c.romCode)));
    GbWriteByte(c.select.addr, c.select.value);
    EXPECT_EQ(GbReadByte(0x4000), 0xFF);
    EXPECT_EQ(GbReadByte(0x7FFF), 0xFF);
    GbWriteByte(0x3000, 0x00);
    GbWriteByte(0x2000, 0x02);
    EXPECT_EQ(MappedBank(), 2);
  }
}

// Restoring the mapping from selections that came out of a state file: each
// is brought into range, then mapped, and the mapped-bank fields follow.
TEST_F(Memory, RestoredMappingStaysInsideTheBuffers) {
  struct Case {
    uint8_t type;
    int32_t romBank, ramBank, wramBank, vramOffset;
    int wantRom, wantRam, wantWram, wantVram;
  } cases[] = {
      {0x01, 3, 2, 5, 0x2000, 3, 2, 5, 0x2000},
      {0x01, 0x7FFF, 99, 0, 5, 0x0F, 3, 1, 0x2000},   // mask 15 (256 KB), RAM mask 3
      {0x10, 2, 0x0A, 15, 0, 2, 0x0A, 7, 0},          // a clock register stays selected
      {0x1B, -7, -1, -3, 0, (-7) & 0x0F, 3, 5, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Boot(MarkedCart(0x40000, c.type, 3)));
    gb.cart.romBank = c.romBank;
    gb.cart.ramBank = c.ramBank;
    gb.wramBank = c.wramBank;
    gb.vramBankOffset = c.vramOffset;
    GbRestoreMapping();
    EXPECT_EQ(gb.cart.romBank, c.wantRom);
    EXPECT_EQ(gb.cart.mappedRomBank, c.wantRom);
    EXPECT_EQ(MappedBank() & 0xFF, c.wantRom);
    EXPECT_EQ(gb.cart.ramBank, c.wantRam);
    EXPECT_EQ(gb.cart.mappedRamBank, c.wantRam);
    EXPECT_EQ(gb.wramBank, c.wantWram);
    EXPECT_EQ(gb.vramBankOffset, c.wantVram);
    GbWriteByte(0xD000, 0x5D);
    EXPECT_EQ(gb.wramBanks[c.wantWram * 0x1000], 0x5D);
    GbWriteByte(0x8000, 0x58);
    EXPECT_EQ(gb.vramBanks[c.wantVram], 0x58);
  }
}

TEST_F(Memory, CopyBytesCopiesExactlyNBytesAlignedOrNot) {
  alignas(4) uint8_t src[32];
  for (int i = 0; i < 32; ++i) src[i] = static_cast<uint8_t>(i + 1);
  for (int srcOffset : {0, 1, 4}) {
    for (int dstOffset : {0, 3, 4}) {
      for (size_t n = 0; n <= 11; ++n) {
        alignas(4) uint8_t dst[32];
        std::memset(dst, 0xEE, sizeof dst);
        CopyBytes(dst + dstOffset, src + srcOffset, n);
        for (int i = 0; i < 32; ++i) {
          const bool inside = i >= dstOffset && i < dstOffset + static_cast<int>(n);
          ASSERT_EQ(dst[i], inside ? src[srcOffset + i - dstOffset] : 0xEE)
              << srcOffset << " " << dstOffset << " " << n << " " << i;
        }
      }
    }
  }
}

}  // namespace
