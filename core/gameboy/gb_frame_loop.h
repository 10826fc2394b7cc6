// The Game Boy and Game Boy Color machine's frame: 155 line steps, the
// machine reset and the joypad rows (the face over them is gb_face.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Line steps in a frame: LY 0 to 154, the visible lines first.
constexpr int kGbLinesPerFrame = 155;

// Power-on state; also the Reset Game command between frames. Battery-backed
// cartridge RAM is kept.
void GbReset();
// Rebuilds joypad rows 0-2 from the console buttons held (PadBits order).
void GbUpdatePad(uint32_t pad);

// The LCD as it stands switched off: LY 0, mode 0, the STAT line down.
void GbLcdOff();
// One line step and its sound step; a frame runs 155 of them.
void GbLineStep();
