// The cartridge's battery-backed RAM (both 16 KB banks) kept in
// "<saveFolder><stem>.sav" between runs: bank 0 first, then bank 1.
#pragma once

#include <string>

constexpr int kBatteryFileBytes = 2 * 16384;

std::string BatteryRamPath();
// Reads the file back into cartridge RAM when present; a shorter file fills
// bank 0 from its start.
void LoadBatteryRam();
// Writes the file when the game has mapped cartridge RAM during this run; a
// failure is reported and the previous file stays.
void SaveBatteryRam();
