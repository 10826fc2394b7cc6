// The cartridge's battery-backed RAM (both 16 KB banks) as its battery file
// holds it (host/loops/game_run.h): bank 0 first, then bank 1.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kBatteryFileBytes = 2 * 16384;

// The file's bytes from cartridge RAM; false (nothing written) when the game
// has not mapped cartridge RAM during this run.
bool BatteryRamToBytes(uint8_t* file);
// A file's bytes back into cartridge RAM; a shorter one fills bank 0 from
// its start, and bank 1 with what is left.
void BatteryRamFromBytes(const uint8_t* file, size_t length);

