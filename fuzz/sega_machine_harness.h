// The Game Gear / Master System machine for the fuzz targets: started over
// an image in memory through the machine's face, with a picture and a sound
// block of its own, and run frame by frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/machine_face.h"

namespace sega_fuzz {

inline uint8_t picture[256 * 2 * 192];
inline int16_t sound[1484];

inline const MachineFace& Face() { return FaceFor(Console::GameGear); }

// Starts the machine over a copy of the image.
inline bool StartMachine(bool gameGear, const uint8_t* image, size_t size) {
  GameImage game;
  game.console = gameGear ? Console::GameGear : Console::MasterSystem;
  game.bytes = image;
  game.size = size;
  return Face().load(game, nullptr);
}

// Frames with their sound, stereo on odd frames, pads changing, every third
// frame without a picture.
inline void RunFrames(int frames) {
  for (int frame = 0; frame < frames; frame++) {
    const int channels = 1 + (frame & 1);
    const PictureBuffer shown = frame % 3 == 2 ? PictureBuffer{} : PictureBuffer{picture, 2 * 256};
    Face().runFrame(static_cast<uint32_t>(frame * 37), shown, SoundSink{sound, channels == 2 ? 1484 : 744, channels});
  }
}

inline void StopMachine() { Face().end(); }

}  // namespace sega_fuzz
