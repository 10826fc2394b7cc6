#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "host/notices.h"
#include "core/state_encoding.h"
#include "platform/clock.h"
#include "core/sega/battery_ram.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/save_state.h"
#include "core/sega/titles.h"
#include "tests/sega/sega_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/state_layout.h"

namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> out;
  EncodeZeroRuns(image.data(), image.size(), &out);
  return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t Field(const std::vector<uint8_t>& file, size_t offset) {
  return file[offset] | (file[offset + 1] << 8) | (file[offset + 2] << 16) | (uint32_t(file[offset + 3]) << 24);
}

TEST(SegaZeroRuns, AnEmptyImageIs224Pairs) {
  EXPECT_EQ(Encode(std::vector<uint8_t>(kStateImageBytes, 0)).size(), 448u);
}

class SaveStateTest : public SegaMachineTest {
 protected:
  void SetUp() override {
    SegaMachineTest::SetUp();
    folder = testing::TempDir() + "sega_save_state_test_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    savedFolder = saveFolder;
    saveFolder = folder;
  }
  void TearDown() override {
    saveFolder = savedFolder;
    std::filesystem::remove_all(folder);
    SegaMachineTest::TearDown();
  }

  // Distinct values in every field of the file, and patterns in memory.
  void FillMachine() {
    sega.vdp.controlLatch = 1;
    sega.vdp.accessCode = 0xC0;
    sega.vdp.firstByte = 0x5D;
    sega.MapperRegs[0] = 0x08, sega.MapperRegs[1] = 1, sega.MapperRegs[2] = 0, sega.MapperRegs[3] = 1;
    SmsMapRebuild();
    sega.vdp.hScroll = 0x31;
    sega.vdp.vScroll = 0x77;
    sega.vdp.address = 0x2345;
    sega.InterruptRequest = kIrqRequest;
    sega.ggPort5 = 0x28;
    sega.ioControl = 0xA5;
    sega.vdp.displayEnable = 0x40;
    sega.vdp.framePending = 1;
    sega.vdp.frameIrqEnable = 0x20;
    sega.vdp.linePending = 1;
    sega.vdp.spriteCollision = 1;
    sega.vdp.spriteOverflow = 1;
    sega.vdp.spriteShift = 0x08;
    sega.vdp.lineIrqEnable = 0x10;
    sega.vdp.vScrollLock = 0x80;
    sega.vdp.spriteHeight = 16;
    sega.vdp.lineCounterReload = 0x42;
    sega.vdp.backdropIndex = 21;
    sega.vdp.nameTableBase = 0x1800;
    sega.vdp.spriteTableBase = 0x1F00;
    sega.vdp.spritePatternBase = 0x0000;
    sega.ggStereo = 0x3C;
    sega.vdp.spriteZoom = 0x01;
    for (int i = 0; i < 64; i++) sega.videoMemory[kColourRamOffset + i] = static_cast<uint8_t>(i * 7 + 1);
    sega.z80.A = 0x12, sega.z80.F = 0x34, sega.z80.BC = 0x5678, sega.z80.DE = 0x9ABC, sega.z80.HL = 0xDEF0;
    sega.z80.IX = 0x1111, sega.z80.IY = 0x2222, sega.z80.SP = 0xDFF0, sega.z80.PC = 0x0123;
    sega.z80.I = 0x3A, sega.z80.R = 0x44, sega.z80.im = 2, sega.z80.iff1 = 1, sega.z80.iff2 = 1, sega.z80.halted = 1;
    sega.z80.altAF = 0xAAAA, sega.z80.altBC = 0xBBBB, sega.z80.altDE = 0xCCCC, sega.z80.altHL = 0xDDDD;
    PsgWriteRegister(&sega.psg, 0x83);
    PsgWriteRegister(&sega.psg, 0x21);
    PsgWriteRegister(&sega.psg, 0xE6);
    sega.psg.tonePhase[2] = 0x12345678;
    for (int i = 0; i < kVideoRamBytes; i++) sega.videoMemory[i] = static_cast<uint8_t>((i % 3) ? 0 : i * 13);
    for (int a = 0x4000; a < 0xE000; a++) sega.SmsMemory[a] = static_cast<uint8_t>((a % 5) ? 0 : a >> 4);
  }

  // Something else in every field and in memory.
  void Scramble() {
    ResetSegaMachine();
    PsgSetup(&sega.psg, 3580000, 44100);
    sega.vdp.spriteHeight = 8;
    sega.ggPort5 = sega.ioControl = 0;
    sega.vdp.spriteOverflow = 0;  // a reset keeps the status flags
    for (int a = 0x4000; a < 0xE000; a++) sega.SmsMemory[a] = 0xEE;
    std::memset(sega.videoMemory, 0xEE, kVideoRamBytes);
  }

  std::string folder, savedFolder;
};

// The header and the encoded empty image, then the extension block.
constexpr size_t kEmptyStateBytes = 768 + kExtensionHeaderBytes + kStateExtensionFieldBytes + kStateCheckBytes;

TEST_F(SaveStateTest, EmptyStateIs768BytesBeforeItsExtension) {
  StartMachine(true);
  std::vector<uint8_t> file;
  SegaStateToBytes(&file);
  EXPECT_EQ(file.size(), kEmptyStateBytes);
  EXPECT_EQ(std::string(file.begin() + 768, file.begin() + 772), "TVxt");
  // The reset values sit at their offsets.
  EXPECT_EQ(Field(file, 12), 0x02010000u);      // sega.MapperRegs 0, 0, 1, 2
  EXPECT_EQ(Field(file, 16), 48u);              // hScroll = sega.viewLeft
  EXPECT_EQ(Field(file, 20), 24u);              // vScroll = sega.viewTop
  EXPECT_EQ(Field(file, 76), 8u);               // sprite height
  EXPECT_EQ(Field(file, 80), 1u);               // line counter reload
  EXPECT_EQ(Field(file, 84), 16u);              // backdrop
  EXPECT_EQ(Field(file, 88), 0x3800u);
  EXPECT_EQ(Field(file, 92), 0x3F00u);
  EXPECT_EQ(Field(file, 96), 0x2000u);
  EXPECT_EQ(Field(file, 100), 0xFFu);           // stereo
  EXPECT_EQ(file[172], 0x40);                   // F after reset
  EXPECT_EQ(Field(file, 172 + 24), 0xFF00u);    // SP
  EXPECT_EQ(Field(file, 228 + 48), 82701u);     // K
  EXPECT_EQ(Field(file, 228 + 64), 3579545u);   // PSG clock
}

TEST_F(SaveStateTest, SaveThenLoadReproducesEveryFieldAndMemory) {
  StartMachine(true, RomBuilder(0x10000).image);
  FillMachine();
  std::vector<uint8_t> before;
  SegaStateToBytes(&before);
  EXPECT_EQ(Field(before, 0), 1u);
  EXPECT_EQ(Field(before, 4), 0xC0u);
  EXPECT_EQ(Field(before, 8), 0x5Du);
  EXPECT_EQ(Field(before, 12), 0x01000108u);
  EXPECT_EQ(Field(before, 28), 2u);
  EXPECT_EQ(Field(before, 36), 0x28u);
  EXPECT_EQ(Field(before, 40), 0xA5u);
  EXPECT_EQ(Field(before, 44), 0x40u);
  EXPECT_EQ(Field(before, 72), 0x80u);
  EXPECT_EQ(Field(before, 104), 1u);
  EXPECT_EQ(before[108 + 5], 36);
  EXPECT_EQ(before[172 + 1], 0x12);  // A

  SaveGameState(0);
  const std::string path = SaveStatePath(sega.saveStem, 0);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(sega.saveStem, "GameGear-" + [] {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", sega.romCrc);
    return std::string(hex);
  }());

  Scramble();
  LoadGameState(0);
  std::vector<uint8_t> after;
  SegaStateToBytes(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(sega.z80.PC, 0x0123);
  EXPECT_EQ(sega.z80.altHL, 0xDDDD);
  EXPECT_EQ(sega.psg.tonePhase[2], 0x12345678u);
  EXPECT_EQ(sega.vdp.address, 0x2345u);
  EXPECT_EQ(sega.vdp.spriteOverflow, 1u);  // from the extension block: the scramble cleared it
  // The restored map: cartridge RAM bank 0 in slot 2.
  EXPECT_EQ(SmsReadByte(0x8000), sega.SmsMemory[0x8000]);
  // The palette is converted at once.
  for (int i = 0; i < 32; i++) {
    const int colour = (sega.videoMemory[kColourRamOffset + 2 * i] | (sega.videoMemory[kColourRamOffset + 2 * i + 1] << 8)) & 0xFFF;
    ASSERT_EQ(sega.vdp.colourLut[i], sega.rgbTable[colour]) << i;
    ASSERT_EQ(sega.vdp.colourLut[i + 128], sega.rgbTable[colour]) << i;
  }
}

TEST_F(SaveStateTest, MasterSystemPaletteIsRebuiltFromBytes) {
  StartMachine(false);
  for (int i = 0; i < 32; i++) sega.videoMemory[kColourRamOffset + i] = static_cast<uint8_t>(63 - i);
  SaveGameState(0);
  std::memset(sega.videoMemory + kColourRamOffset, 0, 64);
  std::memset(sega.vdp.colourLut, 0, sizeof sega.vdp.colourLut);
  LoadGameState(0);
  for (int i = 0; i < 32; i++) {
    ASSERT_EQ(sega.vdp.colourLut[i], sega.rgbTable[63 - i]) << i;
    ASSERT_EQ(sega.vdp.colourLut[i + 128], sega.rgbTable[63 - i]) << i;
  }
}

TEST_F(SaveStateTest, MissingOrShortFilesChangeNothing) {
  StartMachine(true);
  FillMachine();
  std::vector<uint8_t> before;
  SegaStateToBytes(&before);
  LoadGameState(0);  // no file
  std::vector<uint8_t> after;
  SegaStateToBytes(&after);
  EXPECT_EQ(after, before);
  WriteFile(SaveStatePath(sega.saveStem, 0), std::vector<uint8_t>(319, 0xFF));
  EXPECT_FALSE(LoadGameState(0));
  SegaStateToBytes(&after);
  EXPECT_EQ(after, before);
}

// Files of earlier versions may hold the sprite pattern bases that register
// 6 values 252-254 gave (0x0800, 0x1000, 0x1800): those values have bit 2
// set, so they load as 0x2000.
TEST_F(SaveStateTest, OlderSpritePatternBasesLoadAsRegisterSixGivesThem) {
  StartMachine(true);
  for (const auto& [stored, loaded] : {std::pair{0x0000u, 0x0000u}, {0x0800u, 0x2000u}, {0x1000u, 0x2000u},
                                       {0x1800u, 0x2000u}, {0x2000u, 0x2000u}}) {
    std::vector<uint8_t> file;
    SegaStateToBytes(&file);
    file.resize(file.size() - kStateCheckBytes - kExtensionHeaderBytes - kStateExtensionFieldBytes);
    for (int b = 0; b < 4; b++) file[96 + b] = static_cast<uint8_t>(stored >> (8 * b));
    ASSERT_EQ(SegaStateFromBytes(file.data(), file.size()), StateFault::None);
    EXPECT_EQ(sega.vdp.spritePatternBase, loaded) << std::hex << stored;
  }
}

TEST_F(SaveStateTest, DamagedHeaderIsBroughtIntoRange) {
  StartMachine(true);
  // A header of 0xFF bytes before a whole image (no check: as files of
  // earlier versions are).
  std::vector<uint8_t> file(kStateHeaderBytes, 0xFF);
  std::vector<uint8_t> image(kStateImageBytes, 0);
  image[17] = 0x7F;
  EncodeZeroRuns(image.data(), image.size(), &file);
  ASSERT_EQ(SegaStateFromBytes(file.data(), file.size()), StateFault::None);
  EXPECT_EQ(sega.vdp.nameTableBase, 0x3800u);
  EXPECT_EQ(sega.vdp.spriteTableBase, 0x3F00u);
  EXPECT_EQ(sega.vdp.spritePatternBase, 0x2000u);
  EXPECT_EQ(sega.vdp.spriteHeight, 8u);
  EXPECT_EQ(sega.vdp.backdropIndex, 31u);
  EXPECT_EQ(sega.vdp.address, 0x3FFFu);
  EXPECT_LT(sega.vdp.vScroll, 224);
  EXPECT_EQ(sega.vdp.hScroll, 0xFF);
  EXPECT_EQ(sega.vdp.lineCounterReload, 0xFF);
  EXPECT_EQ(sega.vdp.accessCode, 0xC0);
  EXPECT_EQ(sega.InterruptRequest, kIrqRequest | kNmiRequest);
  EXPECT_EQ(sega.psg.latchedRegister, 7);
  EXPECT_EQ(sega.videoMemory[17], 0x7F);
  // Every line renders inside its buffers, sprites and all.
  sega.vdp.spriteZoom = 1;
  std::memset(sega.videoMemory, 0xFF, kVideoRamBytes);
  sega.videoMemory[sega.vdp.spriteTableBase] = 0x10;
  for (int y = 0; y < 144; y++) Render(y);
  SUCCEED();
}

TEST_F(SaveStateTest, UnlistedGamesKeepFilesOfTheirOwn) {
  RomBuilder first, second;
  first.image[0] = 1;
  second.image[0] = 2;
  // Both are named alike: neither is in the title table.
  EXPECT_EQ(SegaGameName(ComputeRomCrc(first.image.data(), first.image.size())), "GameGear");
  EXPECT_EQ(SegaGameName(ComputeRomCrc(second.image.data(), second.image.size())), "GameGear");
  StartMachine(true, first.image);
  sega.vdp.firstByte = 0x11;
  SaveGameState(0);
  const std::string firstStem = sega.saveStem;
  SegaMachineFree();

  StartMachine(true, second.image);
  EXPECT_NE(sega.saveStem, firstStem);
  sega.vdp.firstByte = 0x22;
  LoadGameState(0);  // finds no file of its own
  EXPECT_EQ(sega.vdp.firstByte, 0x22);
  SaveGameState(0);
  EXPECT_TRUE(std::filesystem::exists(folder + firstStem + ".sv0"));
  EXPECT_TRUE(std::filesystem::exists(folder + sega.saveStem + ".sv0"));
}

TEST_F(SaveStateTest, FailedWriteKeepsThePreviousFile) {
  StartMachine(true);
  const std::string path = SaveStatePath(sega.saveStem, 0);
  const std::vector<uint8_t> old = {1, 2, 3, 4};
  WriteFile(path, old);
  // A file size limit stands in for a full disk: the write stops part way.
  {
    test_support::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    SaveGameState(0);
  }
  EXPECT_EQ(ReadFile(path), old);
  SaveGameState(0);
  EXPECT_EQ(ReadFile(path).size(), kEmptyStateBytes);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().string().find(".sv0."), std::string::npos) << "a temporary was left behind";
  }
}

TEST_F(SaveStateTest, BatteryRamIsKeptOnlyForGamesThatMapIt) {
  StartMachine(true);
  sega.SmsMemory[0x8000] = 0x12;
  SaveBatteryFile();  // never mapped: no file
  EXPECT_FALSE(std::filesystem::exists(BatteryPath(RunningFace()->saveStem())));

  SmsWriteByte(0xFFFC, 0x08);  // cartridge RAM bank 0 into slot 2
  SmsWriteByte(0x8123, 0xA5);
  SmsWriteByte(0xFFFC, 0x0C);  // bank 1
  SmsWriteByte(0x8001, 0x5A);
  SmsWriteByte(0xFFFC, 0x00);
  SaveBatteryFile();
  const std::vector<uint8_t> file = ReadFile(BatteryPath(RunningFace()->saveStem()));
  ASSERT_EQ(file.size(), 32768u);
  EXPECT_EQ(file[0x0123], 0xA5);
  EXPECT_EQ(file[0x4001], 0x5A);

  // Reset Game keeps it; the next run reads it back.
  ResetSegaMachine();
  EXPECT_EQ(sega.SmsMemory[0x8123], 0xA5);
  SegaMachineFree();
  StartMachine(true);
  EXPECT_EQ(sega.SmsMemory[0x8123], 0x00);
  LoadBatteryFile();
  EXPECT_EQ(sega.SmsMemory[0x8123], 0xA5);
  EXPECT_EQ(sega.SmsMemory[0x4001], 0x5A);

  // A shorter file (an 8 KB save) fills bank 0 from its start.
  WriteFile(BatteryPath(RunningFace()->saveStem()), std::vector<uint8_t>(8192, 0x33));
  std::memset(sega.SmsMemory + 0x4000, 0, 0x8000);
  LoadBatteryFile();
  EXPECT_EQ(sega.SmsMemory[0x8000], 0x33);
  EXPECT_EQ(sega.SmsMemory[0x9FFF], 0x33);
  EXPECT_EQ(sega.SmsMemory[0xA000], 0x00);
  EXPECT_EQ(sega.SmsMemory[0x4000], 0x00);
}

}  // namespace

namespace {

TEST_F(SaveStateTest, OnlyWholeStatesOfThisMachineAreLoadedAndTheRestAreKeptAside) {
  StartMachine(true);
  FillMachine();
  std::vector<uint8_t> valid;
  SegaStateToBytes(&valid);
  std::vector<uint8_t> withoutCheck(valid.begin(), valid.end() - kStateCheckBytes);
  std::vector<uint8_t> damaged = valid;
  damaged[400] ^= 0x01;
  std::vector<uint8_t> truncated(valid.begin(), valid.begin() + valid.size() / 2);
  std::vector<uint8_t> oversized = withoutCheck;
  oversized.resize(1 << 20, 0x77);  // a megabyte named like a state
  // A Game Boy state: 512-byte header, 188416-byte image, with its check.
  std::vector<uint8_t> foreign(512, 0);
  std::vector<uint8_t> zeros(0x2E000, 0);
  EncodeZeroRuns(zeros.data(), zeros.size(), &foreign);
  AppendStateCheck(&foreign);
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
      {"foreign (a Game Boy state)", foreign, false},
  };
  const std::string path = SaveStatePath(sega.saveStem, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.file);
    Scramble();
    std::vector<uint8_t> before;
    SegaStateToBytes(&before);
    ClearNotice();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadGameState(0), c.loads);
    const std::string error = testing::internal::GetCapturedStderr();
    std::vector<uint8_t> after;
    SegaStateToBytes(&after);
    if (c.loads) {
      EXPECT_EQ(after, valid);
      EXPECT_TRUE(error.empty()) << error;
    } else {
      EXPECT_EQ(after, before) << "the machine changed";
      EXPECT_NE(error.find(path + " not loaded"), std::string::npos) << error;
      EXPECT_NE(CurrentNotice(TickCount()).find(path + ".damaged"), std::string::npos);
      EXPECT_EQ(ReadFile(path + ".damaged"), c.file) << "the refused file was not kept as it was";
      SaveGameState(0);  // the end of the game writes a new state beside it
      EXPECT_EQ(ReadFile(path + ".damaged"), c.file);
      EXPECT_EQ(ReadFile(path), after);
      std::filesystem::remove(path + ".damaged");
    }
  }
}

}  // namespace

namespace {

TEST(SegaStateLayout, HeaderTableCoversTheHeaderOnceOutsideTheReservedBytes) {
  test_support::ExpectFieldsCoverHeader(SegaStateHeaderFields(), kStateHeaderBytes, {{32, 36}, {296, 320}});
}

}  // namespace
