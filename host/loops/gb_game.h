// The Game Boy game run of the desktop program and the headless runs, over
// the machine's face (gameboy/gb_core.h): the image loaded from its path, the
// battery file and slot 0 read and written in the save folder, the sound
// handed to the output around each frame wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the game at `path` until quitRequested is seen at a frame boundary.
void GbRunGame(const std::string& path);

// The parts of GbRunGame, for tests and tools that drive frames themselves.
// GbStartGame returns false (with everything freed) when the image did not
// load; GbRunFrame runs one frame including the frame wait; GbEndGame saves
// slot 0 and the battery RAM, closes the sound and frees the machine.
bool GbStartGame(const std::string& path);
void GbRunFrame();
void GbEndGame();

// Slot files "<saveFolder><gameName>.sv<slot>". The save goes to a
// temporary file renamed over the old one; a file that cannot be written is
// reported and the old one stays (false). A load is false when there is no
// file, or when it is refused (reported, kept aside, the machine unchanged).
bool GbSaveState(int slot);
bool GbLoadState(int slot);

// Files of earlier versions were named by the title alone. Each one
// ("<titleStem>.sav", ".sv0" to ".sv9") is renamed to the new stem when no
// file of the new name exists, so the first game of that title to start
// takes it over, once.
void GbTakeOverTitleSaves(const std::string& titleStem, const std::string& stem);

// "<saveFolder><stem>.sav"
std::string GbBatteryPath(const std::string& stem);
// Reads the file into `ram` (at most `ramBytes` bytes; a short file fills
// only its own length). False when there is no file.
bool GbLoadBatteryRam(const std::string& path, uint8_t* ram, size_t ramBytes);
// False when it could not be written (reported; the previous file stays).
bool GbSaveBatteryRam(const std::string& path, const uint8_t* ram, size_t ramBytes);
// The whole battery file (gameboy/gb_save_files.h): the RAM and, for a
// cartridge with a clock, the clock trailer after it.
bool GbLoadBatteryFile(const std::string& path, uint8_t* ram, size_t ramBytes, bool clock);
bool GbSaveBatteryFile(const std::string& path, const uint8_t* ram, size_t ramBytes, bool clock);
