#include "core/sega/core.h"

#include "host/display_output.h"
#include "host/rom_loader.h"
#include "platform/display.h"
#include "core/sega/battery_ram.h"
#include "core/sega/machine.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/save_state.h"

namespace {

// The Master System display: the whole 256 x 192 picture from row 0.
constexpr int kMasterSystemDisplayWidth = 256;
constexpr int kMasterSystemDisplayHeight = 192;

void ShowPicture() {
  if (isGameGear) {
    SetDisplaySize(kDisplayWidth, kDisplayHeight);
    pictureArea = PictureArea{8, 38, 160, 144};
  } else {
    SetDisplaySize(kMasterSystemDisplayWidth, kMasterSystemDisplayHeight);
    pictureArea = PictureArea{0, 0, kMasterSystemDisplayWidth, kMasterSystemDisplayHeight};
  }
  ReadDisplayGeometry();
  AcquireFrameBuffer();
  const DisplayProperties display = GetDisplayProperties();
  FillDisplayRect(0, 0, display.width, display.height, 0x0000);
}

}  // namespace

bool SegaCoreStart(uint8_t* image, int32_t imageBytes, const std::string& title, const std::string& saveStem,
                   const uint8_t* battery, size_t batteryBytes) {
  RomImage = image;
  romSize = imageBytes;
  if (!SegaMachineAllocate()) return false;  // every block given back, the image too
  SegaPrepareGame(title, saveStem);
  ShowPicture();
  ResetSegaMachine();
  pauseButtonHeld = false;
  SegaCoreWriteBattery(battery, batteryBytes);
  return true;
}

void SegaCoreReset() { ResetSegaMachine(); }

void SegaCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels) {
  UpdatePadPorts(pad);
  SegaEmulateFrame();
  if (samples) PsgRenderFrame(psgState, samples, sampleBytes, ggStereo, channels, psgWriteLog);
}

void SegaCoreSaveState(std::vector<uint8_t>* state) { SegaStateToBytes(state); }

bool SegaCoreLoadState(const uint8_t* state, size_t bytes) {
  return SegaStateFromBytes(state, bytes) == StateFault::None;
}

size_t SegaCoreBatteryBytes() { return kBatteryFileBytes; }

bool SegaCoreReadBattery(uint8_t* battery) { return BatteryRamToBytes(battery); }

void SegaCoreWriteBattery(const uint8_t* battery, size_t bytes) { BatteryRamFromBytes(battery, bytes); }

void SegaCoreEnd() { SegaMachineFree(); }

// ---- The face, over the functions above ------------------------------------

#include <cstring>

#include "core/blocks.h"
#include "core/machine_face.h"
#include "core/sega/cheats.h"
#include "host/app_state.h"
#include "core/sega/titles.h"
#include "host/loops/save_names.h"

namespace {

std::vector<uint8_t> skippedLines;  // where a frame that draws nothing draws

bool FaceLoad(const GameImage& game, std::string* error) {
  SegaForgetCheats();
  SegaCoreEnd();
  isGameGear = game.console == Console::GameGear;
  auto* image = static_cast<uint8_t*>(AllocBlock(game.size));
  if (!image) {
    if (error) *error = "not enough memory";
    return false;
  }
  std::memcpy(image, game.bytes, game.size);
  BuildCrcTable();
  const uint32_t crc = ComputeRomCrc(image, game.size);
  const char* title = LookUpTitle(crc);
  debugConsoleOut = game.byteOut;
  if (!SegaCoreStart(image, static_cast<int32_t>(game.size), title ? title : "", SegaSaveStem(crc), game.battery,
                     game.batteryBytes)) {
    if (error) *error = "not enough memory";
    return false;
  }
  return true;
}

void FaceRunFrame(uint32_t pad, const PictureBuffer& picture, const SoundSink& sound) {
  uint8_t* pixels = picture.pixels;
  rowPitch = picture.pitch;
  if (!pixels) {
    rowPitch = 512;
    skippedLines.resize(static_cast<size_t>(rowPitch) * 240);
    pixels = skippedLines.data() + 38 * rowPitch + 16;
  }
  frameBufferBase = isGameGear ? pixels - 38 * rowPitch - 16 : pixels;
  // The caller has chosen whether this frame is shown: the machine draws it.
  const uint32_t frameSkip = settings.frameSkip;
  const int32_t frames = frameCount;
  settings.frameSkip = 0;
  SegaCoreRunFrame(pad, sound.samples, sound.samples ? sound.bytes : 0, sound.channels);
  settings.frameSkip = frameSkip;
  frameCount = frames;
  SegaApplyCheatWrites();
}

bool FaceLoadState(const uint8_t* state, size_t bytes, std::string* error) {
  const StateFault fault = SegaStateFromBytes(state, bytes);
  if (error) *error = StateFaultText(fault);
  return fault == StateFault::None;
}
size_t FaceLargestState() { return LargestStateFile(kStateHeaderBytes, kStateImageBytes); }
void FaceWriteBattery(const uint8_t* battery, size_t bytes, int64_t) { SegaCoreWriteBattery(battery, bytes); }
const std::string& FaceTitle() { return segaGameTitle; }
const std::string& FaceSaveStem() { return segaSaveStem; }
PictureSize FacePictureSize() { return isGameGear ? PictureSize{160, 144} : PictureSize{256, 192}; }
uint32_t FaceFrameNumber() { return 0; }
void FaceSetOptions(const MachineOptions&) {}
void FaceEnd() {
  SegaForgetCheats();
  SegaCoreEnd();
}

}  // namespace

extern const MachineFace kSegaFace;
const MachineFace kSegaFace = {
    FaceLoad,       SegaCoreReset,        FaceSetOptions,     FaceRunFrame,    SegaCoreSaveState,
    FaceLoadState,  FaceLargestState,     SegaCoreBatteryBytes, SegaCoreReadBattery, FaceWriteBattery,
    FaceTitle,      FaceSaveStem,         FacePictureSize,    FaceFrameNumber, FaceEnd,
    SegaSetCheats,  SegaMemoryRegions,
};
