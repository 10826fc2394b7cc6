// The I/O registers of the 0xF000-0xFFFF page: reads and writes of the
// register table, OAM DMA from every source, palettes, banks, KEY1, HDMA, the
// sound register values, the wave event log and the serial capture.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu_harness.h"
#include "host/capture.h"

namespace {

using namespace gbtest;

class Io : public Machine {
 protected:
  void SetUp() override { ASSERT_TRUE(Boot(Cart(0x10000, 0x1B, 1, 3))); }  // MBC5, 64 KB, 32 KB RAM
  static uint8_t Read(uint16_t a) { return GbReadByte(a); }
  static void Write(uint16_t a, uint8_t v) { GbWriteByte(a, v); }
};

TEST_F(Io, JoypadRowBySelectLines) {
  gb.padRows[0] = 0xC1;
  gb.padRows[1] = 0xD2;
  gb.padRows[2] = 0xE3;
  struct Case {
    uint8_t written, read;
  } cases[] = {{0x20, 0xE3}, {0x10, 0xD2}, {0x00, 0xC1}, {0x30, 0xFF}, {0xEF, 0xE3}};
  for (const Case& c : cases) {
    Write(0xFF00, c.written);
    EXPECT_EQ(Read(0xFF00), c.read) << int(c.written);
  }
}

TEST_F(Io, DivCountsFromItsLastWrite) {
  gb.timer.cycleCounter = 0x1234;
  Write(0xFF04, 0x55);
  EXPECT_EQ(Read(0xFF04), 0x00);
  struct Case {
    int advance;
    uint8_t div;
  } cases[] = {{1, 0x00},   {255, 0x00},  {256, 0x01}, {257, 0x01},
               {511, 0x01}, {512, 0x02},  {0xFF00, 0xFF}, {0x10000 + 0x300, 0x03}};
  for (const Case& c : cases) {
    gb.timer.cycleCounter = static_cast<uint16_t>(0x1234 + c.advance);
    EXPECT_EQ(Read(0xFF04), c.div) << c.advance;
  }
}

TEST_F(Io, TimerAndInterruptRegisters) {
  Write(0xFF05, 0x9A);
  EXPECT_EQ(Read(0xFF05), 0x9A);
  EXPECT_EQ(gb.timer.tima, 0x9A);
  Write(0xFF06, 0x42);
  EXPECT_EQ(gb.timer.tma, 0x42);
  EXPECT_EQ(Read(0xFF06), 0x42);
  gb.timer.cycleCounter = 0x0100;
  struct Tac {
    uint8_t v;
    int32_t period;
    int32_t enabled;
  } tacs[] = {{0x04, 1024, 4}, {0x05, 16, 4}, {0x06, 64, 4}, {0x07, 256, 4}, {0x01, 16, 0}, {0xFB, 256, 0}};
  for (const Tac& t : tacs) {
    Write(0xFF07, t.v);
    EXPECT_EQ(gb.timer.timerPeriod, t.period) << int(t.v);
    EXPECT_EQ(gb.timer.timerEnabled, t.enabled) << int(t.v);
    EXPECT_EQ(gb.timer.timerNext, 0x0100 + t.period);
    EXPECT_EQ(gb.timer.tac, t.v);
    EXPECT_EQ(Read(0xFF07), t.v);
  }
  Write(0xFF0F, 0xE1);
  EXPECT_EQ(Read(0xFF0F), 0xE1);
  EXPECT_EQ(gb.interruptFlags, 0xE1);
  Write(0xFFFF, 0x1F);
  EXPECT_EQ(gb.interruptEnable, 0x1F);
  EXPECT_EQ(Read(0xFFFF), 0x1F);
}

TEST_F(Io, LcdRegisters) {
  gb.lcd.stat = 0x02;
  Write(0xFF41, 0xFF);
  EXPECT_EQ(gb.lcd.stat, 0x7A);
  EXPECT_EQ(Read(0xFF41), 0xFA);

  Write(0xFF40, 0x11);
  gb.lcd.ly = 0x50;
  Write(0xFF40, 0x91);  // switched on: LY restarts
  EXPECT_EQ(gb.lcd.ly, 0);
  gb.lcd.ly = 0x50;
  Write(0xFF40, 0x91);  // already on
  EXPECT_EQ(gb.lcd.ly, 0x50);
  EXPECT_EQ(Read(0xFF40), 0x91);

  Write(0xFF44, 0x40);
  EXPECT_EQ(Read(0xFF44), 0x50);
  Write(0xFF45, 0x33);
  EXPECT_EQ(Read(0xFF45), 0x33);
  Write(0xFF42, 0x12);
  Write(0xFF43, 0x34);
  EXPECT_EQ(gb.lcd.scy, 0x12);
  EXPECT_EQ(Read(0xFF43), 0x34);
  Write(0xFF4A, 0x20);
  EXPECT_EQ(gb.lcd.wy, 0x20);
  EXPECT_EQ(Read(0xFF4A), 0x20);
  Write(0xFF4B, 0x03);
  EXPECT_EQ(gb.lcd.wxMinus7, -4);
  EXPECT_EQ(Read(0xFF4B), 0x03);
}

TEST_F(Io, ReadMasksOfTheOtherRegistersAndPlainMemory) {
  struct Case {
    uint16_t addr;
    uint8_t written, read;
  } cases[] = {
      {0xFF01, 0x5A, 0x5A}, {0xFF02, 0x01, 0x7F}, {0xFF56, 0x00, 0x02}, {0xFF6C, 0xFE, 0x00},
      {0xFF6C, 0x03, 0x01}, {0xFF75, 0xFF, 0x70}, {0xFF76, 0xFF, 0x00}, {0xFF77, 0x12, 0x00},
      {0xFF03, 0x77, 0x77}, {0xFF7F, 0x78, 0x78}, {0xFEA0, 0x79, 0x79}, {0xF000, 0x7A, 0x7A},
      {0xFDFF, 0x7B, 0x7B}, {0xFF46, 0xC0, 0xC0}, {0xFF0F, 0x05, 0xE5}, {0xFF0F, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    Write(c.addr, c.written);
    EXPECT_EQ(Read(c.addr), c.read) << std::hex << c.addr;
  }
}

TEST_F(Io, OamDmaFromEverySourceRegion) {
  struct Case {
    uint8_t v;
    uint16_t source;  // the CPU address whose bytes land in OAM
  } cases[] = {
      {0x01, 0x0100}, {0x45, 0x4500}, {0x81, 0x8100}, {0xA1, 0xA100},
      {0xC1, 0xC100}, {0xD1, 0xD100}, {0xE1, 0xC100}, {0xF1, 0xD100},
  };
  Write(0x2000, 0x03);  // ROM bank 3
  Write(0xFF4F, 0x01);  // video RAM bank 1
  Write(0xFF70, 0x05);  // work RAM bank 5
  Write(0x4000, 0x02);  // cartridge RAM bank 2
  for (const Case& c : cases) {
    for (int i = 0; i < 160; ++i) {
      const uint8_t pattern = static_cast<uint8_t>(i * 7 + c.v);
      const uint16_t at = static_cast<uint16_t>(c.source + i);
      if (at < 0x8000) {
        const size_t offset = at < 0x4000 ? at : 3 * 0x4000 + (at - 0x4000);
        GbRomBytes()[offset] = pattern;
        if (at < 0x4000) gb.memoryImage[at] = pattern;
      } else {
        Write(at, pattern);
      }
    }
    if (c.v == 0xA1) Write(0x0000, 0x00);  // copied whether or not the RAM is enabled
    Write(0xFF46, c.v);
    if (c.v == 0xA1) Write(0x0000, 0x0A);
    for (int i = 0; i < 160; ++i) {
      ASSERT_EQ(gb.memoryImage[0xFE00 + i], static_cast<uint8_t>(i * 7 + c.v)) << std::hex << int(c.v) << " " << i;
    }
  }
  EXPECT_EQ(gb.vramBanks[0x2000 + 0x100], static_cast<uint8_t>(0x81));  // bank 1 was the source
  EXPECT_EQ(gb.wramBanks[5 * 0x1000 + 0x100], static_cast<uint8_t>(0xF1));  // bank 5, written last by the 0xF1 case
}

TEST_F(Io, MonochromePalettesInAMonochromeGameOnly) {
  Write(0xFF47, 0xE4);
  const uint16_t shades[4] = {0x7FFF, 0x5AD6, 0x2D6B, 0x0000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gb.paletteRgb15[2 * i] | gb.paletteRgb15[2 * i + 1] << 8, shades[i]) << i;
    EXPECT_EQ(gb.paletteHost[i], rgb15ToHost[shades[i]]) << i;
  }
  EXPECT_EQ(gb.paletteHost[0], 0xFFDF);  // white, green's lowest bit clear
  // Object palettes: colours 1-3, colour 0 is left alone.
  gb.paletteRgb15[64] = gb.paletteRgb15[65] = 0x11;
  gb.paletteRgb15[72] = gb.paletteRgb15[73] = 0x22;
  Write(0xFF48, 0x1B);  // shades 3, 2, 1, 0 for colours 0-3
  Write(0xFF49, 0xE4);
  EXPECT_EQ(gb.paletteRgb15[64], 0x11);
  EXPECT_EQ(gb.paletteRgb15[72], 0x22);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(gb.paletteRgb15[2 * (32 + i)] | gb.paletteRgb15[2 * (32 + i) + 1] << 8, shades[(0x1B >> (2 * i)) & 3]);
    EXPECT_EQ(gb.paletteHost[32 + i], rgb15ToHost[shades[(0x1B >> (2 * i)) & 3]]);
    EXPECT_EQ(gb.paletteRgb15[2 * (36 + i)] | gb.paletteRgb15[2 * (36 + i) + 1] << 8, shades[i]);
  }
  EXPECT_EQ(Read(0xFF47), 0xE4);

  // The same writes in a colour game change nothing.
  ASSERT_TRUE(Boot(Cart(0x8000, 0x00, 0, 0, 0x80)));
  uint8_t before[128];
  std::memcpy(before, gb.paletteRgb15, sizeof before);
  const uint16_t host0 = gb.paletteHost[0];
  Write(0xFF47, 0x1B);
  Write(0xFF48, 0x00);
  EXPECT_EQ(std::memcmp(before, gb.paletteRgb15, sizeof before), 0);
  EXPECT_EQ(gb.paletteHost[0], host0);
}

TEST_F(Io, ColourPaletteDataWithAutoIncrement) {
  struct Group {
    uint16_t select, data;
    int first;  // byte of gb.paletteRgb15
    uint32_t* dirty;
    uint32_t* index;
  } groups[] = {{0xFF68, 0xFF69, 0, &gb.bgPaletteDirty, &gb.bgPaletteIndex},
                {0xFF6A, 0xFF6B, 64, &gb.objPaletteDirty, &gb.objPaletteIndex}};
  for (const Group& g : groups) {
    *g.dirty = 0;
    Write(g.select, 0x80);
    EXPECT_EQ(Read(g.select), 0x80);
    for (int n = 0; n < 64; ++n) Write(g.data, static_cast<uint8_t>(n + 1));
    for (int n = 0; n < 64; ++n) EXPECT_EQ(gb.paletteRgb15[g.first + n], n + 1);
    EXPECT_EQ(*g.dirty, 0xFFFFFFFFu);
    EXPECT_EQ(Read(g.select), 0x80);  // index 64 reads as 0
    Write(g.data, 0xAA);              // the 65th lands on byte 0
    EXPECT_EQ(gb.paletteRgb15[g.first], 0xAA);
    EXPECT_EQ(*g.index, 65u);
    // Without auto-increment the index stays; reads give the byte at the index.
    *g.dirty = 0;
    Write(g.select, 0x07);
    Write(g.data, 0x11);
    Write(g.data, 0x22);
    EXPECT_EQ(gb.paletteRgb15[g.first + 7], 0x22);
    EXPECT_EQ(Read(g.data), 0x22);
    EXPECT_EQ(Read(g.select), 0x07);
    EXPECT_EQ(*g.dirty, 1u << 3);
  }
}

TEST_F(Io, VideoAndWorkRamBanks) {
  Write(0xFF4F, 0x01);
  EXPECT_EQ(Read(0xFF4F), 0x01);
  Write(0x8123, 0x42);
  EXPECT_EQ(gb.vramBanks[0x2123], 0x42);
  Write(0xFF4F, 0xFE);
  EXPECT_EQ(Read(0xFF4F), 0x00);
  EXPECT_EQ(Read(0x8123), 0x00);

  struct Case {
    uint8_t v;
    int bank;
  } cases[] = {{0x00, 1}, {0x05, 5}, {0x07, 7}, {0x0B, 3}, {0xF8, 1}};
  for (const Case& c : cases) {
    Write(0xFF70, c.v);
    EXPECT_EQ(Read(0xFF70), c.v);
    EXPECT_EQ(gb.wramBank, c.bank);
    Write(0xD010, static_cast<uint8_t>(0x30 + c.bank));
    EXPECT_EQ(gb.wramBanks[c.bank * 0x1000 + 0x10], 0x30 + c.bank);
  }
}

TEST_F(Io, SpeedRegisterReads) {
  Write(0xFF4D, 0x00);
  EXPECT_EQ(Read(0xFF4D), 0x7E);
  Write(0xFF4D, 0x01);
  EXPECT_EQ(Read(0xFF4D), 0x01);
  EXPECT_EQ(gb.speedSwitchArmed, 1);
  gb.speedFactor = 2;
  EXPECT_EQ(Read(0xFF4D), 0x80);
}

class Hdma : public Io {
 protected:
  // Source bytes at 0xC100 onward: 1, 2, 3, ...
  void SetUp() override {
    Io::SetUp();
    for (int i = 0; i < 0x200; ++i) Write(static_cast<uint16_t>(0xC100 + i), static_cast<uint8_t>(i + 1));
    Start(0xC100, 0x8000);
  }
  static void Start(uint16_t source, uint16_t dest) {
    Write(0xFF51, static_cast<uint8_t>(source >> 8));
    Write(0xFF52, static_cast<uint8_t>(source));
    Write(0xFF53, static_cast<uint8_t>(dest >> 8));
    Write(0xFF54, static_cast<uint8_t>(dest));
  }
  static int CopiedBytes(int offset = 0) {
    int n = 0;
    while (n < 0x200 && gb.vramBanks[offset + n] == static_cast<uint8_t>(n + 1)) ++n;
    return n;
  }
};

TEST_F(Hdma, HBlankTransferCopiesABlockAtOnceAndOnePerLine) {
  Write(0xFF55, 0x83);
  EXPECT_EQ(CopiedBytes(), 16);
  EXPECT_EQ(Read(0xFF55), 0x02);
  const uint8_t after[] = {0x01, 0x00, 0xFF};
  for (uint8_t want : after) {
    GbHdmaLineStep();
    EXPECT_EQ(Read(0xFF55), want);
  }
  EXPECT_EQ(CopiedBytes(), 64);
  EXPECT_EQ(gb.hdmaActive, 0);
  GbHdmaLineStep();  // finished: nothing more
  EXPECT_EQ(CopiedBytes(), 64);
  EXPECT_EQ(gb.hdmaSource, 0xC140u);
  EXPECT_EQ(gb.hdmaDest, 0x8040u);
}

TEST_F(Hdma, WritingBitSevenClearStopsARunningTransfer) {
  Write(0xFF55, 0x83);
  Write(0xFF55, 0x00);
  EXPECT_EQ(Read(0xFF55), 0xFF);
  GbHdmaLineStep();
  EXPECT_EQ(CopiedBytes(), 16);
}

TEST_F(Hdma, GeneralTransferCopiesEverythingAtOnce) {
  Write(0xFF55, 0x01);
  EXPECT_EQ(CopiedBytes(), 32);
  EXPECT_EQ(Read(0xFF55), 0xFF);
  EXPECT_EQ(gb.hdmaSource, 0xC120u);
  EXPECT_EQ(gb.hdmaDest, 0x8020u);
  EXPECT_EQ(Read(0xFF51), 0xC1);
  EXPECT_EQ(Read(0xFF52), 0x20);
  EXPECT_EQ(Read(0xFF54), 0x20);
}

TEST_F(Hdma, TransferStopsAtTheEndOfVideoRam) {
  Write(0xFF4F, 0x00);
  Start(0xC100, 0x9FF0);
  gb.vramBanks[0x2000] = 0xEE;  // first byte of bank 1, right after bank 0
  Write(0xFF55, 0x01);
  EXPECT_EQ(gb.vramBanks[0x1FF0], 1);
  EXPECT_EQ(gb.vramBanks[0x1FFF], 16);
  EXPECT_EQ(gb.vramBanks[0x2000], 0xEE);
  Start(0xC100, 0xFFF0);  // the destination keeps only its low 13 bits
  Write(0xFF4F, 0x01);
  Write(0xFF55, 0x7F);
  EXPECT_EQ(gb.vramBanks[0x3FF0], 1);
  EXPECT_EQ(gb.vramBanks[0x3FFF], 16);
}

TEST_F(Hdma, VideoRamBankStaysWhileAnHBlankTransferRuns) {
  Write(0xFF55, 0x83);
  Write(0xFF4F, 0x01);
  EXPECT_EQ(Read(0xFF4F), 0x00);
  EXPECT_EQ(gb.vramBankOffset, 0);
}

TEST_F(Hdma, SourceRegions) {
  Write(0x2000, 0x03);  // ROM bank 3
  Write(0xFF70, 0x06);  // work RAM bank 6
  Write(0x4000, 0x01);  // cartridge RAM bank 1
  struct Case {
    uint16_t source;
  } cases[] = {{0x0200}, {0x5000}, {0xA200}, {0xC300}, {0xD400}, {0xE300}};
  for (const Case& c : cases) {
    for (int i = 0; i < 16; ++i) {
      const uint16_t at = static_cast<uint16_t>((c.source >= 0xE000 ? c.source - 0x2000 : c.source) + i);
      const uint8_t pattern = static_cast<uint8_t>(0x80 + i + (c.source >> 12));
      if (at < 0x4000) {
        gb.memoryImage[at] = pattern;
      } else if (at < 0x8000) {
        GbRomBytes()[3 * 0x4000 + at - 0x4000] = pattern;
      } else {
        Write(at, pattern);
      }
    }
    Start(c.source, 0x8800);
    Write(0xFF55, 0x00);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(gb.vramBanks[0x800 + i], static_cast<uint8_t>(0x80 + i + (c.source >> 12)))
          << std::hex << c.source << " " << i;
    }
  }
}

// A transfer restored from a state file continues from its registers.
TEST_F(Hdma, RestoredPointersContinueARunningTransfer) {
  Write(0xFF70, 0x06);
  Write(0xFF4F, 0x01);
  for (int i = 0; i < 16; ++i) Write(static_cast<uint16_t>(0xD400 + i), static_cast<uint8_t>(0xA0 + i));
  gb.hdmaSource = 0xD400;
  gb.hdmaDest = 0x8810;
  gb.hdmaRemaining = 32;
  gb.hdmaActive = 1;
  gb.hdmaSourcePtr = gb.hdmaDestPtr = nullptr;
  GbHdmaRestorePointers();
  GbHdmaLineStep();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gb.vramBanks[0x2810 + i], 0xA0 + i) << i;
  EXPECT_EQ(gb.hdmaRemaining, 16);
  EXPECT_EQ(gb.hdmaActive, 1);
}

TEST_F(Hdma, ATransferRunningPastItsSourceBlockReadsFF) {
  // 2 KB from 0x7F00 of the last bank of the file: the bank ends after 256.
  Write(0x2000, 0x03);
  ASSERT_EQ(gb.cart.romImageBytes, 0x10000);
  for (int i = 0; i < 0x100; ++i) GbRomBytes()[0xFF00 + i] = 0x5A;
  Start(0x7F00, 0x8000);
  Write(0xFF55, 0x7F);
  EXPECT_EQ(gb.vramBanks[0x0000], 0x5A);
  EXPECT_EQ(gb.vramBanks[0x00FF], 0x5A);
  EXPECT_EQ(gb.vramBanks[0x0100], 0xFF);
  EXPECT_EQ(gb.vramBanks[0x07FF], 0xFF);
  // A video RAM source before any other transfer has no source yet.
  ResetMachine();
  gb.hdmaSourcePtr = nullptr;
  Start(0x8000, 0x9000);
  Write(0xFF55, 0x00);
  EXPECT_EQ(gb.vramBanks[0x1000], 0xFF);
  // The same in HBlank mode, block after block.
  gb.hdmaSourcePtr = nullptr;
  Start(0x8000, 0x9100);
  Write(0xFF55, 0x81);
  GbHdmaLineStep();
  EXPECT_EQ(gb.vramBanks[0x1100], 0xFF);
  EXPECT_EQ(gb.vramBanks[0x111F], 0xFF);
  EXPECT_EQ(gb.hdmaActive, 0);
}

TEST_F(Io, SoundRegisterValues) {
  struct Case {
    uint16_t addr;
    uint8_t v;
    int32_t GbSoundRegs::*field;
    int32_t want;
  } cases[] = {
      {0xFF11, 0x3F, &GbSoundRegs::ch1Length, 172},
      {0xFF11, 0x00, &GbSoundRegs::ch1Length, 11008},
      {0xFF11, 0xC0, &GbSoundRegs::ch1LengthReload, 11008},
      {0xFF16, 0x20, &GbSoundRegs::ch2Length, 32 * 172},
      {0xFF1B, 0x00, &GbSoundRegs::ch3Length, 44032},
      {0xFF1B, 0xFF, &GbSoundRegs::ch3LengthReload, 172},
      {0xFF20, 0x01, &GbSoundRegs::ch4Length, 63 * 172},
      {0xFF22, 0x00, &GbSoundRegs::ch4NoiseStep, 6233088},
      {0xFF22, 0x27, &GbSoundRegs::ch4NoiseStep, ((24932352 >> 2) / 14) / 4},
      {0xFF22, 0xF1, &GbSoundRegs::ch4NoiseStep, ((24932352 >> 15) / 2) / 4},
      {0xFF10, 0x30, &GbSoundRegs::ch1SweepRate, 190 / 3},
      {0xFF10, 0x8F, &GbSoundRegs::ch1SweepRate, 0},
      {0xFF12, 0xF1, &GbSoundRegs::ch1Volume, 15},
      {0xFF12, 0xF1, &GbSoundRegs::ch1EnvelopeRate, 95},
      {0xFF17, 0x53, &GbSoundRegs::ch2EnvelopeRate, 31},
      {0xFF17, 0x53, &GbSoundRegs::ch2VolumeReload, 5},
      {0xFF21, 0x78, &GbSoundRegs::ch4EnvelopeRate, 0},
      {0xFF21, 0x97, &GbSoundRegs::ch4Volume, 9},
  };
  for (const Case& c : cases) {
    gb.sound.ch1SweepCount = gb.sound.ch1EnvelopeCount = 99;
    Write(c.addr, c.v);
    EXPECT_EQ(gb.sound.*c.field, c.want) << std::hex << c.addr << " " << int(c.v);
    EXPECT_EQ(gb.memoryImage[c.addr], c.v);  // the image keeps every byte
  }
  Write(0xFF10, 0x20);
  EXPECT_EQ(gb.sound.ch1SweepCount, 0);
  Write(0xFF12, 0x20);
  EXPECT_EQ(gb.sound.ch1EnvelopeCount, 0);

  gb.sound.ch4Length = 500;
  Write(0xFF22, 0xC1);
  EXPECT_EQ(gb.sound.ch4Length, 0);
  gb.sound.ch4Length = 500;
  Write(0xFF22, 0x81);
  EXPECT_EQ(gb.sound.ch4Length, 500);
}

TEST_F(Io, FrequencyRegistersAndTriggers) {
  Write(0xFF13, 0x34);
  EXPECT_EQ(gb.sound.ch1Frequency, 0x0034);
  Write(0xFF11, 0x30);
  Write(0xFF12, 0xA0);
  gb.sound.ch1Length = 1;
  gb.sound.ch1Volume = 2;
  Write(0xFF14, 0x05);  // no trigger
  EXPECT_EQ(gb.sound.ch1Frequency, 0x0534);
  EXPECT_EQ(gb.sound.ch1FrequencyReg, 0x0534);
  EXPECT_EQ(gb.sound.ch1Length, 1);
  Write(0xFF14, 0x86);
  EXPECT_EQ(gb.sound.ch1Frequency, 0x0634);
  EXPECT_EQ(gb.sound.ch1Length, 1);  // a trigger leaves a counter that has not run out
  EXPECT_EQ(gb.sound.ch1Volume, 10);
  EXPECT_EQ(gb.sound.ch1On, 1);

  gb.sound.ch2Frequency = 0x7FF;
  Write(0xFF18, 0x12);
  EXPECT_EQ(gb.sound.ch2Frequency, 0x712);
  Write(0xFF16, 0x00);
  Write(0xFF17, 0x70);
  gb.sound.ch2Length = gb.sound.ch2Volume = 0;
  Write(0xFF19, 0x83);
  EXPECT_EQ(gb.sound.ch2Frequency, 0x312);
  EXPECT_EQ(gb.sound.ch2Length, 11008);
  EXPECT_EQ(gb.sound.ch2Volume, 7);

  gb.sound.ch3Frequency = 0x7FF;
  Write(0xFF1D, 0x21);
  EXPECT_EQ(gb.sound.ch3Frequency, 0x721);
  Write(0xFF1E, 0x02);
  EXPECT_EQ(gb.sound.ch3Frequency, 0x221);

  Write(0xFF20, 0x3F);
  Write(0xFF21, 0x40);
  gb.sound.ch4Length = gb.sound.ch4Volume = 0;
  Write(0xFF23, 0x80);
  EXPECT_EQ(gb.sound.ch4Length, 11008);  // run out: the full length, not NR41's
  EXPECT_EQ(gb.sound.ch4Volume, 4);
}

TEST_F(Io, Nr52ReportsTheSoundingChannels) {
  Write(0xFF26, 0xF1);
  gb.sound.ch1On = 1;
  gb.sound.ch3On = 5;  // any non-zero value sounds
  EXPECT_EQ(Read(0xFF26), 0xF5);
  gb.sound.ch1On = gb.sound.ch3On = 0;
  gb.sound.ch2On = gb.sound.ch4On = 1;
  EXPECT_EQ(Read(0xFF26), 0xFA);
  Write(0xFF26, 0x00);  // off: the channels stop
  EXPECT_EQ(Read(0xFF26), 0x70);
}

// The bits of each sound register that read as 1 on the console whatever
// was written (unused and write-only bits, unused registers).
TEST_F(Io, SoundRegistersReadBackOnlyTheirReadableBits) {
  struct Case {
    uint16_t addr;
    uint8_t ones;
  } cases[] = {
      {0xFF10, 0x80}, {0xFF11, 0x3F}, {0xFF12, 0x00}, {0xFF13, 0xFF}, {0xFF14, 0xBF}, {0xFF15, 0xFF},
      {0xFF16, 0x3F}, {0xFF17, 0x00}, {0xFF18, 0xFF}, {0xFF19, 0xBF}, {0xFF1A, 0x7F}, {0xFF1B, 0xFF},
      {0xFF1C, 0x9F}, {0xFF1D, 0xFF}, {0xFF1E, 0xBF}, {0xFF1F, 0xFF}, {0xFF20, 0xFF}, {0xFF21, 0x00},
      {0xFF22, 0x00}, {0xFF23, 0xBF}, {0xFF24, 0x00}, {0xFF25, 0x00}, {0xFF27, 0xFF}, {0xFF28, 0xFF},
      {0xFF29, 0xFF}, {0xFF2A, 0xFF}, {0xFF2B, 0xFF}, {0xFF2C, 0xFF}, {0xFF2D, 0xFF}, {0xFF2E, 0xFF},
      {0xFF2F, 0xFF},
  };
  Write(0xFF26, 0x80);
  for (const Case& c : cases) {
    for (uint8_t v : {0x00, 0xFF, 0x5A, 0xA5}) {
      Write(c.addr, v);
      EXPECT_EQ(Read(c.addr), static_cast<uint8_t>(v | c.ones)) << std::hex << c.addr << " " << int(v);
    }
  }
  // NR52: bit 7 as written, 4-6 always 1; writes do not reach bits 0-3.
  gb.sound = GbSoundRegs{};
  Write(0xFF26, 0x8F);
  EXPECT_EQ(Read(0xFF26), 0xF0);
}

TEST_F(Io, SoundOffClearsTheRegistersAndIgnoresTheirWrites) {
  Write(0xFF26, 0x80);
  for (uint16_t addr = 0xFF10; addr <= 0xFF25; ++addr) Write(addr, 0xFF);
  Write(0xFF12, 0xF3);
  Write(0xFF30, 0x12);
  Write(0xFF26, 0x00);
  // Every register reads as if 0 had been written.
  EXPECT_EQ(Read(0xFF10), 0x80);
  EXPECT_EQ(Read(0xFF11), 0x3F);
  EXPECT_EQ(Read(0xFF12), 0x00);
  EXPECT_EQ(Read(0xFF17), 0x00);
  EXPECT_EQ(Read(0xFF1A), 0x7F);
  EXPECT_EQ(Read(0xFF1C), 0x9F);
  EXPECT_EQ(Read(0xFF21), 0x00);
  EXPECT_EQ(Read(0xFF22), 0x00);
  EXPECT_EQ(Read(0xFF24), 0x00);
  EXPECT_EQ(Read(0xFF25), 0x00);
  EXPECT_EQ(gb.sound.ch1Volume, 0);
  // Writes are dropped while it is off; wave RAM still takes them.
  Write(0xFF12, 0xF3);
  Write(0xFF24, 0x77);
  Write(0xFF25, 0xFF);
  Write(0xFF31, 0x34);
  EXPECT_EQ(Read(0xFF12), 0x00);
  EXPECT_EQ(Read(0xFF24), 0x00);
  EXPECT_EQ(Read(0xFF25), 0x00);
  EXPECT_EQ(gb.sound.ch1Volume, 0);
  EXPECT_EQ(Read(0xFF30), 0x12);
  EXPECT_EQ(Read(0xFF31), 0x34);
  // On again, they take writes.
  Write(0xFF26, 0x80);
  Write(0xFF12, 0xF3);
  Write(0xFF24, 0x77);
  EXPECT_EQ(Read(0xFF12), 0xF3);
  EXPECT_EQ(Read(0xFF24), 0x77);
  EXPECT_EQ(gb.sound.ch1Volume, 15);
}

TEST_F(Io, WaveRamReadsBackWhatWasWrittenWhileChannelThreeIsOff) {
  Write(0xFF26, 0x80);
  Write(0xFF1A, 0x00);
  for (int i = 0; i < 16; ++i) Write(static_cast<uint16_t>(0xFF30 + i), static_cast<uint8_t>(0x11 * i + 3));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Read(static_cast<uint16_t>(0xFF30 + i)), static_cast<uint8_t>(0x11 * i + 3)) << i;
}

TEST_F(Io, WaveEventsRecordTheLineAndTheWrite) {
  gb.frameLineCount = 100;
  Write(0xFF3F, 0x5C);
  gb.frameLineCount = 300;  // the line byte keeps the low eight bits
  Write(0xFF30, 0x01);
  gb.frameLineCount = 7;
  Write(0xFF1A, 0x80);
  Write(0xFF1A, 0x7F);
  Write(0xFF1E, 0xC3);
  Write(0xFF1E, 0x43);  // no trigger, no record
  struct Rec {
    uint8_t line, index, value;
  } want[] = {{0x64, 0x0F, 0x5C}, {0x2C, 0x00, 0x01}, {7, 0xFF, 0}, {7, 0xFF, 1}, {7, 0xFF, 2}};
  ASSERT_EQ(gb.waveLogCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gb.waveLog[i].line, want[i].line) << i;
    EXPECT_EQ(gb.waveLog[i].index, want[i].index) << i;
    EXPECT_EQ(gb.waveLog[i].value, want[i].value) << i;
  }
  EXPECT_EQ(Read(0xFF3F), 0x5C);
  EXPECT_EQ(gb.sound.ch3Frequency & 0x700, 0x300);
}

TEST_F(Io, AFullWaveLogDropsFurtherRecords) {
  gb.waveLogCount = kWaveLogCapacity - 1;
  Write(0xFF31, 0x11);
  Write(0xFF32, 0x22);
  EXPECT_EQ(gb.waveLogCount, kWaveLogCapacity);
  EXPECT_EQ(gb.waveLog[kWaveLogCapacity - 1].value, 0x11);
  EXPECT_EQ(Read(0xFF32), 0x22);  // the register itself still takes the byte
}

TEST_F(Io, SerialControlWithBitSevenCapturesTheDataByte) {
  const std::string path = ::testing::TempDir() + "tavrix_gb_serial_capture.bin";
  std::remove(path.c_str());
  ASSERT_TRUE(OpenSerialCapture(path));
  gb.game.byteOut = CaptureSerialByte;  // as the game run sets it
  Write(0xFF01, 'H');
  Write(0xFF02, 0x81);
  Write(0xFF01, 'x');
  Write(0xFF02, 0x01);  // no transfer started: nothing sent
  Write(0xFF01, 'i');
  Write(0xFF02, 0x80);
  CloseCaptures();
  std::ifstream in(path, std::ios::binary);
  const std::string sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(sent, "Hi");
  EXPECT_EQ(Read(0xFF02), 0xFE);  // waiting on the partner's clock
  EXPECT_EQ(Read(0xFF01), 'i');
  std::remove(path.c_str());
}

}  // namespace
