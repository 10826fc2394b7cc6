// Golden files of the Game Boy and Game Boy Color: the slot file, the sound
// and the battery RAM a headless run of the golden busy cartridge writes,
// compared byte for byte with committed files; and the committed slot files
// loaded back, checked field by field at the offsets of the file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_machine.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "tests/gameboy/gb_machine_harness.h"
#include "tests/support/golden_files.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct GoldenRun {
  const char* name;  // stem of the golden files
  bool colour;
  bool stereo;
  int frames;
};
// 100 frames: past the 65536th sample of channel 1's slow envelope.
const GoldenRun kRuns[] = {
    {"gb_busy", false, false, 100},
    {"gbc_busy", true, true, 100},
};

std::string RomName(const GoldenRun& run) { return std::string(run.name) + (run.colour ? ".gbc" : ".gb"); }

std::string Arguments(const GoldenRun& run, const std::string& wav, const std::string& rom) {
  return GoldenRunArguments(run.frames, run.stereo, wav, rom);
}

std::string Note(const GoldenRun& run, const std::string& what) {
  const std::string fixture = std::string("the golden busy cartridge, BusyCartridge(") +
                              (run.colour ? "true" : "false") + ", true) of tests/gameboy/gb_cartridge_builder.h";
  return GoldenRunNote(what, fixture, run.name, RomName(run), run.frames, run.stereo,
                       "GbGoldenRunTest in tests/gameboy/gb_golden_test.cpp");
}

class GbGoldenRunTest : public ProgramTest {
 protected:
  GbGoldenRunTest() : ProgramTest("gb_golden") {}
};

TEST_F(GbGoldenRunTest, BusyRunsWriteTheirGoldenStateSoundAndBatteryFiles) {
  for (const GoldenRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const std::string rom = folder + RomName(run), wav = folder + run.name + ".wav";
    WriteBytes(rom, BusyCartridge(run.colour, true).image);
    ASSERT_EQ(RunProgram(Arguments(run, Quote(wav), Quote(rom))), 0) << ErrorText();
    const std::string saves = folder + "data/tavrix/SAVED_GAMES/";
    ExpectGoldenFile(std::string(run.name) + ".sv0", SavedFile(saves, ".sv0"), Note(run, "Slot file"));
    ExpectGoldenFile(std::string(run.name) + ".sav", SavedFile(saves, ".sav"), Note(run, "Battery RAM file"));
    ExpectGoldenWav(std::string(run.name) + ".wav", ReadBytes(wav), run.stereo ? 2 : 1, Note(run, "Sound"));
    fs::remove_all(folder + "data");
  }
}

uint32_t Word(const std::vector<uint8_t>& file, size_t offset) {
  return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | static_cast<uint32_t>(file[offset + 3]) << 24;
}

// The memory image after the 512-byte header: a 0x00 byte and a count k
// stand for k + 1 zero bytes.
std::vector<uint8_t> DecodedImage(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> image;
  for (size_t i = 512; i < file.size() && image.size() < 0x2E000; i++) {
    if (file[i] != 0) {
      image.push_back(file[i]);
    } else if (i + 1 < file.size()) {
      image.insert(image.end(), file[++i] + 1u, 0);
    }
  }
  image.resize(0x2E000);
  return image;
}

struct Field {
  size_t offset;
  const char* name;
  uint32_t (*value)();
};

// The header's 32-bit fields, as the file layout lists them; the 8-bit
// registers are stored zero-extended.
const Field kHeaderWords[] = {
    {0, "ramEnabled", [] { return uint32_t(gb.cart.ramEnabled); }},
    {4, "hdmaActive", [] { return uint32_t(gb.hdmaActive); }},
    {8, "speedSwitchArmed", [] { return uint32_t(gb.speedSwitchArmed); }},
    {12, "timerEnabled", [] { return uint32_t(gb.timer.timerEnabled); }},
    {16, "tac", [] { return uint32_t(gb.timer.tac); }},
    {20, "interruptEnable", [] { return uint32_t(gb.interruptEnable); }},
    {24, "interruptFlags", [] { return uint32_t(gb.interruptFlags); }},
    {28, "timerPeriod", [] { return uint32_t(gb.timer.timerPeriod); }},
    {32, "tma", [] { return uint32_t(gb.timer.tma); }},
    {36, "tima", [] { return uint32_t(gb.timer.tima); }},
    {40, "romBank", [] { return uint32_t(gb.cart.romBank); }},
    {44, "ramBank", [] { return uint32_t(gb.cart.ramBank); }},
    {48, "ch1FrequencyReg", [] { return uint32_t(gb.sound.ch1FrequencyReg); }},
    {52, "ch1Frequency", [] { return uint32_t(gb.sound.ch1Frequency); }},
    {56, "ch2Frequency", [] { return uint32_t(gb.sound.ch2Frequency); }},
    {60, "ch3Frequency", [] { return uint32_t(gb.sound.ch3Frequency); }},
    {64, "ch3Phase", [] { return gb.soundGen.ch3Phase; }},
    {68, "ch2Phase", [] { return gb.soundGen.ch2Phase; }},
    {72, "ch2EnvelopeRate", [] { return uint32_t(gb.sound.ch2EnvelopeRate); }},
    {76, "ch2EnvelopeCount", [] { return uint32_t(gb.sound.ch2EnvelopeCount); }},
    {80, "ch2Volume", [] { return uint32_t(gb.sound.ch2Volume); }},
    {84, "ch2Length", [] { return uint32_t(gb.sound.ch2Length); }},
    {88, "ch3Length", [] { return uint32_t(gb.sound.ch3Length); }},
    {92, "ch3LengthReload", [] { return uint32_t(gb.sound.ch3LengthReload); }},
    {96, "ch1SweepCount", [] { return uint32_t(gb.sound.ch1SweepCount); }},
    {100, "ch1SweepRate", [] { return uint32_t(gb.sound.ch1SweepRate); }},
    {104, "ch1Length", [] { return uint32_t(gb.sound.ch1Length); }},
    {108, "ch1Phase", [] { return gb.soundGen.ch1Phase; }},
    {112, "ch1EnvelopeCount", [] { return uint32_t(gb.sound.ch1EnvelopeCount); }},
    {116, "ch1Volume", [] { return uint32_t(gb.sound.ch1Volume); }},
    {120, "ch1EnvelopeRate", [] { return uint32_t(gb.sound.ch1EnvelopeRate); }},
    {124, "ch1LengthReload", [] { return uint32_t(gb.sound.ch1LengthReload); }},
    {128, "ch2LengthReload", [] { return uint32_t(gb.sound.ch2LengthReload); }},
    {132, "ch4LengthReload", [] { return uint32_t(gb.sound.ch4LengthReload); }},
    {136, "ch4NoiseStep", [] { return uint32_t(gb.sound.ch4NoiseStep); }},
    {140, "ch4Volume", [] { return uint32_t(gb.sound.ch4Volume); }},
    {144, "ch4Phase", [] { return uint32_t(gb.soundGen.ch4Phase); }},
    {148, "ch4EnvelopeRate", [] { return uint32_t(gb.sound.ch4EnvelopeRate); }},
    {152, "ch4Length", [] { return uint32_t(gb.sound.ch4Length); }},
    {156, "ch4EnvelopeCount", [] { return uint32_t(gb.sound.ch4EnvelopeCount); }},
    {160, "cycleCounter", [] { return uint32_t(gb.timer.cycleCounter); }},
    {164, "divBase", [] { return gb.timer.divBase; }},
    {168, "timerNext", [] { return uint32_t(gb.timer.timerNext); }},
    {172, "hdmaSource", [] { return uint32_t(gb.hdmaSource); }},
    {176, "hdmaDest", [] { return uint32_t(gb.hdmaDest); }},
    {180, "hdmaRemaining", [] { return uint32_t(gb.hdmaRemaining); }},
    {184, "vramBankOffset", [] { return uint32_t(gb.vramBankOffset); }},
    {188, "speedFactor", [] { return uint32_t(gb.speedFactor); }},
    {192, "stat", [] { return uint32_t(gb.lcd.stat); }},
    {196, "lcdc", [] { return uint32_t(gb.lcd.lcdc); }},
    {200, "padSelect", [] { return uint32_t(gb.padSelect); }},
    {204, "wramBank", [] { return uint32_t(gb.wramBank); }},
    {208, "ly", [] { return uint32_t(gb.lcd.ly); }},
    {212, "lyc", [] { return uint32_t(gb.lcd.lyc); }},
    {216, "wxMinus7", [] { return uint32_t(gb.lcd.wxMinus7); }},
    {220, "wy", [] { return uint32_t(gb.lcd.wy); }},
    {224, "scx", [] { return uint32_t(gb.lcd.scx); }},
    {228, "scy", [] { return uint32_t(gb.lcd.scy); }},
};

// GbCpuState's 26 bytes at 392.
const Field kCpuBytes[] = {
    {0, "f", [] { return uint32_t(gb.cpu.f); }},     {1, "a", [] { return uint32_t(gb.cpu.a); }},
    {4, "c", [] { return uint32_t(gb.cpu.c); }},     {5, "b", [] { return uint32_t(gb.cpu.b); }},
    {8, "e", [] { return uint32_t(gb.cpu.e); }},     {9, "d", [] { return uint32_t(gb.cpu.d); }},
    {12, "l", [] { return uint32_t(gb.cpu.l); }},    {13, "h", [] { return uint32_t(gb.cpu.h); }},
    {24, "ime", [] { return uint32_t(gb.cpu.ime); }}, {25, "halted", [] { return uint32_t(gb.cpu.halted); }},
};

// The image's five regions.
struct Region {
  size_t offset, bytes;
  const char* name;
  const uint8_t* (*memory)();
};
const Region kRegions[] = {
    {0x00000, 0x4000, "vramBanks", [] { return static_cast<const uint8_t*>(gb.vramBanks); }},
    {0x04000, 0x8000, "wramBanks", [] { return static_cast<const uint8_t*>(gb.wramBanks); }},
    {0x0C000, 0x20000, "cartRam", [] { return static_cast<const uint8_t*>(gb.cartRam); }},
    {0x2C000, 0x1000, "GbMemoryImage 0xC000", [] { return static_cast<const uint8_t*>(gb.memoryImage + 0xC000); }},
    {0x2D000, 0x1000, "GbMemoryImage 0xF000", [] { return static_cast<const uint8_t*>(gb.memoryImage + 0xF000); }},
};

// A golden slot file and the cartridge that wrote it. Every file here keeps
// loading: one of an older layout stays in this list beside the newer one.
struct GoldenState {
  const char* file;
  bool colour;
  const char* current;  // the golden file of today's layout with the same state
};
const GoldenState kStates[] = {
    {"gb_busy.sv0", false, "gb_busy.sv0"},
    {"gbc_busy.sv0", true, "gbc_busy.sv0"},
    // Written before state files ended with a check.
    {"gb_busy.v1.sv0", false, "gb_busy.sv0"},
    {"gbc_busy.v1.sv0", true, "gbc_busy.sv0"},
    // Written with the check, before the cartridge fields at 420.
    {"gb_busy.v2.sv0", false, "gb_busy.sv0"},
    {"gbc_busy.v2.sv0", true, "gbc_busy.sv0"},
    // Written before the extension block after the memory image.
    {"gb_busy.v3.sv0", false, "gb_busy.sv0"},
    {"gbc_busy.v3.sv0", true, "gbc_busy.sv0"},
};

// The cartridge fields in the header's bytes from 420 on, in files that have
// the marker word "CRT1" there (the clock's fields are checked with the
// clock's own golden files, tests/gameboy/clock_test.cpp).
const Field kCartFields[] = {
    {424, "mbc1Bank", [] { return uint32_t(gb.cart.mbc1Bank); }},
    {428, "mbc1High", [] { return uint32_t(gb.cart.mbc1High); }},
};
constexpr uint32_t kCartFieldsMarker = 'C' | 'R' << 8 | 'T' << 16 | '1' << 24;

using GbGoldenStateTest = GbMachineTest;

TEST_F(GbGoldenStateTest, SlotFilesLoadEveryFieldFromItsOffset) {
  for (const GoldenState& state : kStates) {
    SCOPED_TRACE(state.file);
    const std::vector<uint8_t> file = ReadGolden(state.file);
    ASSERT_GE(file.size(), 512u + 1472u);
    ASSERT_TRUE(Start(BusyCartridge(state.colour, true), state.colour ? "busy.gbc" : "busy.gb"));
    WriteBytes(SaveStatePath(gameName, 0), file);
    // Values of a run that the file must replace, or a file without them reset.
    gb.cart.bankingMode = 1;
    gb.squareMix.channels = 2;
    gb.squareMix.buffer[0].sum = 77;
    gb.frameNumber = 12345;
    LoadGameState(0);

    for (const Field& f : kHeaderWords) EXPECT_EQ(f.value(), Word(file, f.offset)) << f.name << " at " << f.offset;
    for (const Field& f : kCpuBytes) EXPECT_EQ(f.value(), file[392 + f.offset]) << "processor " << f.name;
    if (Word(file, 420) == kCartFieldsMarker) {
      for (const Field& f : kCartFields) EXPECT_EQ(f.value(), Word(file, f.offset)) << f.name << " at " << f.offset;
    } else {
      // An older file: MBC1's registers as the bank number shows them.
      EXPECT_EQ(gb.cart.mbc1Bank, Word(file, 40) & 0x1F);
      EXPECT_EQ(gb.cart.mbc1High, (Word(file, 40) >> 5) & 3);
    }
    EXPECT_EQ(gb.cpu.sp, file[392 + 16] | file[392 + 17] << 8) << "processor sp";
    EXPECT_EQ(gb.cpu.pc, file[392 + 20] | file[392 + 21] << 8) << "processor pc";
    EXPECT_TRUE(std::equal(file.begin() + 232, file.begin() + 264, gb.soundGen.waveSamples)) << "waveSamples";
    EXPECT_TRUE(std::equal(file.begin() + 264, file.begin() + 392, gb.paletteRgb15)) << "paletteRgb15";
    const std::vector<uint8_t> image = DecodedImage(file);
    for (const Region& region : kRegions) {
      EXPECT_TRUE(std::equal(image.begin() + region.offset, image.begin() + region.offset + region.bytes, region.memory()))
          << region.name;
    }

    // The extension block's fields, each from its offset in the block; a
    // file without the block leaves them as a fresh machine has them.
    size_t payload = 0, extension = 0;
    ASSERT_EQ(CheckStateFile(file.data(), file.size(), 512, 0x2E000, &payload, &extension), StateFault::None);
    if (extension < payload) {
      ASSERT_GE(payload - extension, 12u + GbStateExtensionBytes());
      const uint8_t* fields = file.data() + extension + 12;
      std::vector<uint8_t> now(GbStateExtensionBytes());
      PutStoredFields(GbStateExtensionFields(&gb), now.data());
      EXPECT_TRUE(std::equal(now.begin(), now.end(), fields)) << "extension fields";
    } else {
      EXPECT_EQ(gb.cart.bankingMode, 0);  // MBC1 starts in mode 0
      EXPECT_EQ(gb.squareMix.channels, 0);
      EXPECT_EQ(gb.squareMix.buffer[0].sum, 0u);
      EXPECT_EQ(gb.frameNumber, 0u);
    }

    // What the cartridge leaves there, from its program: ROM bank 1, the
    // LCD and window registers, the envelopes of NR12, NR22 and NR42, the
    // text and the frame count in cartridge RAM, the count in work RAM.
    EXPECT_EQ(Word(file, 40), 1u);
    EXPECT_EQ(Word(file, 196), 0xF3u);
    EXPECT_EQ(Word(file, 220), 0x58u);
    EXPECT_EQ(Word(file, 216), 0x57u - 7);
    EXPECT_EQ(Word(file, 188), 1u);
    EXPECT_EQ(Word(file, 120), 95u / 7);
    EXPECT_EQ(Word(file, 72), 95u / 3);
    EXPECT_EQ(Word(file, 148), 95u / 1);
    EXPECT_EQ(std::string(image.begin() + 0xC000, image.begin() + 0xC000 + 18), "Tavrix battery RAM");
    EXPECT_GT(image[0xC000 + 0x100], 90) << "frames counted in cartridge RAM";
    EXPECT_NE(image[0x2C000], 0) << "the main loop's count in work RAM";
    // The fields the file keeps apart hold different values here, so that
    // one read or written in the other's place shows.
    EXPECT_NE(Word(file, 72), Word(file, 76));
    EXPECT_NE(Word(file, 152), Word(file, 156));

    // Written again, the loaded state gives today's golden file; one of an
    // older layout gives it up to the extension block, which then holds the
    // fields as a fresh machine has them. One header word of the older files
    // comes from a run of the time: channel 4's length counter, which its
    // disabled counter no longer holds at 1 (it stays at 0 as run out).
    SaveGameState(0);
    const std::vector<uint8_t> saved = ReadBytes(SaveStatePath(gameName, 0)), current = ReadGolden(state.current);
    if (extension < payload) {
      EXPECT_TRUE(saved == current) << "the state saved after loading " << state.file << " is not " << state.current;
    } else {
      size_t savedPayload = 0, savedExtension = 0, currentPayload = 0, currentExtension = 0;
      ASSERT_EQ(CheckStateFile(saved.data(), saved.size(), 512, 0x2E000, &savedPayload, &savedExtension), StateFault::None);
      ASSERT_EQ(CheckStateFile(current.data(), current.size(), 512, 0x2E000, &currentPayload, &currentExtension),
                StateFault::None);
      ASSERT_EQ(savedExtension, currentExtension);
      EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 152, current.begin()) &&
                  std::equal(saved.begin() + 156, saved.begin() + savedExtension, current.begin() + 156))
          << "the state saved after loading " << state.file << " is not " << state.current << " before the extension";
    }
    End();
  }
}

}  // namespace
