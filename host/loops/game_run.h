// The game run of the desktop program and the headless runs, one path for
// every console over the machine's face (core/machine_face.h): the image read
// from its path, the battery file and slot 0 read and written in the save
// folder, the picture handed to display memory, the sound to the output
// around each frame wait.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine_face.h"

// Runs the game at `path` until quitRequested is seen at a frame boundary.
// The image goes to the machine ChooseRomImage picked (host/rom_loader.h).
void RunGame(const std::string& path);

// The parts of RunGame, for tests and tools that drive frames themselves.
// StartGame is false (reported, nothing held) when the image did not load;
// RunGameFrame runs one frame with the buttons of PadBits now, and its wait;
// EndGame saves slot 0 and the battery file, closes the sound and ends the
// machine's game.
bool StartGame(const std::string& path);
void RunGameFrame();
void EndGame();

// The running game's machine, or nullptr.
const MachineFace* RunningFace();
// Takes `face`, whose game the caller has loaded itself (tests), as the
// running game's machine for the slot and battery files; nullptr: none.
void UseRunningFace(const MachineFace* face);
// Reset Game: the machine's power-on state, its battery RAM kept.
void ResetGame();
// The player's options changed: the machine takes them from the next frame.
void ApplyMachineOptions();
// The rewind settings changed: the history starts again from this frame
// (or is let go when rewind is off).
void ApplyRewindSettings();

// Called after every frame wait of RunGame (tests, benchmarks and fuzzers end
// a run from here); buttons it sets in PadBits reach the pads a frame later
// than those set during the wait.
using GameFrameHook = void (*)();
extern GameFrameHook gameFrameHook;
// Called once a game has started, before its first frame (the debugger's
// moment to hook the machine).
extern GameFrameHook gameStartHook;

extern int sampleChannels;  // 1 or 2: the sound output's channels

// Slot files "<saveFolder><stem>.sv<slot>". The save goes to a temporary file
// renamed over the old one; a file that cannot be written is reported and the
// old one stays (false). A load is false when there is no file, or when it is
// refused (reported, kept aside, the machine unchanged).
bool SaveGameState(int slot);
bool LoadGameState(int slot);

// "<saveFolder><stem>.sav"
std::string BatteryPath(const std::string& stem);
// The running game's battery file: read back into the machine when there is
// one; written when the machine has something worth keeping (a failure is
// reported and the previous file stays).
void LoadBatteryFile();
void SaveBatteryFile();

// Game Boy files of earlier versions were named by the title alone. Each one
// ("<titleStem>.sav", ".sv0" to ".sv9") is renamed to the new stem when no
// file of the new name exists, so the first game of that title to start
// takes it over, once.
void TakeOverTitleSaves(const std::string& titleStem, const std::string& stem);
