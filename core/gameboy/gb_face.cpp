// The Game Boy and Game Boy Color behind the machine face: a game started
// from its bytes, run one frame at a time into the caller's picture and
// sound, its state and battery RAM handed over as bytes.
#include <cstring>
#include <vector>

#include "core/gameboy/gb_cheats.h"
#include "core/gameboy/gb_debug.h"
#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_link.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_names.h"
#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_save_state.h"
#include "core/machine_face.h"

namespace {

// A frame's samples at 44100 Hz, 60 frames a second.
constexpr int32_t kFrameSamples = 735;

// Where a frame run without a sound sink plays, so that the channels run on
// exactly as with one.
std::vector<int16_t> unheardSamples;

void End() {
  GbLinkAttach(nullptr);
  GbForgetCheats();
  GbMachineClear();
}

void WriteBattery(const uint8_t* battery, size_t bytes, int64_t hostSeconds) {
  if (gb.game.batteryFile)
    GbBatteryFromBytes(battery, bytes, gb.cartRam, gb.game.batteryBytes, gb.cart.rtcPresent, hostSeconds);
}

bool Load(const GameImage& game, std::string* error) {
  End();
  if (!GbMachineLoad(game.bytes, game.bytes ? game.size : 0, game.hostSeconds, game.model)) {
    if (error) *error = "the image is too large for a Game Boy cartridge";
    return false;
  }
  gb.game.title = GbHeaderTitle(game.bytes, game.size);
  gb.game.saveStem = GbSaveStem(game.bytes, game.size);
  gb.game.byteOut = game.byteOut;
  GbMachineSetOptions(game.options);
  if (game.battery) WriteBattery(game.battery, game.batteryBytes, game.hostSeconds);
  return true;
}

void RunFrame(uint32_t pad, const PictureBuffer& picture, const SoundSink& sound) {
  GbUpdatePad(pad);
  int16_t* samples = sound.samples;
  int32_t count = sound.count;
  if (samples) {
    gb.outputChannels = sound.channels == 2 ? 2 : 1;
  } else {
    // The layout of the last frame heard, the usual length.
    count = kFrameSamples * gb.outputChannels;
    unheardSamples.resize(static_cast<size_t>(count));
    samples = unheardSamples.data();
  }
  gb.samples = GbSampleBlock{samples, count, 0};
  gb.picture = picture.pixels;
  gb.picturePitch = picture.pitch;
  gb.frameLineCount = 0;
  gb.pictureBlanked = 0;
  for (int line = 0; line < kGbLinesPerFrame; line++) {
    GbLineStep();
    if (GbLinkAttached()) GbLinkSliceEnd();
  }
  GbWaveFrame(samples, count / gb.outputChannels);
  gb.samples = GbSampleBlock{};
  gb.picture = nullptr;
  GbApplyCheatWrites();
}

void SaveState(std::vector<uint8_t>* state) { GbBuildState(state); }

bool LoadState(const uint8_t* state, size_t bytes, std::string* error) {
  const StateFault fault = GbRestoreState(state, bytes);
  if (error) *error = StateFaultText(fault);
  return fault == StateFault::None;
}

size_t LargestState() { return LargestStateFile(kGbStateHeaderBytes, kGbStateImageBytes); }

size_t BatteryBytes() { return gb.game.batteryFile ? GbBatteryFileBytes(gb.game.batteryBytes, gb.cart.rtcPresent) : 0; }

bool ReadBattery(uint8_t* battery) {
  if (!gb.game.batteryFile) return false;
  GbBatteryToBytes(gb.cartRam, gb.game.batteryBytes, gb.cart.rtcPresent, battery);
  return true;
}

const std::string& Title() { return gb.game.title; }
const std::string& SaveStem() { return gb.game.saveStem; }
PictureSize Size() { return PictureSize{160, 144}; }
uint32_t FrameNumber() { return gb.frameNumber; }

}  // namespace

extern const MachineFace kGbFace;
const MachineFace kGbFace = {
    Load,         GbReset,      GbMachineSetOptions, RunFrame, SaveState, LoadState, LargestState, BatteryBytes,
    ReadBattery,  WriteBattery, Title,               SaveStem, Size,      FrameNumber, End,
    GbSetCheats,  GbMemoryRegions,
    GbSetDebugHook, GbSetWatches, GbRegisterCount, GbRegisterName, GbReadRegister, GbWriteRegister,
    GbPeek,         GbPoke,       GbBankAt,        GbDisassemble,  GbTraceLine,    GbSetFixedLy,
    [](const uint8_t*) {},
    GbLinkAttach,
    GbRomBank,      GbWriteRegion,
    [](const uint8_t*) {},
};
