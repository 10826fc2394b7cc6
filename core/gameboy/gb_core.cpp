#include "core/gameboy/gb_core.h"

#include <ctime>

#include "core/blocks.h"
#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_save_state.h"
#include "host/display_output.h"
#include "host/rom_loader.h"
#include "platform/display.h"

void (*gbSerialOut)(uint8_t byte) = nullptr;
int32_t gbOutputChannels = 1;
const size_t& gbBatteryBytes = gb.game.batteryBytes;
int64_t (*gbHostSeconds)() = [] { return static_cast<int64_t>(std::time(nullptr)); };

namespace {

constexpr int kLinesPerFrame = 155;

}  // namespace

bool GbCoreStart(uint8_t* image, int32_t imageBytes, const std::string& title, const std::string& saveStem,
                 const uint8_t* battery, size_t batteryBytes) {
  const bool loaded = GbMachineLoad(image, imageBytes > 0 ? static_cast<size_t>(imageBytes) : 0, gbHostSeconds());
  if (image == GbRomImage) {
    GbRomImage = nullptr;
    gbRomSize = 0;
  }
  FreeBlock(image);
  if (!loaded) return false;

  // The picture sits centred on the handheld's 176 x 220 display.
  pictureArea = PictureArea{8, 38, 160, 144};
  SetDisplaySize(kDisplayWidth, kDisplayHeight);
  ReadDisplayGeometry();
  AcquireFrameBuffer();

  gb.game.title = title;
  gb.game.saveStem = saveStem;
  gb.game.byteOut = gbSerialOut;
  GbCoreWriteBattery(battery, batteryBytes);
  return true;
}

void GbCoreReset() { GbReset(); }

void GbCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels) {
  GbUpdatePad(pad);
  gb.outputChannels = channels;
  gb.samples = GbSampleBlock{samples, samples ? sampleBytes : 0, 0};
  // Frame skip counts the frames the machine counts, from the one it begins.
  frameCount = static_cast<int32_t>(gb.frameNumber + 1);
  gb.picture = SkipThisFrame() ? nullptr : frameBufferBase + PictureLineOffset(0);
  gb.picturePitch = static_cast<int32_t>(PictureLineOffset(1) - PictureLineOffset(0));
  gb.frameLineCount = 0;
  for (int line = 0; line < kLinesPerFrame; line++) GbLineStep();
  // Without output the wave log is still replayed and emptied.
  GbWaveFrame(samples, samples ? sampleBytes / channels : 0);
  gb.samples = GbSampleBlock{};
  gb.picture = nullptr;
  frameCount = static_cast<int32_t>(gb.frameNumber);
}

void GbCoreSaveState(std::vector<uint8_t>* state) { GbBuildState(state); }

bool GbCoreLoadState(const uint8_t* state, size_t bytes) { return GbRestoreState(state, bytes) == StateFault::None; }

size_t GbCoreBatteryBytes() {
  return gb.game.batteryFile ? GbBatteryFileBytes(gb.game.batteryBytes, gb.cart.rtcPresent) : 0;
}

bool GbCoreReadBattery(uint8_t* battery) {
  if (!gb.game.batteryFile) return false;
  GbBatteryToBytes(gb.cartRam, gb.game.batteryBytes, gb.cart.rtcPresent, battery);
  return true;
}

uint8_t* GbCoreBatteryInPlace() { return gb.game.batteryFile && !gb.cart.rtcPresent ? gb.cartRam : nullptr; }

void GbCoreWriteBattery(const uint8_t* battery, size_t bytes) {
  if (gb.game.batteryFile) GbBatteryFromBytes(battery, bytes, gb.cartRam, gb.game.batteryBytes, gb.cart.rtcPresent, gbHostSeconds());
}

void GbCoreEnd() { GbMachineClear(); }
