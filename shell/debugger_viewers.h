// The debugger window's viewers of the video and I/O state, read through
// the machine face: tiles, the background and window maps with the scroll
// and the visible area drawn, the sprites (and which the line limit drops),
// the palettes and the I/O registers by name with their bits.
#pragma once

#include <cstdint>

#include "core/machine_face.h"

// The viewer shown; T in the window goes round them.
enum class Viewer : uint8_t { Tiles, Maps, Sprites, Palettes, Registers, Count };

void DrawViewer(const MachineFace& face, Viewer viewer);
// A key for the viewer (the map shown, the Sega tiles' palette); false when
// it does not take it.
bool ViewerKey(Viewer viewer, uint32_t key);
const char* ViewerName(Viewer viewer);

// The sprites of the Game Boy's sprite table (40 of 4 bytes: Y + 16, X + 8,
// tile, attributes) that the ten-a-line limit drops on at least one line
// of the picture, with 8x16 sprites when `tall`; bit n for sprite n.
uint64_t GbSpritesDropped(const uint8_t* table, bool tall);
