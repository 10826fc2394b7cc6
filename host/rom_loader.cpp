// ROM images for the desktop program and the headless runs: the image chosen
// by its name, read, and every failure told with its reason.
#include "host/rom_loader.h"

#include <cstring>

#include "core/blocks.h"
#include "host/app_state.h"
#include "platform/platform.h"

uint8_t* RomImage = nullptr;
int32_t romSize = 0;
uint8_t* GbRomImage = nullptr;
int32_t gbRomSize = 0;

void ShowLoadFailure(const std::string& path, const std::string& reason) {
  ShowErrorMessage("Unable to load game ROM image " + path + ": " + reason, "Tavrix");
}

namespace {

// A fresh zero-filled block holding the image.
uint8_t* CopyToBlock(const std::vector<uint8_t>& bytes) {
  auto* block = static_cast<uint8_t*>(AllocBlock(bytes.size()));
  if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

}  // namespace

bool ChooseRomImage(const std::string& path) { return PickMachineByName(path, &isGameGear); }

bool ChooseImageToOpen(const std::string& path) {
  if (ChooseRomImage(path)) return true;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".zip") != 0) return false;
  isGameGear = true;
  return true;
}

int32_t LoadSegaRom(const std::string& path) {
  RomImage = nullptr;
  romSize = 0;
  RomFile rom;
  const std::string reason = ReadSegaImage(path, &rom);
  isGameGear = rom.console == Console::GameGear;
  if (!reason.empty()) {
    ShowLoadFailure(path, reason);
    return 0;
  }
  RomImage = CopyToBlock(rom.bytes);
  romSize = RomImage ? static_cast<int32_t>(rom.bytes.size()) : 0;
  return romSize;
}

int LoadGameBoyRom(const std::string& path) {
  GbRomImage = nullptr;
  gbRomSize = 0;
  RomFile rom;
  const std::string reason = ReadGameBoyImage(path, &rom);
  if (!reason.empty()) {
    ShowLoadFailure(path, reason);
    return 1;
  }
  GbRomImage = CopyToBlock(rom.bytes);
  gbRomSize = GbRomImage ? static_cast<int32_t>(rom.bytes.size()) : 0;
  return GbRomImage ? 0 : 1;
}

bool LoadRomImage(const std::string& path, RomFile* rom) {
  // The name tells the machine; a name it does not tell (an archive the
  // choice refused) goes where the launch chose.
  bool sega = isGameGear;
  if (!PickMachineByName(path, &sega)) sega = isGameGear;
  const std::string reason = ReadRomImage(path, sega, rom);
  if (reason.empty()) return true;
  ShowLoadFailure(path, reason);
  return false;
}

void ShowNotAGameImage(const std::string& path) {
  ShowLoadFailure(path, "not a game image (.gg, .sms, .gb, .gbc or .zip)");
}
