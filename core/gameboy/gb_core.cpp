#include "core/gameboy/gb_core.h"

#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_lcd.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_sound.h"
#include "host/display_output.h"
#include "host/rom_loader.h"
#include "core/blocks.h"
#include "platform/display.h"

std::string gbGameTitle;
std::string gbSaveStem;
size_t gbBatteryBytes = 0;
bool gbBatteryFile = false;
GbSampleBlock gbSamples;

namespace {

constexpr int kLinesPerFrame = 155;

// Header bytes read by the machine.
constexpr int kCartTypeOffset = 0x147;
constexpr int kRamSizeOffset = 0x149;

}  // namespace

bool GbCoreStart(uint8_t* image, int32_t imageBytes, const std::string& title, const std::string& saveStem,
                 const uint8_t* battery, size_t batteryBytes) {
  gbBatteryBytes = 0;
  gbBatteryFile = false;
  GbRomImage = image;
  gbRomSize = imageBytes;
  if (!GbAllocBlocks()) {
    FreeBlock(GbRomImage);
    GbRomImage = nullptr;
    gbRomSize = 0;
    return false;
  }
  gbSoundGen = GbSoundGenerator{};  // nothing of the game before carries over
  BuildNoiseTables();
  GbSoundOutputStart();
  FillRgb15ToHost();
  if (!GbSetUpMemoryMap()) {
    GbFreeBlocks();
    return false;
  }

  // The picture sits centred on the handheld's 176 x 220 display.
  pictureArea = PictureArea{8, 38, 160, 144};
  SetDisplaySize(kDisplayWidth, kDisplayHeight);
  ReadDisplayGeometry();
  AcquireFrameBuffer();

  gbGameTitle = title;
  gbSaveStem = saveStem;
  GbReadCartHeader();
  const uint8_t cartType = GbMemoryImage[kCartTypeOffset];
  gbBatteryBytes = GbBatteryRamBytes(cartType, GbMemoryImage[kRamSizeOffset]);
  gbBatteryFile = gbBatteryBytes > 0 || (gbCart.rtcPresent && GbCartHasBattery(cartType));
  GbReset();
  GbCoreWriteBattery(battery, batteryBytes);
  padRows[3] = 0xFF;
  GbUpdatePad(0);  // no button reads as pressed before the first frame
  waveLogCount = 0;
  return true;
}

void GbCoreReset() { GbReset(); }

void GbCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels) {
  GbUpdatePad(pad);
  gbOutputChannels = channels;
  gbSamples = GbSampleBlock{samples, samples ? sampleBytes : 0, 0};
  frameLineCount = 0;
  for (int line = 0; line < kLinesPerFrame; line++) GbLineStep();
  // Without output the wave log is still replayed and emptied.
  GbWaveFrame(samples, samples ? sampleBytes / channels : 0);
  gbSamples = GbSampleBlock{};
}

void GbCoreSaveState(std::vector<uint8_t>* state) { GbBuildState(state); }

bool GbCoreLoadState(const uint8_t* state, size_t bytes) { return GbRestoreState(state, bytes) == StateFault::None; }

size_t GbCoreBatteryBytes() { return gbBatteryFile ? GbBatteryFileBytes(gbBatteryBytes, gbCart.rtcPresent) : 0; }

bool GbCoreReadBattery(uint8_t* battery) {
  if (!gbBatteryFile) return false;
  GbBatteryToBytes(cartRam, gbBatteryBytes, gbCart.rtcPresent, battery);
  return true;
}

uint8_t* GbCoreBatteryInPlace() { return gbBatteryFile && !gbCart.rtcPresent ? cartRam : nullptr; }

void GbCoreWriteBattery(const uint8_t* battery, size_t bytes) {
  if (gbBatteryFile) GbBatteryFromBytes(battery, bytes, cartRam, gbBatteryBytes, gbCart.rtcPresent);
}

void GbCoreEnd() {
  GbFreeBlocks();
  gbBatteryBytes = 0;
  gbBatteryFile = false;
}

// ---- The face, over the functions above ------------------------------------

#include <cstring>

#include "core/gameboy/gb_io.h"
#include "core/machine_face.h"
#include "host/app_state.h"
#include "host/loops/save_names.h"

namespace {

std::vector<uint8_t> skippedLines;  // where a frame that draws nothing draws

bool FaceLoad(const GameImage& game, std::string* error) {
  GbCoreEnd();
  auto* image = static_cast<uint8_t*>(AllocBlock(game.size));
  if (!image) {
    if (error) *error = "not enough memory";
    return false;
  }
  std::memcpy(image, game.bytes, game.size);
  gbSerialOut = game.byteOut;
  if (!GbCoreStart(image, static_cast<int32_t>(game.size), GbHeaderTitle(image, game.size),
                   GbSaveStem(image, game.size), game.battery, game.batteryBytes)) {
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
  frameBufferBase = pixels - 38 * rowPitch - 16;
  // The caller has chosen whether this frame is shown: the machine draws it.
  const uint32_t frameSkip = settings.frameSkip;
  const int32_t frames = frameCount;
  settings.frameSkip = 0;
  // The sound unit mixes in 8 bits, centred on 128: widened to the face's 16.
  static std::vector<uint8_t> mix;
  mix.resize(sound.samples ? static_cast<size_t>(sound.count) : 0);
  GbCoreRunFrame(pad, sound.samples ? mix.data() : nullptr, sound.samples ? sound.count : 0, sound.channels);
  for (size_t i = 0; i < mix.size(); i++) sound.samples[i] = static_cast<int16_t>((mix[i] - 128) * 256);
  settings.frameSkip = frameSkip;
  frameCount = frames;
}

bool FaceLoadState(const uint8_t* state, size_t bytes, std::string* error) {
  const StateFault fault = GbRestoreState(state, bytes);
  if (error) *error = StateFaultText(fault);
  return fault == StateFault::None;
}
size_t FaceLargestState() { return LargestStateFile(kGbStateHeaderBytes, kGbStateImageBytes); }
void FaceWriteBattery(const uint8_t* battery, size_t bytes, int64_t) { GbCoreWriteBattery(battery, bytes); }
const std::string& FaceTitle() { return gbGameTitle; }
const std::string& FaceSaveStem() { return gbSaveStem; }
PictureSize FacePictureSize() { return PictureSize{160, 144}; }
uint32_t FaceFrameNumber() { return 0; }
void FaceSetOptions(const MachineOptions&) {}

}  // namespace

extern const MachineFace kGbFace;
const MachineFace kGbFace = {
    FaceLoad,      GbCoreReset,       FaceSetOptions,    FaceRunFrame,      GbCoreSaveState,
    FaceLoadState, FaceLargestState,  GbCoreBatteryBytes, GbCoreReadBattery, FaceWriteBattery,
    FaceTitle,     FaceSaveStem,      FacePictureSize,   FaceFrameNumber,   GbCoreEnd,
};
