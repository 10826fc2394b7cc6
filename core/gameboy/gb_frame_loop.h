// The Game Boy and Game Boy Color machine's frame: 155 line steps, the
// machine reset and the joypad rows (the game run is host/loops/gb_game.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Power-on state; also the Reset Game command between frames. Battery-backed
// cartridge RAM is kept.
void GbReset();
// The cartridge's title as the window shows it: the printable ASCII of the
// header's title bytes (0x134-0x143) up to the first other byte, trailing
// blanks dropped; "" when there is none.
std::string GbHeaderTitle(const uint8_t* image, size_t imageBytes);
// Rebuilds joypad rows 0-2 from the console buttons held (PadBits order).
void GbUpdatePad(uint32_t pad);

// One line step and its sound step; a frame runs 155 of them.
void GbLineStep();
