// The Game Boy and Game Boy Color machine's frame: 155 line steps, the
// machine reset and the joypad rows (the face over them is gb_face.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Power-on state; also the Reset Game command between frames. Battery-backed
// cartridge RAM is kept.
void GbReset();
// Rebuilds joypad rows 0-2 from the console buttons held (PadBits order).
void GbUpdatePad(uint32_t pad);

// One line step and its sound step; a frame runs 155 of them.
void GbLineStep();
