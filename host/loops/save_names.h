// The stems that name a game's save files ("<stem>.sav", "<stem>.sv0" ...),
// handed to the machines when a game starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The stem of the game's save files: its title, or "GameGear-" and the CRC in
// eight upper-case hex digits for unlisted images, so that two unlisted games
// never share a file. "/" and control characters become "_" (SanitizeFileStem).
std::string SegaSaveStem(uint32_t crc);

// The Game Boy's stems come from its cartridge header (the machine names its
// own files through the face).
#include "core/gameboy/gb_names.h"
