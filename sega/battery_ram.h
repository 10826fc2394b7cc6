// The cartridge's battery-backed RAM (both 16 KB banks) kept in
// "<saveFolder><stem>.sav" between runs: bank 0 first, then bank 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kBatteryFileBytes = 2 * 16384;

// The file's bytes from cartridge RAM; false (nothing written) when the game
// has not mapped cartridge RAM during this run.
bool BatteryRamToBytes(uint8_t* file);
// A file's bytes back into cartridge RAM; a shorter one fills bank 0 from
// its start, and bank 1 with what is left.
void BatteryRamFromBytes(const uint8_t* file, size_t length);

// "<saveFolder><stem>.sav", of the running game by default.
std::string BatteryRamPath(const std::string& stem);
std::string BatteryRamPath();
// Reads the file back into cartridge RAM when present; a shorter file fills
// bank 0 from its start.
void LoadBatteryRam();
// Writes the file when the game has mapped cartridge RAM during this run; a
// failure is reported and the previous file stays.
void SaveBatteryRam();
