// The Game Boy and Game Boy Color machine as a whole: a game run from the ROM
// path to the end, frames of 155 line steps, the machine reset and the
// joypad rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the game at `path` until quitRequested is seen at a frame boundary.
void GbRunGame(const std::string& path);
// Power-on state; also the Reset Game command between frames. Battery-backed
// cartridge RAM is kept.
void GbReset();
// The cartridge's title as the window shows it: the printable ASCII of the
// header's title bytes (0x134-0x143) up to the first other byte, trailing
// blanks dropped; "" when there is none.
std::string GbHeaderTitle(const uint8_t* image, size_t imageBytes);
// Rebuilds joypad rows 0-2 from the console buttons held (PadBits order).
void GbUpdatePad(uint32_t pad);

// The parts of GbRunGame, for tests and tools that drive frames themselves.
// GbStartGame returns false (with everything freed) when the image did not
// load; GbRunFrame runs one frame including the frame wait; GbEndGame saves
// slot 0 and the battery RAM, closes the sound and frees the machine.
bool GbStartGame(const std::string& path);
void GbRunFrame();
void GbEndGame();

// One line step and its sound step; GbRunFrame runs 155 of them.
void GbLineStep();
