// Golden files of the Game Gear and Master System: the slot file, the sound
// and the battery RAM a headless run of the golden scene writes, compared
// byte for byte with committed files; and the committed slot files loaded
// back, checked field by field at the offsets of the file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/save_state.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"
#include "tests/sega/sega_fixture.h"
#include "tests/sega/sega_programs.h"
#include "tests/support/golden_files.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct GoldenRun {
  const char* name;  // stem of the golden files
  bool gameGear;
  bool stereo;
  int frames;
};
const GoldenRun kRuns[] = {
    {"gg_scene", true, true, 60},
    {"sms_scene", false, false, 60},
};

std::string RomName(const GoldenRun& run) { return std::string(run.name) + (run.gameGear ? ".gg" : ".sms"); }

std::string Arguments(const GoldenRun& run, const std::string& wav, const std::string& rom) {
  return GoldenRunArguments(run.frames, run.stereo, wav, rom);
}

std::string Note(const GoldenRun& run, const std::string& what) {
  const std::string fixture = std::string("the golden scene, sega_programs::SceneImage(") +
                              (run.gameGear ? "true" : "false") + ", false, true) of tests/sega/sega_programs.h";
  return GoldenRunNote(what, fixture, run.name, RomName(run), run.frames, run.stereo,
                       "GoldenRunTest in tests/sega/golden_test.cpp");
}

class GoldenRunTest : public ProgramTest {
 protected:
  GoldenRunTest() : ProgramTest("sega_golden") {}
};

TEST_F(GoldenRunTest, SceneRunsWriteTheirGoldenStateSoundAndBatteryFiles) {
  for (const GoldenRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const std::string rom = folder + RomName(run), wav = folder + run.name + ".wav";
    WriteBytes(rom, sega_programs::SceneImage(run.gameGear, false, true));
    ASSERT_EQ(RunProgram(Arguments(run, Quote(wav), Quote(rom))), 0) << ErrorText();
    const std::string saves = folder + "data/tavrix/SAVED_GAMES/";
    ExpectGoldenFile(std::string(run.name) + ".sv0", SavedFile(saves, ".sv0"), Note(run, "Slot file"));
    ExpectGoldenFile(std::string(run.name) + ".sav", SavedFile(saves, ".sav"), Note(run, "Battery RAM file"));
    ExpectGoldenWav(std::string(run.name) + ".wav", ReadBytes(wav), run.stereo ? 2 : 1, Note(run, "Sound"));
    fs::remove_all(folder + "data");
  }
}

// The file's fields at the offsets the layout gives them.
uint32_t Word(const std::vector<uint8_t>& file, size_t offset) {
  return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | static_cast<uint32_t>(file[offset + 3]) << 24;
}
uint16_t Half(const std::vector<uint8_t>& file, size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

// The memory image after the 320-byte header: a 0x00 byte and a count k
// stand for k + 1 zero bytes.
std::vector<uint8_t> DecodedImage(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> image;
  for (size_t i = 320; i < file.size() && image.size() < 57344; i++) {
    if (file[i] != 0) {
      image.push_back(file[i]);
    } else if (i + 1 < file.size()) {
      image.insert(image.end(), file[++i] + 1u, 0);
    }
  }
  image.resize(57344);
  return image;
}

struct Field {
  size_t offset;
  const char* name;
  uint32_t (*value)();
};

// The 32-bit fields of the header, as the file layout lists them.
const Field kHeaderWords[] = {
    {0, "controlLatch", [] { return vdp.controlLatch; }},
    {4, "accessCode", [] { return uint32_t(vdp.accessCode); }},
    {8, "firstByte", [] { return uint32_t(vdp.firstByte); }},
    {12, "MapperRegs", [] { return MapperRegs[0] | MapperRegs[1] << 8 | MapperRegs[2] << 16 | uint32_t(MapperRegs[3]) << 24; }},
    {16, "hScroll", [] { return uint32_t(vdp.hScroll); }},
    {20, "vScroll", [] { return uint32_t(vdp.vScroll); }},
    {24, "address", [] { return vdp.address; }},
    {28, "InterruptRequest", [] { return uint32_t(InterruptRequest); }},
    {36, "ggPort5", [] { return uint32_t(ggPort5); }},
    {40, "ioControl", [] { return uint32_t(ioControl); }},
    {44, "displayEnable", [] { return vdp.displayEnable; }},
    {48, "framePending", [] { return vdp.framePending; }},
    {52, "frameIrqEnable", [] { return vdp.frameIrqEnable; }},
    {56, "linePending", [] { return vdp.linePending; }},
    {60, "spriteCollision", [] { return vdp.spriteCollision; }},
    {64, "spriteShift", [] { return vdp.spriteShift; }},
    {68, "lineIrqEnable", [] { return vdp.lineIrqEnable; }},
    {72, "vScrollLock", [] { return vdp.vScrollLock; }},
    {76, "spriteHeight", [] { return vdp.spriteHeight; }},
    {80, "lineCounterReload", [] { return uint32_t(vdp.lineCounterReload); }},
    {84, "backdropIndex", [] { return vdp.backdropIndex; }},
    {88, "nameTableBase", [] { return vdp.nameTableBase; }},
    {92, "spriteTableBase", [] { return vdp.spriteTableBase; }},
    {96, "spritePatternBase", [] { return vdp.spritePatternBase; }},
    {100, "Game Gear stereo", [] { return uint32_t(ggStereo); }},
    {104, "spriteZoom", [] { return vdp.spriteZoom; }},
};

// Z80State's 56 bytes at 172: the byte registers, then the 16-bit ones.
const Field kZ80Bytes[] = {
    {0, "F", [] { return uint32_t(z80.F); }},        {1, "A", [] { return uint32_t(z80.A); }},
    {4, "C", [] { return uint32_t(z80.C); }},        {5, "B", [] { return uint32_t(z80.B); }},
    {8, "E", [] { return uint32_t(z80.E); }},        {9, "D", [] { return uint32_t(z80.D); }},
    {12, "L", [] { return uint32_t(z80.L); }},       {13, "H", [] { return uint32_t(z80.H); }},
    {32, "I", [] { return uint32_t(z80.I); }},       {33, "R", [] { return uint32_t(z80.R); }},
    {34, "nmiFlag", [] { return uint32_t(z80.nmiFlag); }}, {35, "im", [] { return uint32_t(z80.im); }},
    {36, "iff1", [] { return uint32_t(z80.iff1); }}, {37, "iff2", [] { return uint32_t(z80.iff2); }},
    {38, "busByte", [] { return uint32_t(z80.busByte); }}, {39, "halted", [] { return uint32_t(z80.halted); }},
};
const Field kZ80Halves[] = {
    {16, "IX", [] { return uint32_t(z80.IX); }},       {20, "IY", [] { return uint32_t(z80.IY); }},
    {24, "SP", [] { return uint32_t(z80.SP); }},       {28, "PC", [] { return uint32_t(z80.PC); }},
    {40, "altAF", [] { return uint32_t(z80.altAF); }}, {44, "altBC", [] { return uint32_t(z80.altBC); }},
    {48, "altDE", [] { return uint32_t(z80.altDE); }}, {52, "altHL", [] { return uint32_t(z80.altHL); }},
};

// PsgState's 68 bytes at 228; the attenuations are kept as the layout's
// amplitude codes, the noise's halved.
constexpr uint8_t kAmplitudeCodes[16] = {63, 56, 51, 46, 41, 36, 30, 25, 20, 15, 10, 5, 3, 2, 1, 0};
const Field kPsgBytes[] = {
    {0, "latchedRegister", [] { return uint32_t(psgState->latchedRegister); }},
    {1, "tone 0 period low", [] { return uint32_t(psgState->periodLow[0]); }},
    {2, "tone 0 period high", [] { return uint32_t(psgState->periodHigh[0]); }},
    {3, "tone 1 period low", [] { return uint32_t(psgState->periodLow[1]); }},
    {4, "tone 1 period high", [] { return uint32_t(psgState->periodHigh[1]); }},
    {5, "tone 2 period low", [] { return uint32_t(psgState->periodLow[2]); }},
    {6, "tone 2 period high", [] { return uint32_t(psgState->periodHigh[2]); }},
    {7, "noiseControl", [] { return uint32_t(psgState->noiseControl); }},
    {9, "tone 0 amplitude", [] { return uint32_t(kAmplitudeCodes[psgState->attenuation[0]]); }},
    {10, "tone 1 amplitude", [] { return uint32_t(kAmplitudeCodes[psgState->attenuation[1]]); }},
    {11, "tone 2 amplitude", [] { return uint32_t(kAmplitudeCodes[psgState->attenuation[2]]); }},
    {12, "noise amplitude", [] { return uint32_t(kAmplitudeCodes[psgState->attenuation[3]] >> 1); }},
};
const Field kPsgWords[] = {
    {16, "tone 0 step", [] { return uint32_t(psgState->toneStep[0]); }},
    {20, "tone 1 step", [] { return uint32_t(psgState->toneStep[1]); }},
    {24, "tone 2 step", [] { return uint32_t(psgState->toneStep[2]); }},
    {28, "noise step", [] { return uint32_t(psgState->noiseStep); }},
    {32, "tone 0 phase", [] { return psgState->tonePhase[0]; }},
    {36, "tone 1 phase", [] { return psgState->tonePhase[1]; }},
    {40, "tone 2 phase", [] { return psgState->tonePhase[2]; }},
    {44, "noise phase", [] { return psgState->noisePhase; }},
    {48, "stepNumerator", [] { return uint32_t(psgState->stepNumerator); }},
    {52, "noiseShift", [] { return psgState->noiseShift; }},
    {56, "noiseOutput", [] { return psgState->noiseOutput; }},
    {60, "noiseFeedback", [] { return psgState->noiseFeedback; }},
    {64, "clock", [] { return psgState->clock; }},
};

// A golden slot file and the scene that wrote it. Every file here keeps
// loading: one of an older layout stays in this list beside the newer one.
struct GoldenState {
  const char* file;
  bool gameGear;
  const char* current;  // the golden file of today's layout with the same state
};
const GoldenState kStates[] = {
    {"gg_scene.sv0", true, "gg_scene.sv0"},
    {"sms_scene.sv0", false, "sms_scene.sv0"},
    // Written before the sound generator ran on the chip's clock: the same
    // layout, another run's sound generator state.
    {"gg_scene.v2.sv0", true, "gg_scene.v2.sv0"},
    {"sms_scene.v2.sv0", false, "sms_scene.v2.sv0"},
    // Written before state files ended with a check; the same state as v2.
    {"gg_scene.v1.sv0", true, "gg_scene.v2.sv0"},
    {"sms_scene.v1.sv0", false, "sms_scene.v2.sv0"},
};

class GoldenStateTest : public SegaMachineTest {
 protected:
  void SetUp() override {
    SegaMachineTest::SetUp();
    folder = testing::TempDir() + "sega_golden_state_" + std::to_string(getpid()) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    savedFolder = saveFolder;
    saveFolder = folder;
  }
  void TearDown() override {
    saveFolder = savedFolder;
    fs::remove_all(folder);
    SegaMachineTest::TearDown();
  }
  std::string folder, savedFolder;
};

TEST_F(GoldenStateTest, SlotFilesLoadEveryFieldFromItsOffset) {
  for (const GoldenState& state : kStates) {
    SCOPED_TRACE(state.file);
    const std::vector<uint8_t> file = ReadGolden(state.file);
    ASSERT_GE(file.size(), 320u + 448u);
    StartMachine(state.gameGear, sega_programs::SceneImage(state.gameGear, false, true));
    WriteBytes(SaveStatePath(segaSaveStem, 0), file);
    LoadGameState(0);

    for (const Field& f : kHeaderWords) EXPECT_EQ(f.value(), Word(file, f.offset)) << f.name << " at " << f.offset;
    for (int i = 0; i < 64; i++) EXPECT_EQ(videoMemory[kColourRamOffset + i], file[108 + i]) << "colour RAM " << i;
    for (const Field& f : kZ80Bytes) EXPECT_EQ(f.value(), file[172 + f.offset]) << "Z80 " << f.name;
    for (const Field& f : kZ80Halves) EXPECT_EQ(f.value(), Half(file, 172 + f.offset)) << "Z80 " << f.name;
    for (const Field& f : kPsgBytes) EXPECT_EQ(f.value(), file[228 + f.offset]) << "PSG " << f.name;
    for (const Field& f : kPsgWords) EXPECT_EQ(f.value(), Word(file, 228 + f.offset)) << "PSG " << f.name;
    const std::vector<uint8_t> image = DecodedImage(file);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 16384, videoMemory)) << "video RAM";
    EXPECT_TRUE(std::equal(image.begin() + 16384, image.end(), SmsMemory + 0x4000)) << "SmsMemory 0x4000-0xDFFF";

    // What the scene leaves there, from its program: cartridge RAM bank 0
    // in slot 2, sprites shifted, 8 x 16 and zoomed, the display and frame
    // interrupt on, and the text in both cartridge RAM banks (bank 0 at
    // SmsMemory 0x8000, bank 1 at 0x4000).
    EXPECT_EQ(Word(file, 12), 0x02010008u);
    EXPECT_EQ(Word(file, 64), 0x08u);
    EXPECT_EQ(Word(file, 76), 16u);
    EXPECT_EQ(Word(file, 104), 0x01u);
    EXPECT_EQ(Word(file, 44), 0x40u);
    EXPECT_EQ(Word(file, 52), 0x20u);
    EXPECT_EQ(Word(file, 100), state.gameGear ? 0xE3u : 0xFFu);
    EXPECT_EQ(file[228 + 7], 0xE4) << "white noise";
    EXPECT_EQ(std::string(image.begin() + 16384 + 0x4010, image.begin() + 16384 + 0x401D), "Tavrix bank 0");
    EXPECT_EQ(std::string(image.begin() + 16384 + 0x0010, image.begin() + 16384 + 0x001D), "Tavrix bank 1");
    // The fields the file keeps apart hold different values here, so that
    // one read or written in the other's place shows.
    EXPECT_NE(Word(file, 60), Word(file, 64));

    // Written again, the loaded state gives today's golden file.
    SaveGameState(0);
    EXPECT_TRUE(ReadBytes(SaveStatePath(segaSaveStem, 0)) == ReadGolden(state.current))
        << "the state saved after loading " << state.file << " is not " << state.current;
    SegaMachineFree();
  }
}

}  // namespace
