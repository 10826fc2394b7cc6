// Save states: the header field by field, the memory image, and loading
// damaged or foreign files safely.
#include <vector>

#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_machine.h"
#include "host/loops/game_run.h"
#include "host/rom_loader.h"
#include "host/notices.h"
#include "host/save_files.h"
#include "platform/clock.h"
#include "tests/gameboy/gb_machine_harness.h"
#include "tests/support/state_layout.h"

namespace {

class SaveStateTest : public GbMachineTest {
 protected:
  void StartIdle(uint8_t cgbFlag = 0x80) { ASSERT_TRUE(Start(IdleCartridge(cgbFlag))); }

  static void ZeroMachineMemory() {
    std::memset(gb.vramBanks, 0, kGbVramBytes);
    std::memset(gb.wramBanks, 0, kGbWramBytes);
    std::memset(gb.cartRam, 0, kGbCartRamBytes);
    std::memset(gb.memoryImage + 0xC000, 0, 0x1000);
    std::memset(gb.memoryImage + 0xF000, 0, 0x1000);
  }
  static uint32_t HeaderWord(const std::vector<uint8_t>& file, size_t offset) {
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | static_cast<uint32_t>(file[offset + 3]) << 24;
  }
  // Changes a word of a finished file and seals it again with a fresh check.
  static void SetHeaderWord(std::vector<uint8_t>* file, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; i++) (*file)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    file->resize(file->size() - kStateCheckBytes);
    AppendStateCheck(file);
  }
};

TEST_F(SaveStateTest, EmptyMachineGivesA1984ByteFileAndTheExtension) {
  StartIdle();
  ZeroMachineMemory();
  std::vector<uint8_t> file;
  GbBuildState(&file);
  const size_t extension = kExtensionHeaderBytes + GbStateExtensionBytes();
  ASSERT_EQ(file.size(), 512u + 1472u + extension + kStateCheckBytes);
  EXPECT_EQ(std::string(file.begin() + 1984, file.begin() + 1988), "TVxt");
  for (size_t i = 512; i < 1984; i += 2) {
    ASSERT_EQ(file[i], 0x00);
    ASSERT_EQ(file[i + 1], 0xFF);
  }
}

TEST_F(SaveStateTest, FullCartridgeRamOfFFRoundTrips) {
  StartIdle();
  ZeroMachineMemory();
  std::memset(gb.cartRam, 0xFF, kGbCartRamBytes);
  std::vector<uint8_t> file;
  GbBuildState(&file);
  // 0x0C000 zero bytes before, 0x2E000 - 0x2C000 after: 48 + 32 runs of 256.
  EXPECT_EQ(file.size(), 512u + 131072u + 2u * (0xC000 / 256 + 0x2000 / 256) + kExtensionHeaderBytes +
                             GbStateExtensionBytes() + kStateCheckBytes);
  GbReset();
  std::memset(gb.cartRam, 0, kGbCartRamBytes);
  ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);
  for (size_t i = 0; i < kGbCartRamBytes; i++) ASSERT_EQ(gb.cartRam[i], 0xFF) << i;
}

TEST_F(SaveStateTest, EveryFieldAndRegionRoundTrips) {
  StartIdle();
  RunFrames(3);
  // Give every saved value something distinctive.
  gb.cart.ramEnabled = 0;
  gb.hdmaActive = 1;
  gb.hdmaSource = 0xC120;
  gb.hdmaDest = 0x8340;
  gb.hdmaRemaining = 0x40;
  gb.speedSwitchArmed = 1;
  gb.timer.timerEnabled = 4;
  gb.timer.tac = 0x05;
  gb.timer.timerPeriod = 16;
  gb.timer.tma = 0x9A;
  gb.timer.tima = 0x3C;
  gb.timer.cycleCounter = 0x1234;
  gb.timer.divBase = 0x5678;
  gb.timer.timerNext = 0x1244;
  gb.interruptEnable = 0x1F;
  gb.interruptFlags = 0xE1;
  gb.cart.ramBank = 0;
  GbSoundRegs& s = gb.sound;
  s.ch1FrequencyReg = 0x345;
  s.ch1Frequency = 0x346;
  s.ch2Frequency = 0x347;
  s.ch3Frequency = 0x348;
  s.ch1Length = 1001, s.ch2Length = 1002, s.ch3Length = 1003, s.ch4Length = 1004;
  s.ch1LengthReload = 2001, s.ch2LengthReload = 2002, s.ch3LengthReload = 2003, s.ch4LengthReload = 2004;
  s.ch1Volume = 11, s.ch2Volume = 12, s.ch4Volume = 13;
  s.ch1EnvelopeRate = 31, s.ch2EnvelopeRate = 32, s.ch4EnvelopeRate = 33;
  s.ch1EnvelopeCount = 41, s.ch2EnvelopeCount = 42, s.ch4EnvelopeCount = 43;
  s.ch1SweepCount = 51, s.ch1SweepRate = 95, s.ch4NoiseStep = 777;
  gb.soundGen.ch1Phase = 0x11111111, gb.soundGen.ch2Phase = 0x22222222;
  gb.soundGen.ch3Phase = 0x33333333, gb.soundGen.ch4Phase = -0x44444444;
  for (int i = 0; i < 32; i++) gb.soundGen.waveSamples[i] = static_cast<uint8_t>(i & 15);
  for (int i = 0; i < 128; i++) gb.paletteRgb15[i] = static_cast<uint8_t>(i * 3);
  gb.lcd = GbLcdRegs{0xE3, 0x45, 7, 9, 77, 88, 10, -3};
  gb.padSelect = 2;
  gb.wramBank = 5;
  gb.vramBankOffset = 0x2000;
  gb.speedFactor = 2;
  gb.cpu = GbCpuState{0xB0, 0x42, 0x13, 0x24, 0x35, 0x46, 0x57, 0x68, 0xDFF0, 0x0150, 1, 0};
  for (size_t i = 0; i < kGbVramBytes; i++) gb.vramBanks[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < kGbWramBytes; i++) gb.wramBanks[i] = static_cast<uint8_t>(i * 5 + 1);
  for (size_t i = 0; i < kGbCartRamBytes; i++) gb.cartRam[i] = static_cast<uint8_t>(i >> 9);
  for (int i = 0; i < 0x1000; i++) gb.memoryImage[0xC000 + i] = static_cast<uint8_t>(i + 3);
  for (int i = 0; i < 0x1000; i++) gb.memoryImage[0xF000 + i] = static_cast<uint8_t>(i * 11);

  std::vector<uint8_t> file;
  GbBuildState(&file);
  std::vector<uint8_t> vram(gb.vramBanks, gb.vramBanks + kGbVramBytes), wram(gb.wramBanks, gb.wramBanks + kGbWramBytes);
  std::vector<uint8_t> ram(gb.cartRam, gb.cartRam + kGbCartRamBytes);
  std::vector<uint8_t> low(gb.memoryImage + 0xC000, gb.memoryImage + 0xD000);
  std::vector<uint8_t> high(gb.memoryImage + 0xF000, gb.memoryImage + 0x10000);
  GbSoundRegs savedSound = gb.sound;
  GbSoundGenerator savedGen = gb.soundGen;
  GbCpuState savedCpu = gb.cpu;
  GbLcdRegs savedLcd = gb.lcd;
  uint8_t savedPalette[128];
  std::memcpy(savedPalette, gb.paletteRgb15, 128);

  GbReset();
  gb.soundGen = GbSoundGenerator{};
  ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);

  EXPECT_EQ(gb.cart.ramEnabled, 0);
  EXPECT_EQ(gb.hdmaActive, 1);
  EXPECT_EQ(gb.hdmaSource, 0xC120u);
  EXPECT_EQ(gb.hdmaDest, 0x8340u);
  EXPECT_EQ(gb.hdmaRemaining, 0x40);
  EXPECT_EQ(gb.hdmaDestPtr, gb.vramBanks + 0x2000 + 0x340);
  EXPECT_EQ(gb.hdmaSourcePtr, gb.memoryImage + 0xC120);
  EXPECT_EQ(gb.speedSwitchArmed, 1);
  EXPECT_EQ(gb.timer.timerEnabled, 4);
  EXPECT_EQ(gb.timer.tac, 0x05);
  EXPECT_EQ(gb.timer.timerPeriod, 16);
  EXPECT_EQ(gb.timer.tma, 0x9A);
  EXPECT_EQ(gb.timer.tima, 0x3C);
  EXPECT_EQ(gb.timer.cycleCounter, 0x1234);
  EXPECT_EQ(gb.timer.divBase, 0x5678u);
  EXPECT_EQ(gb.timer.timerNext, 0x1244);
  EXPECT_EQ(gb.interruptEnable, 0x1F);
  EXPECT_EQ(gb.interruptFlags, 0xE1);
  EXPECT_EQ(std::memcmp(&gb.sound, &savedSound, offsetof(GbSoundRegs, ch1On)), 0) << "every saved channel value";
  EXPECT_EQ(gb.soundGen.ch1Phase, savedGen.ch1Phase);
  EXPECT_EQ(gb.soundGen.ch2Phase, savedGen.ch2Phase);
  EXPECT_EQ(gb.soundGen.ch3Phase, savedGen.ch3Phase);
  EXPECT_EQ(gb.soundGen.ch4Phase, savedGen.ch4Phase);
  EXPECT_EQ(std::memcmp(gb.soundGen.waveSamples, savedGen.waveSamples, 32), 0);
  EXPECT_EQ(std::memcmp(gb.paletteRgb15, savedPalette, 128), 0);
  EXPECT_EQ(gb.lcd.lcdc, savedLcd.lcdc);
  EXPECT_EQ(gb.lcd.stat, savedLcd.stat);
  EXPECT_EQ(gb.lcd.scy, savedLcd.scy);
  EXPECT_EQ(gb.lcd.scx, savedLcd.scx);
  EXPECT_EQ(gb.lcd.ly, savedLcd.ly);
  EXPECT_EQ(gb.lcd.lyc, savedLcd.lyc);
  EXPECT_EQ(gb.lcd.wy, savedLcd.wy);
  EXPECT_EQ(gb.lcd.wxMinus7, savedLcd.wxMinus7);
  EXPECT_EQ(gb.padSelect, 2);
  EXPECT_EQ(gb.wramBank, 5);
  EXPECT_EQ(gb.wramBankBase, gb.wramBanks + 5 * 0x1000);
  EXPECT_EQ(gb.vramBankOffset, 0x2000);
  EXPECT_EQ(gb.pageBase[8], gb.vramBanks + 0x2000 - 0x8000);
  EXPECT_EQ(gb.speedFactor, 2);
  EXPECT_EQ(gb.cpu.a, savedCpu.a);
  EXPECT_EQ(gb.cpu.f, savedCpu.f);
  EXPECT_EQ(gb.cpu.h, savedCpu.h);
  EXPECT_EQ(gb.cpu.sp, savedCpu.sp);
  EXPECT_EQ(gb.cpu.pc, savedCpu.pc);
  EXPECT_EQ(gb.cpu.ime, savedCpu.ime);
  EXPECT_EQ(std::vector<uint8_t>(gb.vramBanks, gb.vramBanks + kGbVramBytes), vram);
  EXPECT_EQ(std::vector<uint8_t>(gb.wramBanks, gb.wramBanks + kGbWramBytes), wram);
  EXPECT_EQ(std::vector<uint8_t>(gb.cartRam, gb.cartRam + kGbCartRamBytes), ram);
  EXPECT_EQ(std::vector<uint8_t>(gb.memoryImage + 0xC000, gb.memoryImage + 0xD000), low);
  EXPECT_EQ(std::vector<uint8_t>(gb.memoryImage + 0xF000, gb.memoryImage + 0x10000), high);
  // gb.paletteHost is rebuilt from the restored words, both halves.
  for (int i = 0; i < 64; i++) {
    uint16_t word = static_cast<uint16_t>(gb.paletteRgb15[2 * i] | gb.paletteRgb15[2 * i + 1] << 8);
    ASSERT_EQ(gb.paletteHost[i], rgb15ToHost[word & 0x7FFF]) << i;
    ASSERT_EQ(gb.paletteHost[i + 128], rgb15ToHost[word & 0x7FFF]) << i;
  }
}

TEST_F(SaveStateTest, HeaderLayoutPutsFieldsWhereTheFileFormatSays) {
  StartIdle();
  gb.cart.romBank = 1;
  gb.lcd.scy = 0x42;
  gb.lcd.wxMinus7 = -5;
  gb.timer.tac = 0xFD;
  gb.sound.ch4NoiseStep = 0x01020304;
  gb.cpu.pc = 0x4321;
  std::vector<uint8_t> file;
  GbBuildState(&file);
  EXPECT_EQ(HeaderWord(file, 40), 1u);
  EXPECT_EQ(HeaderWord(file, 228), 0x42u);
  EXPECT_EQ(HeaderWord(file, 216), 0xFFFFFFFBu);
  EXPECT_EQ(HeaderWord(file, 16), 0xFDu);  // 8-bit fields are zero-extended
  EXPECT_EQ(HeaderWord(file, 136), 0x01020304u);
  EXPECT_EQ(file[392 + 20], 0x21);
  EXPECT_EQ(file[392 + 21], 0x43);
  // The cartridge fields after the first layout's: the marker, MBC1's two
  // registers; nothing of a clock on a cartridge without one.
  EXPECT_EQ(file[418], 0);
  EXPECT_EQ(file[419], 0);
  EXPECT_EQ(HeaderWord(file, 420), 0x31545243u);
  EXPECT_EQ(HeaderWord(file, 424), 1u);
  EXPECT_EQ(HeaderWord(file, 428), 0u);
  for (size_t i = 432; i < 512; i++) EXPECT_EQ(file[i], 0) << i;
}

TEST_F(SaveStateTest, LoadTakesOnlyTheLowByteOfEightBitFields) {
  StartIdle();
  std::vector<uint8_t> file;
  GbBuildState(&file);
  SetHeaderWord(&file, 16, 0xABCDEF06);   // tac
  SetHeaderWord(&file, 196, 0x12345691);  // lcdc
  SetHeaderWord(&file, 200, 0xFFFFFF01);  // gb.padSelect
  ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);
  EXPECT_EQ(gb.timer.tac, 0x06);
  EXPECT_EQ(gb.lcd.lcdc, 0x91);
  EXPECT_EQ(gb.padSelect, 1);
}

TEST_F(SaveStateTest, DoubleSpeedIsRestoredAndKeptRunning) {
  StartIdle();
  gb.speedFactor = 2;
  std::vector<uint8_t> file;
  GbBuildState(&file);
  GbReset();
  ASSERT_EQ(gb.speedFactor, 1);
  ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);
  EXPECT_EQ(gb.speedFactor, 2);
  uint16_t before = gb.timer.cycleCounter;
  RunFrames(1);
  EXPECT_EQ(static_cast<uint16_t>(gb.timer.cycleCounter - before), (2 * 70672) % 65536);
}

TEST_F(SaveStateTest, ShortOrMissingFilesChangeNothing) {
  StartIdle();
  gb.wramBanks[100] = 0x3C;
  std::vector<uint8_t> file;
  GbBuildState(&file);
  SetHeaderWord(&file, 44, 3);
  EXPECT_EQ(GbRestoreState(file.data(), 511), StateFault::TooShort);
  EXPECT_EQ(gb.wramBanks[100], 0x3C);
  EXPECT_EQ(gb.cart.ramBank, 0);
  EXPECT_FALSE(LoadGameState(5));  // no such slot
  EXPECT_EQ(gb.wramBanks[100], 0x3C);
  EXPECT_EQ(gb.cpu.pc, 0x0100);
  // A header with no image, or an image cut short, is not a state.
  file.resize(512);
  EXPECT_EQ(GbRestoreState(file.data(), file.size()), StateFault::NotThisLayout);
  EXPECT_EQ(gb.wramBanks[100], 0x3C);
  EXPECT_EQ(gb.cart.ramBank, 0);
}

TEST_F(SaveStateTest, HdmaRegistersReadBackAsTheyWereSaved) {
  StartIdle();
  // Reset's zero and a destination outside video RAM, as HDMA1-4 writes
  // leave them: a load gives the game the same bytes back.
  for (uint8_t high : {0x00, 0x12, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(high));
    GbWriteByte(0xFF51, 0xC1);
    GbWriteByte(0xFF52, 0x20);
    GbWriteByte(0xFF53, high);
    GbWriteByte(0xFF54, 0x40);
    std::vector<uint8_t> file;
    GbBuildState(&file);
    GbReset();
    ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);
    EXPECT_EQ(GbReadByte(0xFF51), 0xC1);
    EXPECT_EQ(GbReadByte(0xFF52), 0x20);
    EXPECT_EQ(GbReadByte(0xFF53), high);
    EXPECT_EQ(GbReadByte(0xFF54), 0x40);
    EXPECT_EQ(gb.hdmaDestPtr, gb.vramBanks + ((high << 8 | 0x40) & 0x1FF0));
  }
}

struct DamagedCase {
  const char* name;
  size_t offset;
  uint32_t value;
};

TEST_F(SaveStateTest, DamagedValuesAreBroughtIntoRangeBeforeMapping) {
  const DamagedCase cases[] = {
      {"ROM bank far past the image", 40, 0x7FFFFFFF},
      {"negative ROM bank", 40, 0x80000000},
      {"negative RAM bank", 44, 0xFFFFFFFB},
      {"huge RAM bank", 44, 0x00FFFFFF},
      {"work RAM bank 99", 204, 99},
      {"work RAM bank 0", 204, 0},
      {"negative work RAM bank", 204, 0xFFFFFFF8},
      {"video bank offset 0x12345", 184, 0x12345},
      {"speed factor 7", 188, 7},
      {"speed factor negative", 188, 0xFFFFFFFF},
      {"HDMA destination past video RAM", 176, 0xFFFFFFF0},
      {"HDMA source in the last page", 172, 0xFFFFFFFF},
      {"HDMA source at the end of the ROM bank", 172, 0x7FF0},
      {"HDMA source at the end of cartridge RAM", 172, 0xBFF0},
      {"HDMA source at the end of work RAM", 172, 0xDFF0},
      {"HDMA remaining huge", 180, 0x7FFFFFF0},
      {"HDMA remaining negative", 180, 0x80000000},
      {"pad select 200", 200, 200},
      {"timer period negative", 28, 0x80000000},
      {"WX far left", 216, 0x80000000},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle();
    gb.hdmaActive = 1;
    gb.hdmaRemaining = 0x800;
    gb.timer.timerEnabled = 4;
    std::vector<uint8_t> file;
    GbBuildState(&file);
    SetHeaderWord(&file, c.offset, c.value);
    ASSERT_EQ(GbRestoreState(file.data(), file.size()), StateFault::None);

    const uint8_t* romEnd = GbRomBytes() + gb.cart.romImageBytes;
    const uint8_t* romBank = gb.cart.romBankBase + 0x4000;
    EXPECT_TRUE((romBank >= GbRomBytes() && romBank + 0x4000 <= romEnd) || romBank == romPadBank);
    const uint8_t* ramBank = gb.cart.ramBankBase + 0xA000;
    EXPECT_TRUE(ramBank >= gb.cartRam && ramBank + 0x2000 <= gb.cartRam + kGbCartRamBytes);
    EXPECT_TRUE(gb.wramBankBase >= gb.wramBanks + 0x1000 && gb.wramBankBase + 0x1000 <= gb.wramBanks + kGbWramBytes);
    EXPECT_TRUE(gb.vramBankOffset == 0 || gb.vramBankOffset == 0x2000);
    EXPECT_TRUE(gb.speedFactor == 1 || gb.speedFactor == 2);
    EXPECT_LT(gb.padSelect, 4);
    EXPECT_GE(gb.hdmaRemaining, 0);
    EXPECT_EQ(gb.hdmaRemaining % 16, 0);
    EXPECT_LE(gb.hdmaDestPtr + gb.hdmaRemaining, gb.vramBanks + kGbVramBytes);
    EXPECT_GE(gb.hdmaDestPtr, gb.vramBanks);
    int32_t period = gb.timer.timerPeriod;
    EXPECT_TRUE(period == 0 || period == 16 || period == 64 || period == 256 || period == 1024) << period;
    RunFrames(3);  // runs clean (under the sanitizers as well)
    End();
  }
}

TEST_F(SaveStateTest, SlotFileIsNamedAfterTheGameAndReplacedWhole) {
  StartIdle();
  gb.wramBanks[7] = 0x99;
  SaveGameState(0);
  const std::string name = gameName + ".sv0";
  EXPECT_TRUE(Exists(name));
  gb.wramBanks[7] = 0x11;
  SaveGameState(0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + name, &bytes));
  gb.wramBanks[7] = 0;
  ASSERT_EQ(GbRestoreState(bytes.data(), bytes.size()), StateFault::None);
  EXPECT_EQ(gb.wramBanks[7], 0x11);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.path().extension() != ".gb";
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

}  // namespace

namespace {

// A state file of another layout: a header of `header` bytes and the
// encoding of an all-zero image of `image` bytes, with its check.
std::vector<uint8_t> ForeignState(size_t header, size_t image) {
  std::vector<uint8_t> file(header, 0);
  std::vector<uint8_t> zeros(image, 0);
  EncodeZeroRuns(zeros.data(), zeros.size(), &file);
  AppendStateCheck(&file);
  return file;
}

TEST_F(SaveStateTest, OnlyWholeStatesOfThisMachineAreLoadedAndTheRestAreKeptAside) {
  StartIdle();
  gb.wramBanks[100] = 0x3C;
  std::vector<uint8_t> valid;
  GbBuildState(&valid);
  std::vector<uint8_t> withoutCheck(valid.begin(), valid.end() - kStateCheckBytes);
  std::vector<uint8_t> damaged = valid;
  damaged[600] ^= 0x01;
  std::vector<uint8_t> truncated(valid.begin(), valid.begin() + valid.size() / 2);
  std::vector<uint8_t> oversized = withoutCheck;
  oversized.resize(LargestStateFile(kGbStateHeaderBytes, kGbStateImageBytes) + 1000, 0x77);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool loads;
  } cases[] = {
      {"valid", valid, true},
      {"valid, from before the check", withoutCheck, true},
      {"damaged", damaged, false},
      {"truncated", truncated, false},
      {"oversized", oversized, false},
      {"foreign (a Game Gear state)", ForeignState(320, 57344), false},
  };
  End();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartIdle();
    const std::string path = SaveStatePath(gameName, 0);
    ASSERT_TRUE(WriteFileAtomically(path, c.file.data(), c.file.size()));
    gb.wramBanks[100] = 0x55;
    std::vector<uint8_t> before;
    GbBuildState(&before);
    ClearNotice();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadGameState(0), c.loads);
    const std::string error = testing::internal::GetCapturedStderr();
    std::vector<uint8_t> after;
    GbBuildState(&after);
    if (c.loads) {
      EXPECT_EQ(gb.wramBanks[100], 0x3C);
      EXPECT_TRUE(error.empty()) << error;
    } else {
      EXPECT_EQ(after, before) << "the machine changed";
      EXPECT_NE(error.find(path + " not loaded"), std::string::npos) << error;
      EXPECT_NE(CurrentNotice(TickCount()).find(path + ".damaged"), std::string::npos);
    }
    End();  // writes this run's state
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_EQ(bytes, after);
    if (!c.loads) {
      ASSERT_TRUE(ReadWholeFile(path + ".damaged", &bytes));
      EXPECT_EQ(bytes, c.file) << "the refused file was not kept as it was";
    }
    std::filesystem::remove(path + ".damaged");
  }
}

}  // namespace

namespace {

TEST(GbStateLayout, HeaderTableCoversTheHeaderOnceOutsideTheReservedBytes) {
  test_support::ExpectFieldsCoverHeader(GbStateHeaderFields(), kGbStateHeaderBytes, {{418, 512}});
}

}  // namespace
