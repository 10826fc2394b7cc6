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
constexpr int kKeyBindingCount = 12;
enum BindingIndex { BindUp, BindDown, BindLeft, BindRight, BindA, BindB, BindSelect, BindStart,
                    BindPause, BindExit, BindReset, BindRewind };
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

// The game run the launch starts and the reset of the running game:
// host/loops/game_run.h's RunGame and ResetGame, or a test's own.
using GameRun = void (*)(const std::string& path);
using GameReset = void (*)();
extern GameRun gameRun;
extern GameReset gameReset;

// Runs the game (gameRun) on the machine that ChooseRomImage picked; returns
// when the game has ended.
void LaunchGame(const std::string& path);
// Resets the machine whose game is running; nothing when none runs.
void ResetRunningGame();

// The running game's slots, between frames: its state file of a slot ("" and
// false when no game runs), and the save and load of it.
std::string RunningStatePath(int slot);
std::string RunningSaveStem();
bool SaveRunningState(int slot);
bool LoadRunningState(int slot);
