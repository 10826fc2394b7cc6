#include "host/launch.h"

#include <cstdio>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/loops/game_run.h"
#include "platform/display.h"
#include "platform/messages.h"

uint32_t PadBits = 0;
uint32_t KeyTable[256];
GameRun gameRun = RunGame;
GameReset gameReset = ResetGame;

namespace {

const KeyBinding kDefaultBindings[kKeyBindingCount + 1] = {
    {"Up", 0x262626, 0x01},    {"Down", 0x282828, 0x02},   {"Left", 0x252525, 0x04},
    {"Right", 0x272727, 0x08}, {"A", 0x585858, 0x10},      {"B", 0x5A5A5A, 0x20},
    {"Select", 0xA1A1A1, 0x40}, {"Start", 0x0D0D0D, 0x80}, {"Pause", 0x303030, 0},
    {"Exit", 0x1B1B1B, 0},     {"Reset", 0x373737, 0},     {"Rewind", 0x080808, 0},
    {nullptr, 0, 0},
};

}  // namespace

KeyBinding keyBindings[kKeyBindingCount + 1] = {
    kDefaultBindings[0], kDefaultBindings[1], kDefaultBindings[2],  kDefaultBindings[3],
    kDefaultBindings[4], kDefaultBindings[5], kDefaultBindings[6],  kDefaultBindings[7],
    kDefaultBindings[8], kDefaultBindings[9], kDefaultBindings[10], kDefaultBindings[11],
};

void ResetKeyBindings() {
  for (int i = 0; i <= kKeyBindingCount; i++) keyBindings[i] = kDefaultBindings[i];
}

// Table order matters: a later binding on the same key replaces an earlier
// one, so a command key bound over a button leaves that key with mask 0.
// The digits 1-4 press A, B, Select and Start as well, as they always did,
// unless the player gave that digit to a binding of its own.
void BuildKeyTable() {
  for (uint32_t& entry : KeyTable) entry = 0;
  for (int i = 0; keyBindings[i].name; i++) KeyTable[keyBindings[i].key & 0xFF] = keyBindings[i].bit;
  for (const DigitAlias& alias : kDigitAliases)
    if (!KeyIsBound(alias.key)) KeyTable[alias.key] = keyBindings[alias.binding].bit;
}

bool KeyIsBound(uint32_t key) {
  for (int i = 0; keyBindings[i].name; i++)
    if ((keyBindings[i].key & 0xFF) == (key & 0xFF)) return true;
  return false;
}

void LaunchGame(const std::string& path) {
  // The frame loop gets its own copy: the path it was given may be the
  // shell's currentPath, which the file browser can change during the game.
  const std::string romPath = path;
  gameImagePath = romPath;
  paused = false;
  romLoaded = false;
  AcquireFrameBuffer();
  PadBits = 0;
  BuildKeyTable();
  gameRunning = true;
  FillDisplayRect(0, 0, 240, 294, 0x0000);

  if (gameRun) gameRun(romPath);

  PostAppMessage(Message{0, MsgPaint, 0, 0});
  gameRunning = false;
}

void ResetRunningGame() {
  if (gameRunning && gameReset) gameReset();
}

std::string RunningSaveStem() {
  if (!gameRunning || !romLoaded || !RunningFace()) return "";
  return RunningFace()->saveStem();
}

std::string RunningStatePath(int slot) {
  std::string stem = RunningSaveStem();
  return stem.empty() ? "" : SaveStatePath(stem, slot);
}

bool SaveRunningState(int slot) { return !RunningSaveStem().empty() && SaveGameState(slot); }

bool LoadRunningState(int slot) { return !RunningSaveStem().empty() && LoadGameState(slot); }
