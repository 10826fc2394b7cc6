/*
 * Plays one game from loading its image to saving its state and battery RAM. Each turn of the loop
 * emulates a frame, makes its samples, waits for the frame's time between two sound hand-offs, and
 * refreshes the pad ports. Once allocated, the machine's blocks are freed whether or not the image
 * loads.
 */
#include "sega/frame_loop.h"

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/rom_loader.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "sega/battery_ram.h"
#include "sega/machine.h"
#include "sega/ports.h"
#include "sega/psg.h"
#include "sega/save_state.h"
#include "sega/titles.h"

SegaFrameHook segaFrameHook = nullptr;
int sampleChannels = 1;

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

// The frame's samples, from the sound writes logged during it, in the
// channel count of the output as it is open now: a resumed game reopens it
// with the stereo setting of that moment.
void FrameSound() {
  if (!SoundBuffer || !settings.useSound) return;
  // The block length gives the channel count: the two-channel size means stereo, anything else
  // mono.
  sampleChannels = soundBlockLength == SoundBlockLength(kSampleRate, kFramesPerSecond, 2) ? 2 : 1;
  PsgRenderFrame(psgState, SoundBuffer + pendingBytes, soundBlockLength, ggStereo, sampleChannels, psgWriteLog);
  pendingBytes = soundBlockLength;
}

}  // namespace

void RunSegaGame(const std::string& romPath) {
  if (!SegaMachineAllocate()) return;
  BuildCrcTable();
  romSize = LoadSegaRom(romPath);
  if (romSize > 0 && RomImage) {
    romLoaded = true;
    gameRunning = true;
    SegaPrepareGame();
    ShowPicture();
    ResetSegaMachine();
    LoadBatteryRam();
    // Must follow the reset, which would wipe the loaded state. Slot 0 is also the one written on
    // quitting, so autoLoad resumes there.
    if (settings.autoLoad) LoadSegaState(0);
    sampleChannels = settings.stereo ? 2 : 1;
    SoundOpen(kSampleRate, kFramesPerSecond, sampleChannels);
    PadBits = 0;
    pauseButtonHeld = false;
    // Cleared just before the loop, so a request left from an earlier run does not end this one.
    quitRequested = false;
    frameCount = 0;
    PacingStart(kFramesPerSecond);
    while (!quitRequested) {
      SegaEmulateFrame();
      FrameSound();
      frameCount++;
      SoundHandOff(false);
      FrameWait();
      SoundHandOff(true);
      // Done after the wait, so the next frame sees the latest input.
      UpdatePadPorts();
      if (segaFrameHook) segaFrameHook();
    }
    // Both saves come before SegaMachineFree releases the machine's memory.
    SaveSegaState(0);
    SaveBatteryRam();
    SoundClose();
  }
  SegaMachineFree();
}
