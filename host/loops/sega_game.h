// The Game Gear / Master System game run of the desktop program and the
// headless runs, over the machine's face (sega/core.h): the image loaded
// from its path, the battery file and slot 0 read and written in the save
// folder, the sound handed to the output around each frame wait.
#pragma once

#include <string>

// Runs one game from the image at romPath until quitRequested.
void RunSegaGame(const std::string& romPath);

// Called after every frame wait (tests, benchmarks and fuzzers end a run
// from here); buttons it sets in PadBits reach the pads a frame later than
// those set during the wait.
using SegaFrameHook = void (*)();
extern SegaFrameHook segaFrameHook;

extern int sampleChannels;  // 1 or 2: the sound output's channels

// Slot files "<saveFolder><stem>.sv<slot>". False when the state could not
// be written (reported) or not loaded: no file, or one refused (reported and
// kept aside, the machine unchanged).
bool SaveSegaState(int slot);
bool LoadSegaState(int slot);

// The battery file "<saveFolder><stem>.sav", of the running game by default
// (sega/battery_ram.h holds its layout). The load reads it back into
// cartridge RAM when present; the save writes it when the game has mapped
// cartridge RAM during this run (a failure is reported and the previous
// file stays).
std::string BatteryRamPath(const std::string& stem);
std::string BatteryRamPath();
void LoadBatteryRam();
void SaveBatteryRam();
