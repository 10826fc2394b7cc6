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
  if (sega.gameGear) {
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
  SegaMachineFree();
  sega.gameGear = isGameGear;
  sega.RomImage = image;
  sega.romSize = imageBytes;
  SegaPrepareGame();
  sega.title = title;
  sega.saveStem = saveStem;
  ShowPicture();
  ResetSegaMachine();
  sega.pauseButtonHeld = false;
  sega.frameNumber = 0;
  SegaCoreWriteBattery(battery, batteryBytes);
  return true;
}

void SegaCoreReset() { ResetSegaMachine(); }

void SegaCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels) {
  UpdatePadPorts(pad);
  SegaEmulateFrame();
  if (samples) PsgRenderFrame(&sega.psg, samples, sampleBytes, sega.ggStereo, channels, &sega.psgWriteLog);
}

void SegaCoreSaveState(std::vector<uint8_t>* state) { SegaStateToBytes(state); }

bool SegaCoreLoadState(const uint8_t* state, size_t bytes) {
  return SegaStateFromBytes(state, bytes) == StateFault::None;
}

size_t SegaCoreBatteryBytes() { return kBatteryFileBytes; }

bool SegaCoreReadBattery(uint8_t* battery) { return BatteryRamToBytes(battery); }

void SegaCoreWriteBattery(const uint8_t* battery, size_t bytes) { BatteryRamFromBytes(battery, bytes); }

void SegaCoreEnd() { SegaMachineFree(); }
