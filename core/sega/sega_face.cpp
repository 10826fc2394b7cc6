// The Game Gear / Master System machine behind the machine face: a game
// started from the bytes of its image, one frame at a time into the caller's
// picture and sound, its state and battery RAM handed over as bytes.
#include <cstring>

#include "core/blocks.h"
#include "core/machine_face.h"
#include "core/sega/battery_ram.h"
#include "core/sega/link_port.h"
#include "core/sega/cheats.h"
#include "core/sega/machine.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/save_state.h"
#include "core/sega/sega_debug.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"

namespace {

// The samples of a frame whose sound nobody takes: the chips run on as if
// the desktop's mono output were open.
constexpr int32_t kUnheardFrameSamples = 744;
int16_t unheardSamples[kUnheardFrameSamples];

// The player's choices; no part of the state.
MachineOptions options;

void SetOptions(const MachineOptions& chosen) {
  options = chosen;
  VdpDrawEverySprite(chosen.noSpriteLimit);
}

bool Load(const GameImage& game, std::string* error) {
  SegaLinkAttach(nullptr);
  SegaForgetCheats();
  SegaMachineFree();
  // An empty image still gets a block: the map shows it as one bank of 0xFF.
  auto* image = static_cast<uint8_t*>(AllocBlock(game.size ? game.size : 1));
  if (!image) {
    if (error) *error = "not enough memory";
    return false;
  }
  if (game.size) std::memcpy(image, game.bytes, game.size);
  sega.gameGear = game.console == Console::GameGear;
  sega.RomImage = image;
  sega.romSize = static_cast<int32_t>(game.size);
  BuildCrcTable();
  SegaPrepareGame();
  ResetSegaMachine();
  BatteryRamFromBytes(game.battery, game.battery ? game.batteryBytes : 0);
  debugConsoleOut = game.byteOut;
  SetOptions(game.options);
  return true;
}

void Reset() { ResetSegaMachine(); }

void RunFrame(uint32_t pad, const PictureBuffer& picture, const SoundSink& sound) {
  VdpSetPicture(picture.pixels, picture.pitch);
  UpdatePadPorts(pad);
  SegaEmulateFrame();
  // A muted channel is left out of both sides, as the stereo register
  // leaves a channel out of one.
  const uint32_t muted = options.mutedChannels & 0x0F;
  const uint8_t sides = static_cast<uint8_t>(sega.ggStereo & ~(muted | (muted << 4)));
  if (sound.samples) {
    PsgRenderFrame(&sega.psg, sound.samples, sound.count, sides, sound.channels, &sega.psgWriteLog);
  } else {
    PsgRenderFrame(&sega.psg, unheardSamples, kUnheardFrameSamples, sides, 1, &sega.psgWriteLog);
  }
  VdpSetPicture(nullptr, 0);
  SegaApplyCheatWrites();
  SegaRefreshVdpCopy();
}

void SaveState(std::vector<uint8_t>* state) { SegaStateToBytes(state); }

bool LoadState(const uint8_t* state, size_t bytes, std::string* error) {
  const StateFault fault = SegaStateFromBytes(state, bytes);
  if (error) *error = StateFaultText(fault);
  return fault == StateFault::None;
}

size_t LargestState() { return LargestStateFile(kStateHeaderBytes, kStateImageBytes); }
size_t BatteryBytes() { return kBatteryFileBytes; }
bool ReadBattery(uint8_t* battery) { return BatteryRamToBytes(battery); }
void WriteBattery(const uint8_t* battery, size_t bytes, int64_t) { BatteryRamFromBytes(battery, bytes); }
const std::string& Title() { return sega.title; }
const std::string& SaveStem() { return sega.saveStem; }
PictureSize Size() { return PictureSize{sega.viewWidth, sega.viewHeight}; }
uint32_t FrameNumber() { return sega.frameNumber; }

void End() {
  SegaLinkAttach(nullptr);
  SegaForgetCheats();
  SegaMachineFree();
  debugConsoleOut = nullptr;
  SetOptions(MachineOptions{});
}

}  // namespace

extern const MachineFace kSegaFace;
const MachineFace kSegaFace = {
    Load,         Reset,       SetOptions,  RunFrame,  SaveState, LoadState, LargestState, BatteryBytes,
    ReadBattery,  WriteBattery, Title,      SaveStem,  Size,      FrameNumber, End,
    SegaSetCheats, SegaMemoryRegions,
    SegaSetDebugHook, SegaSetWatches, SegaRegisterCount, SegaRegisterName, SegaReadRegister, SegaWriteRegister,
    SegaPeek,         SegaPoke,       SegaBankAt,        Z80Disassemble,   SegaTraceLine,    [](int) {},
    SegaSetPortWatches,
    SegaLinkAttach,
    SegaRomBank,      SegaWriteRegion,
    SegaSetVideoWatches,
};
