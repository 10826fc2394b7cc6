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
    {0, "controlLatch", [] { return sega.vdp.controlLatch; }},
    {4, "accessCode", [] { return uint32_t(sega.vdp.accessCode); }},
    {8, "firstByte", [] { return uint32_t(sega.vdp.firstByte); }},
    {12, "MapperRegs", [] { return sega.MapperRegs[0] | sega.MapperRegs[1] << 8 | sega.MapperRegs[2] << 16 | uint32_t(sega.MapperRegs[3]) << 24; }},
    {16, "hScroll", [] { return uint32_t(sega.vdp.hScroll); }},
    {20, "vScroll", [] { return uint32_t(sega.vdp.vScroll); }},
    {24, "address", [] { return sega.vdp.address; }},
    {28, "InterruptRequest", [] { return uint32_t(sega.InterruptRequest); }},
    {36, "ggPort5", [] { return uint32_t(sega.ggPort5); }},
    {40, "ioControl", [] { return uint32_t(sega.ioControl); }},
    {44, "displayEnable", [] { return sega.vdp.displayEnable; }},
    {48, "framePending", [] { return sega.vdp.framePending; }},
    {52, "frameIrqEnable", [] { return sega.vdp.frameIrqEnable; }},
    {56, "linePending", [] { return sega.vdp.linePending; }},
    {60, "spriteCollision", [] { return sega.vdp.spriteCollision; }},
    {64, "spriteShift", [] { return sega.vdp.spriteShift; }},
    {68, "lineIrqEnable", [] { return sega.vdp.lineIrqEnable; }},
    {72, "vScrollLock", [] { return sega.vdp.vScrollLock; }},
    {76, "spriteHeight", [] { return sega.vdp.spriteHeight; }},
    {80, "lineCounterReload", [] { return uint32_t(sega.vdp.lineCounterReload); }},
    {84, "backdropIndex", [] { return sega.vdp.backdropIndex; }},
    {88, "nameTableBase", [] { return sega.vdp.nameTableBase; }},
    {92, "spriteTableBase", [] { return sega.vdp.spriteTableBase; }},
    {96, "spritePatternBase", [] { return sega.vdp.spritePatternBase; }},
    {100, "Game Gear stereo", [] { return uint32_t(sega.ggStereo); }},
    {104, "spriteZoom", [] { return sega.vdp.spriteZoom; }},
};

// Z80State's 56 bytes at 172: the byte registers, then the 16-bit ones.
const Field kZ80Bytes[] = {
    {0, "F", [] { return uint32_t(sega.z80.F); }},        {1, "A", [] { return uint32_t(sega.z80.A); }},
    {4, "C", [] { return uint32_t(sega.z80.C); }},        {5, "B", [] { return uint32_t(sega.z80.B); }},
    {8, "E", [] { return uint32_t(sega.z80.E); }},        {9, "D", [] { return uint32_t(sega.z80.D); }},
    {12, "L", [] { return uint32_t(sega.z80.L); }},       {13, "H", [] { return uint32_t(sega.z80.H); }},
    {32, "I", [] { return uint32_t(sega.z80.I); }},       {33, "R", [] { return uint32_t(sega.z80.R); }},
    {34, "nmiFlag", [] { return uint32_t(sega.z80.nmiFlag); }}, {35, "im", [] { return uint32_t(sega.z80.im); }},
    {36, "iff1", [] { return uint32_t(sega.z80.iff1); }}, {37, "iff2", [] { return uint32_t(sega.z80.iff2); }},
    {38, "busByte", [] { return uint32_t(sega.z80.busByte); }}, {39, "halted", [] { return uint32_t(sega.z80.halted); }},
};
const Field kZ80Halves[] = {
    {16, "IX", [] { return uint32_t(sega.z80.IX); }},       {20, "IY", [] { return uint32_t(sega.z80.IY); }},
    {24, "SP", [] { return uint32_t(sega.z80.SP); }},       {28, "PC", [] { return uint32_t(sega.z80.PC); }},
    {40, "altAF", [] { return uint32_t(sega.z80.altAF); }}, {44, "altBC", [] { return uint32_t(sega.z80.altBC); }},
    {48, "altDE", [] { return uint32_t(sega.z80.altDE); }}, {52, "altHL", [] { return uint32_t(sega.z80.altHL); }},
};

// PsgState's 68 bytes at 228; the attenuations are kept as the layout's
// amplitude codes, the noise's halved.
constexpr uint8_t kAmplitudeCodes[16] = {63, 56, 51, 46, 41, 36, 30, 25, 20, 15, 10, 5, 3, 2, 1, 0};
const Field kPsgBytes[] = {
    {0, "latchedRegister", [] { return uint32_t(sega.psg.latchedRegister); }},
    {1, "tone 0 period low", [] { return uint32_t(sega.psg.periodLow[0]); }},
    {2, "tone 0 period high", [] { return uint32_t(sega.psg.periodHigh[0]); }},
    {3, "tone 1 period low", [] { return uint32_t(sega.psg.periodLow[1]); }},
    {4, "tone 1 period high", [] { return uint32_t(sega.psg.periodHigh[1]); }},
    {5, "tone 2 period low", [] { return uint32_t(sega.psg.periodLow[2]); }},
    {6, "tone 2 period high", [] { return uint32_t(sega.psg.periodHigh[2]); }},
    {7, "noiseControl", [] { return uint32_t(sega.psg.noiseControl); }},
    {9, "tone 0 amplitude", [] { return uint32_t(kAmplitudeCodes[sega.psg.attenuation[0]]); }},
    {10, "tone 1 amplitude", [] { return uint32_t(kAmplitudeCodes[sega.psg.attenuation[1]]); }},
    {11, "tone 2 amplitude", [] { return uint32_t(kAmplitudeCodes[sega.psg.attenuation[2]]); }},
    {12, "noise amplitude", [] { return uint32_t(kAmplitudeCodes[sega.psg.attenuation[3]] >> 1); }},
};
const Field kPsgWords[] = {
    {16, "tone 0 step", [] { return uint32_t(sega.psg.toneStep[0]); }},
    {20, "tone 1 step", [] { return uint32_t(sega.psg.toneStep[1]); }},
    {24, "tone 2 step", [] { return uint32_t(sega.psg.toneStep[2]); }},
    {28, "noise step", [] { return uint32_t(sega.psg.noiseStep); }},
    {32, "tone 0 phase", [] { return sega.psg.tonePhase[0]; }},
    {36, "tone 1 phase", [] { return sega.psg.tonePhase[1]; }},
    {40, "tone 2 phase", [] { return sega.psg.tonePhase[2]; }},
    {44, "noise phase", [] { return sega.psg.noisePhase; }},
    {48, "stepNumerator", [] { return uint32_t(sega.psg.stepNumerator); }},
    {52, "noiseShift", [] { return sega.psg.noiseShift; }},
    {56, "noiseOutput", [] { return sega.psg.noiseOutput; }},
    {60, "noiseFeedback", [] { return sega.psg.noiseFeedback; }},
    {64, "clock", [] { return sega.psg.clock; }},
};

// The 32-bit fields of the extension block, at offsets from its fields'
// start, and the sound generator's exact waits after them.
const Field kExtensionWords[] = {
    {0, "leftColumnBlank", [] { return sega.vdp.leftColumnBlank; }},
    {4, "hScrollLock", [] { return sega.vdp.hScrollLock; }},
    {8, "readBuffer", [] { return uint32_t(sega.vdp.readBuffer); }},
    {12, "lineCounter", [] { return uint32_t(sega.vdp.lineCounter); }},
    {16, "currentLine", [] { return uint32_t(sega.currentLine); }},
    {20, "cyclesLeft", [] { return uint32_t(sega.cyclesLeft); }},
    {24, "frameNumber", [] { return sega.frameNumber; }},
    {28, "padPortA", [] { return uint32_t(sega.padPortA); }},
    {32, "ggPort0", [] { return uint32_t(sega.ggPort0); }},
    {36, "ggPort2", [] { return uint32_t(sega.ggPort2); }},
    {40, "pauseButtonHeld", [] { return uint32_t(sega.pauseButtonHeld); }},
    {44, "cartRamEverMapped", [] { return uint32_t(sega.cartRamEverMapped); }},
    {48, "inbound writeIndex", [] { return sega.inboundLink.writeIndex; }},
    {52, "inbound readIndex", [] { return sega.inboundLink.readIndex; }},
    {56, "inbound parallelByte", [] { return uint32_t(sega.inboundLink.parallelByte); }},
    {60, "outbound writeIndex", [] { return sega.outboundLink.writeIndex; }},
    {64, "outbound readIndex", [] { return sega.outboundLink.readIndex; }},
    {68, "outbound parallelByte", [] { return uint32_t(sega.outboundLink.parallelByte); }},
    {4168, "tone 0 wait", [] { return sega.psg.toneWait[0]; }},
    {4172, "tone 1 wait", [] { return sega.psg.toneWait[1]; }},
    {4176, "tone 2 wait", [] { return sega.psg.toneWait[2]; }},
    {4180, "noise wait", [] { return sega.psg.noiseWait; }},
    {4184, "first side, tone 0", [] { return uint32_t(sega.psg.contribution[0][0]); }},
    {4212, "second side, noise", [] { return uint32_t(sega.psg.contribution[1][3]); }},
    {4216, "first side's sum", [] { return sega.psg.sides[0].sum; }},
    {4220, "first side's first change", [] { return sega.psg.sides[0].spread[0]; }},
    {4288, "second side's sum", [] { return sega.psg.sides[1].sum; }},
    {4356, "second side's last change", [] { return sega.psg.sides[1].spread[kStepTaps]; }},
};

// Where a slot file's extension block starts (its payload's end when it has none).
size_t ExtensionOffset(const std::vector<uint8_t>& file) {
  size_t payload = 0, extension = 0;
  EXPECT_EQ(CheckStateFile(file.data(), file.size(), kStateHeaderBytes, kStateImageBytes, &payload, &extension),
            StateFault::None);
  return extension;
}

// A golden slot file and the scene that wrote it. Every file here keeps
// loading: one of an older layout stays in this list beside the newer one.
struct GoldenState {
  const char* file;
  bool gameGear;
  // The golden file whose bytes before the extension block the state is
  // written back with (the file itself, but for one that lacks the check).
  const char* current;
};
const GoldenState kStates[] = {
    {"gg_scene.sv0", true, "gg_scene.sv0"},
    {"sms_scene.sv0", false, "sms_scene.sv0"},
    // Written with the first extension block, before the sprite overflow flag.
    {"gg_scene.v4.sv0", true, "gg_scene.v4.sv0"},
    {"sms_scene.v4.sv0", false, "sms_scene.v4.sv0"},
    // Written before the extension block: today's header and image.
    {"gg_scene.v3.sv0", true, "gg_scene.v3.sv0"},
    {"sms_scene.v3.sv0", false, "sms_scene.v3.sv0"},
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
    WriteBytes(SaveStatePath(sega.saveStem, 0), file);
    LoadGameState(0);

    for (const Field& f : kHeaderWords) EXPECT_EQ(f.value(), Word(file, f.offset)) << f.name << " at " << f.offset;
    for (int i = 0; i < 64; i++) EXPECT_EQ(sega.videoMemory[kColourRamOffset + i], file[108 + i]) << "colour RAM " << i;
    for (const Field& f : kZ80Bytes) EXPECT_EQ(f.value(), file[172 + f.offset]) << "Z80 " << f.name;
    for (const Field& f : kZ80Halves) EXPECT_EQ(f.value(), Half(file, 172 + f.offset)) << "Z80 " << f.name;
    for (const Field& f : kPsgBytes) EXPECT_EQ(f.value(), file[228 + f.offset]) << "PSG " << f.name;
    for (const Field& f : kPsgWords) EXPECT_EQ(f.value(), Word(file, 228 + f.offset)) << "PSG " << f.name;
    const std::vector<uint8_t> image = DecodedImage(file);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 16384, sega.videoMemory)) << "video RAM";
    EXPECT_TRUE(std::equal(image.begin() + 16384, image.end(), sega.SmsMemory + 0x4000)) << "SmsMemory 0x4000-0xDFFF";

    // What the scene leaves there, from its program: cartridge RAM bank 0
    // in slot 2, sprites shifted, 8 x 16 and zoomed, the display and frame
    // interrupt on, and the text in both cartridge RAM banks (bank 0 at
    // sega.SmsMemory 0x8000, bank 1 at 0x4000).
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

    // The extension block's fields, as many as the file's version has.
    const size_t extension = ExtensionOffset(file);
    const size_t payload = file.size() - kStateCheckBytes;
    size_t fileFieldBytes = 0;
    if (extension < payload) {
      const uint32_t version = Word(file, extension + 4);
      fileFieldBytes = Word(file, extension + 8);
      ASSERT_EQ(payload - extension, kExtensionHeaderBytes + fileFieldBytes);
      ASSERT_TRUE((version == 1 && fileFieldBytes == 4360) || (version == 2 && fileFieldBytes == 4364))
          << "extension version " << version << " of " << fileFieldBytes << " bytes";
      const size_t fields = extension + kExtensionHeaderBytes;
      for (const Field& f : kExtensionWords)
        EXPECT_EQ(f.value(), Word(file, fields + f.offset)) << f.name << " at " << f.offset << " of the block";
      EXPECT_TRUE(std::equal(sega.inboundLink.ring, sega.inboundLink.ring + kLinkRingBytes, file.begin() + fields + 72));
      EXPECT_TRUE(std::equal(sega.outboundLink.ring, sega.outboundLink.ring + kLinkRingBytes,
                             file.begin() + fields + 2120));
      if (version >= 2) {
        EXPECT_EQ(sega.vdp.spriteOverflow, Word(file, fields + 4360)) << "sprite overflow";
      }
      // What the scene leaves there: the display on in a frame's end, the
      // frame count of the run.
      EXPECT_EQ(Word(file, fields + 24), 60u) << "frame number";
      EXPECT_EQ(Word(file, fields + 16), 262u) << "line";
    }

    // Written again, the loaded state gives the bytes before the block of
    // `current`, then the file's own fields, then for the fields its block
    // lacks what a freshly reset machine writes there.
    SaveGameState(0);
    const std::vector<uint8_t> saved = ReadBytes(SaveStatePath(sega.saveStem, 0));
    const std::vector<uint8_t> golden = ReadGolden(state.current);
    const size_t at = ExtensionOffset(saved), goldenAt = ExtensionOffset(golden);
    ASSERT_EQ(at, goldenAt);
    ASSERT_EQ(saved.size(), at + kExtensionHeaderBytes + kStateExtensionFieldBytes + kStateCheckBytes);
    EXPECT_TRUE(std::equal(golden.begin(), golden.begin() + goldenAt, saved.begin()))
        << "the state saved after loading " << state.file << " does not begin as " << state.current;
    const size_t savedFields = at + kExtensionHeaderBytes;
    EXPECT_TRUE(std::equal(saved.begin() + savedFields, saved.begin() + savedFields + fileFieldBytes,
                           file.begin() + extension + kExtensionHeaderBytes))
        << "the block written after loading " << state.file << " does not hold its fields";
    ResetSegaMachine();
    SaveGameState(0);
    const std::vector<uint8_t> reset = ReadBytes(SaveStatePath(sega.saveStem, 0));
    const size_t resetFields = ExtensionOffset(reset) + kExtensionHeaderBytes;
    EXPECT_TRUE(std::equal(saved.begin() + savedFields + fileFieldBytes, saved.end() - kStateCheckBytes,
                           reset.begin() + resetFields + fileFieldBytes))
        << "the fields " << state.file << " lacks are not a reset's";
    // A file of today's layout is written back as it was.
    if (fileFieldBytes == kStateExtensionFieldBytes) {
      EXPECT_TRUE(saved == file) << state.file << " changed";
    }
    SegaMachineFree();
  }
}

}  // namespace
