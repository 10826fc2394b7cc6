#include "shell/demo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/folders.h"
#include "shell/demo_cartridge.h"

namespace {

bool FileHolds(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

}  // namespace

// The image goes to the data folder, written to a temporary file first and
// renamed, so a half-written file never stands in the image's place.
std::string DemoCartridgePath() {
  const std::string folder = DataFolder() + "demo/";
  const std::string path = folder + "tavrix-demo.gb";
  const std::vector<uint8_t> image = BuildDemoCartridge();
  if (FileHolds(path, image)) return path;
  if (!MakeFolders(folder)) return "";
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return "";
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "";
  }
  return path;
}
