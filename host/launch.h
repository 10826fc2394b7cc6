// Game launch and the mapping of hardware keys to console buttons.
#pragma once

#include <cstdint>
#include <string>

// Console buttons held down: bit 0 Up, 1 Down, 2 Left, 3 Right, 4 A, 5 B,
// 6 Select, 7 Start.
extern uint32_t PadBits;

struct KeyBinding {
  const char* name;  // nullptr ends the table
  uint32_t key;      // low 8 bits: the virtual key code
  uint32_t bit;      // PadBits mask; 0 for the command keys
};
constexpr int kKeyBindingCount = 11;
enum BindingIndex { BindUp, BindDown, BindLeft, BindRight, BindA, BindB, BindSelect, BindStart,
                    BindPause, BindExit, BindReset };
extern KeyBinding keyBindings[kKeyBindingCount + 1];
void ResetKeyBindings();  // back to the defaults

// The digit keys 1-4 keep pressing A, B, Select and Start beside the
// bindings, unless a binding takes the digit.
struct DigitAlias {
  uint32_t key;
  int binding;
};
constexpr DigitAlias kDigitAliases[] = {{0x31, BindA}, {0x32, BindB}, {0x33, BindSelect}, {0x34, BindStart}};
// Whether some binding holds this key (its low 8 bits).
bool KeyIsBound(uint32_t key);

// Low 8 bits of a key code -> the PadBits mask it drives. Rebuilt at launch.
extern uint32_t KeyTable[256];
void BuildKeyTable();

// The machines' frame loops, wired in by the program. A null one means the
// machine is not part of this build.
using FrameLoop = void (*)(const std::string& path);
extern FrameLoop runSegaGame;
extern FrameLoop runGameBoyGame;

// Reset Game for each machine, wired in beside the frame loops.
using MachineReset = void (*)();
extern MachineReset resetSegaGame;
extern MachineReset resetGameBoyGame;

// The save-state slots of each machine, wired in beside the frame loops:
// save or load slot 0-9 of the running game (false when the file could not
// be written or read), and the stem that names its files.
using StateSlotFn = bool (*)(int slot);
using SaveStemFn = const std::string& (*)();
struct MachineStates {
  StateSlotFn save = nullptr;
  StateSlotFn load = nullptr;
  SaveStemFn stem = nullptr;
};
extern MachineStates segaStates;
extern MachineStates gameBoyStates;

// Runs the frame loop that isGameGear picks; returns when the game has ended.
void LaunchGame(const std::string& path);
// Resets the machine whose frame loop is running; nothing when none runs.
void ResetRunningGame();

// The running game's slots, between frames: its state file of a slot ("" and
// false when no game runs), and the save and load of it.
std::string RunningStatePath(int slot);
std::string RunningSaveStem();
bool SaveRunningState(int slot);
bool LoadRunningState(int slot);
