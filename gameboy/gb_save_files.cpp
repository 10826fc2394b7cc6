#include "gameboy/gb_save_files.h"

#include <cstdio>
#include <vector>

#include "host/app_state.h"
#include "host/crc32.h"
#include "host/save_files.h"

namespace {

constexpr size_t kTitleOffset = 0x134;
constexpr size_t kTitleBytes = 16;
constexpr size_t kTitleCharacters = 11;

// Header titles are Latin-1; the stem is UTF-8.
void AppendLatin1(std::string* text, uint8_t byte) {
  if (byte < 0x80) {
    *text += static_cast<char>(byte);
  } else {
    *text += static_cast<char>(0xC0 | (byte >> 6));
    *text += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

std::string GbSaveStem(const uint8_t* image, size_t imageBytes) {
  std::string title;
  size_t characters = 0;
  for (size_t i = 0; i < kTitleBytes && characters < kTitleCharacters; i++) {
    size_t at = kTitleOffset + i;
    if (at >= imageBytes || image[at] == 0) break;
    AppendLatin1(&title, image[at]);
    characters++;
  }
  if (!title.empty()) return SanitizeFileStem(title);
  BuildCrc32Table();
  char stem[32];
  std::snprintf(stem, sizeof stem, "GameBoy-%08X", static_cast<unsigned>(Crc32(image, imageBytes)));
  return stem;
}

bool GbCartHasBattery(uint8_t cartridgeType) {
  switch (cartridgeType) {
    case 0x03: case 0x06: case 0x09: case 0x0D: case 0x0F: case 0x10:
    case 0x13: case 0x1B: case 0x1E: case 0xFF:
      return true;
    default:
      return false;
  }
}

size_t GbBatteryRamBytes(uint8_t cartridgeType, uint8_t ramSizeCode) {
  constexpr size_t kCartRamBytes = 0x20000;
  if (!GbCartHasBattery(cartridgeType)) return 0;
  if (cartridgeType == 0x06) return 0x2000;  // MBC2: built-in RAM, no size in the header
  switch (ramSizeCode) {
    case 0: return 0;
    case 1: return 0x800;
    case 2: return 0x2000;
    case 3: return 0x8000;
    case 4: return 0x20000;
    case 5: return 0x10000;
    default: return kCartRamBytes;  // unknown code: keep everything the game can reach
  }
}

std::string GbBatteryPath(const std::string& stem) { return saveFolder + stem + ".sav"; }

bool GbLoadBatteryRam(const std::string& path, uint8_t* ram, size_t ramBytes) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  size_t n = bytes.size() < ramBytes ? bytes.size() : ramBytes;
  for (size_t i = 0; i < n; i++) ram[i] = bytes[i];
  return true;
}

bool GbSaveBatteryRam(const std::string& path, const uint8_t* ram, size_t ramBytes) {
  return WriteFileAtomically(path, ram, ramBytes);
}
