#include "host/loops/sega_game.h"

#include <vector>

#include "host/app_state.h"
#include "host/capture.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/loops/save_names.h"
#include "host/rom_loader.h"
#include "host/save_files.h"
#include "host/sound_output.h"
#include "core/sega/battery_ram.h"
#include "core/sega/core.h"
#include "core/sega/machine.h"
#include "core/sega/ports.h"
#include "core/sega/save_state.h"
#include "core/sega/titles.h"

SegaFrameHook segaFrameHook = nullptr;
int sampleChannels = 1;

namespace {

// The frame, and its samples in the channel count of the output as it is
// open now: a resumed game reopens it with the stereo setting of that moment.
void RunFrame(uint32_t pad) {
  uint8_t* samples = nullptr;
  if (SoundBuffer && settings.useSound) {
    sampleChannels = soundBlockLength == SoundBlockLength(kSampleRate, kFramesPerSecond, 2) ? 2 : 1;
    samples = SoundBuffer + pendingBytes;
  }
  SegaCoreRunFrame(pad, samples, soundBlockLength, sampleChannels);
  if (samples) pendingBytes = soundBlockLength;
}

}  // namespace

void RunSegaGame(const std::string& romPath) {
  debugConsoleOut = CaptureDebugConsoleByte;
  BuildCrcTable();
  romSize = LoadSegaRom(romPath);
  if (romSize <= 0 || !RomImage) return;
  const uint32_t crc = ComputeRomCrc(RomImage, static_cast<size_t>(romSize));
  const std::string stem = SegaSaveStem(crc);
  std::vector<uint8_t> battery;
  ReadFileStart(BatteryRamPath(stem), kBatteryFileBytes, &battery);
  const char* title = LookUpTitle(crc);
  if (!SegaCoreStart(RomImage, romSize, title ? title : "", stem, battery.data(), battery.size())) return;
  SetGameName(SegaGameName(crc));
  ShowGameTitle(sega.title);
  romLoaded = true;
  gameRunning = true;
  if (settings.autoLoad) LoadSegaState(0);
  sampleChannels = settings.stereo ? 2 : 1;
  SoundOpen(kSampleRate, kFramesPerSecond, sampleChannels);
  PadBits = 0;
  quitRequested = false;
  frameCount = 0;
  PacingStart(kFramesPerSecond);
  // The buttons as they stood after the frame wait: a hook's change to
  // PadBits reaches the pads one frame later.
  uint32_t pad = 0;
  while (!quitRequested) {
    RunFrame(pad);
    frameCount++;
    SoundHandOff(false);
    FrameWait();
    SoundHandOff(true);
    pad = PadBits;
    if (segaFrameHook) segaFrameHook();
  }
  SaveSegaState(0);
  SaveBatteryRam();
  SoundClose();
  SegaCoreEnd();
}

std::string BatteryRamPath(const std::string& stem) { return saveFolder + stem + ".sav"; }
std::string BatteryRamPath() { return BatteryRamPath(sega.saveStem); }

void LoadBatteryRam() {
  std::vector<uint8_t> file;
  if (!ReadFileStart(BatteryRamPath(), kBatteryFileBytes, &file)) return;
  BatteryRamFromBytes(file.data(), file.size());
}

void SaveBatteryRam() {
  uint8_t file[kBatteryFileBytes];
  if (BatteryRamToBytes(file)) WriteSaveFile(BatteryRamPath(), file, sizeof file);
}

bool SaveSegaState(int slot) {
  std::vector<uint8_t> file;
  SegaCoreSaveState(&file);
  return WriteSaveFile(SaveStatePath(sega.saveStem, slot), file.data(), file.size());
}

bool LoadSegaState(int slot) {
  std::vector<uint8_t> file;
  size_t payload = 0;
  if (!ReadStateFile(SaveStatePath(sega.saveStem, slot), kStateHeaderBytes, kStateImageBytes, &file, &payload))
    return false;
  return SegaCoreLoadState(file.data(), file.size());
}
