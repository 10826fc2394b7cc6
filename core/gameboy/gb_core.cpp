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
