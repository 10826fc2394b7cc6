// The Game Gear / Master System machine for the fuzz targets: built over an
// image in memory with display memory and a sound block of its own, and run
// frame by frame as the frame loop runs it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/loops/save_names.h"
#include "host/launch.h"
#include "host/rom_loader.h"
#include "core/blocks.h"
#include "core/sega/machine.h"
#include "core/sega/psg.h"
#include "core/sega/ports.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"

namespace sega_fuzz {

inline uint8_t display[256 * 2 * 240];
inline uint8_t sound[1484];

// Allocates the machine around a copy of the image and resets it.
inline bool StartMachine(bool gameGear, const uint8_t* image, size_t size) {
  settings = Settings{};
  settings.frameSkip = 0;
  SegaMachineFree();
  sega.gameGear = gameGear;
  BuildCrcTable();
  sega.RomImage = static_cast<uint8_t*>(AllocBlock(size ? size : 1));
  if (!sega.RomImage) {
    return false;
  }
  if (size) std::memcpy(sega.RomImage, image, size);
  sega.romSize = static_cast<int32_t>(size);
  SegaPrepareGame();
  rowPitch = gameGear ? 352 : 512;
  frameBufferBase = display;
  ResetSegaMachine();
  return true;
}

// Frames with their sound, stereo on odd frames, pads changing.
inline void RunFrames(int frames) {
  for (int frame = 0; frame < frames; frame++) {
    SegaEmulateFrame();
    const int channels = 1 + (frame & 1);
    PsgRenderFrame(&sega.psg, sound, channels == 2 ? 1484 : 744, sega.ggStereo, channels, &sega.psgWriteLog);
    frameCount++;
    UpdatePadPorts(static_cast<uint32_t>(frame * 37));
  }
}

inline void StopMachine() {
  SegaMachineFree();
  frameBufferBase = nullptr;
  frameCount = 0;
  PadBits = 0;
}

}  // namespace sega_fuzz
