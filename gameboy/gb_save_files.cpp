#include "gameboy/gb_save_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host/app_state.h"

uint32_t GbCrc32(const uint8_t* data, size_t length) {
  static uint32_t table[256];
  static bool built = false;
  if (!built) {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    built = true;
  }
  uint32_t crc = 0;
  for (size_t i = 0; i < length; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

namespace {

constexpr size_t kTitleOffset = 0x134;
constexpr size_t kTitleBytes = 16;
constexpr size_t kTitleCharacters = 11;

void AppendTitleCharacter(std::string* stem, uint8_t byte) {
  if (byte == '/' || byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
    *stem += '_';
  } else if (byte < 0x80) {
    *stem += static_cast<char>(byte);
  } else {  // Latin-1 into UTF-8
    *stem += static_cast<char>(0xC0 | (byte >> 6));
    *stem += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

std::string GbSaveStem(const uint8_t* image, size_t imageBytes) {
  std::string stem;
  size_t characters = 0;
  for (size_t i = 0; i < kTitleBytes && characters < kTitleCharacters; i++) {
    size_t at = kTitleOffset + i;
    if (at >= imageBytes || image[at] == 0) break;
    AppendTitleCharacter(&stem, image[at]);
    characters++;
  }
  if (stem.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "GameBoy-%08X", static_cast<unsigned>(GbCrc32(image, imageBytes)));
    stem = name;
  }
  return stem;
}

bool WriteFileReplacing(const std::string& path, const uint8_t* data, size_t length) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = true;
  size_t done = 0;
  while (written && done < length) {
    ssize_t n = write(fd, data + done, length - done);
    if (n <= 0) written = false;
    else done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; save files get the usual permissions.
  if (written) fchmod(fd, 0644);
  if (written) written = fsync(fd) == 0;
  if (close(fd) != 0) written = false;
  if (written) written = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) unlink(temporary.c_str());
  return written;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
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
  return WriteFileReplacing(path, ram, ramBytes);
}
