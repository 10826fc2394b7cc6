#include "shell/demo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/folders.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"

namespace {

bool FileHolds(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

// Written to a temporary file first and renamed, so a half-written file
// never stands in the image's place.
bool WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  if (FileHolds(path, image)) return true;
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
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
