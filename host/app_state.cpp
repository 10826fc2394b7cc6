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
std::string gameImagePath;
std::string saveFolder;

void SetGameName(const std::string& name) { gameName = name; }

std::string ImageFileTitle(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void ShowGameTitle(const std::string& title) {
  SetWindowTitle(title.empty() ? ImageFileTitle(gameImagePath) : title);
}

std::string SaveStatePath(const std::string& stem, int slot) {
  return saveFolder + stem + ".sv" + std::to_string(slot);
}

MachineOptions MachineOptionsFromSettings() {
  MachineOptions options;
  options.noSpriteLimit = settings.noSpriteLimit != 0;
  options.mutedChannels = (isGameGear ? settings.mutedSoundGenerator : settings.mutedGameBoy) & 0x0F;
  // Grey is the machine's own: the shades stay zero.
  if (settings.monoPalette == PaletteGreen || settings.monoPalette == PaletteOwn) {
    const uint32_t* shades = settings.monoPalette == PaletteGreen ? kGreenShades : settings.monoShade;
    for (int i = 0; i < 4; i++) options.monoShades[i] = shades[i] & 0xFFFFFF;
  }
  return options;
}

GbModel GbModelFromSettings() {
  switch (settings.gbModel) {
    case 1: return GbModel::Monochrome;
    case 2: return GbModel::Color;
    default: return GbModel::Automatic;
  }
}
