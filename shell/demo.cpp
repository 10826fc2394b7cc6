#include "shell/demo.h"

#include <vector>

#include "host/save_files.h"
#include "platform/folders.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"

namespace {

// Rewritten only when it differs, and then whole or not at all.
bool WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> held;
  if (ReadWholeFile(path, &held) && held == image) return true;
  return WriteFileAtomically(path, image.data(), image.size());
}

}  // namespace

// The Game Boy demo runs; the Game Gear one is put beside it, to be opened
// from the file browser.
std::string DemoCartridgePath() {
  const std::string folder = DataFolder() + "demo/";
  if (!MakeFolders(folder)) return "";
  const std::string path = folder + "tavrix-demo.gb";
  if (!WriteImage(path, BuildDemoCartridge())) return "";
  WriteImage(GameGearDemoPath(), BuildGameGearDemo());
  return path;
}

std::string GameGearDemoPath() { return DataFolder() + "demo/tavrix-demo.gg"; }
