#include "host/app_state.h"

#include "platform/platform.h"

Settings settings;

bool gameRunning = false;
bool paused = false;
bool quitRequested = false;
std::string currentPath;
bool isGameGear = false;
bool romLoaded = false;
std::string gameName;
std::string saveFolder;

void SetGameName(const std::string& name) {
  gameName = name;
  SetWindowTitle(name);
}

std::string SaveStatePath(const std::string& stem, int slot) {
  return saveFolder + stem + ".sv" + std::to_string(slot);
}
