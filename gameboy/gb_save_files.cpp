/*
 * Names a cartridge's save files, moves older title-only files to the new names, and carries
 * battery RAM and clock between memory and disk. The stem comes from the header title and a
 * checksum of the image, and the path is built on it. The battery file is the RAM followed by an
 * optional clock trailer; the byte-level functions define that layout and the file-level ones wrap
 * them. The same RAM size and clock flag must be used for loading and saving, as the file itself
 * does not record them.
 */
#include "gameboy/gb_save_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gameboy/gb_clock.h"
#include "host/app_state.h"
#include "host/crc32.h"
#include "host/notices.h"
#include "host/save_files.h"

namespace {

constexpr size_t kTitleOffset = 0x134;
constexpr size_t kTitleBytes = 16;
// Counts header bytes, not UTF-8 bytes, so a title of accented letters can take up to 22 bytes in
// the stem.
constexpr size_t kTitleCharacters = 11;

// Header titles are Latin-1; the stem is UTF-8.
void AppendLatin1(std::string* text, uint8_t byte) {
  // Two-byte UTF-8 for the upper half: 0xE9 becomes 0xC3 0xA9.
  if (byte < 0x80) {
    *text += static_cast<char>(byte);
  } else {
    *text += static_cast<char>(0xC0 | (byte >> 6));
    *text += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

std::string GbTitleStem(const uint8_t* image, size_t imageBytes) {
  std::string title;
  size_t characters = 0;
  for (size_t i = 0; i < kTitleBytes && characters < kTitleCharacters; i++) {
    size_t at = kTitleOffset + i;
    // The bounds test comes first, so an image too short to hold a header gives a shorter or empty
    // title.
    if (at >= imageBytes || image[at] == 0) break;
    AppendLatin1(&title, image[at]);
    characters++;
  }
  return SanitizeFileStem(title);
}

std::string GbSaveStem(const uint8_t* image, size_t imageBytes) {
  std::string title = GbTitleStem(image, imageBytes);
  if (title.empty()) title = "GameBoy";
  // The table has to be built before Crc32 uses it.
  BuildCrc32Table();
  // A dash, eight digits and the terminator take 10 bytes.
  char crc[16];
  std::snprintf(crc, sizeof crc, "-%08X", static_cast<unsigned>(Crc32(image, imageBytes)));
  return title + crc;
}

// Handles the battery file and ten slot files one by one, so a failure is reported and the rest
// are still tried. RENAME_NOREPLACE makes the check for an existing target and the rename a single
// step; a target that exists or a source that has vanished is passed over silently.
void GbTakeOverTitleSaves(const std::string& titleStem, const std::string& stem) {
  if (titleStem.empty() || titleStem == stem) return;
  std::vector<std::string> endings = {".sav"};
  for (int slot = 0; slot <= 9; slot++) endings.push_back(".sv" + std::to_string(slot));
  for (const std::string& ending : endings) {
    const std::string old = saveFolder + titleStem + ending;
    const std::string now = saveFolder + stem + ending;
    // Only files that are there: a read-only folder answers EROFS, not
    // ENOENT, for a rename of a file it does not hold.
    struct stat info;
    // lstat looks at the name itself, so a symbolic link counts as present even when its target is
    // gone.
    if (lstat(old.c_str(), &info) != 0) continue;
    // Never over a file of the new name: the takeover happens once, for the
    // first game of the title that has none.
    if (renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, now.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT &&
        errno != EEXIST)
      ReportFailure("Cannot rename " + old + " to " + now + ": " + std::strerror(errno));
  }
}

// A type left out of this list gets a battery RAM size of 0 from GbBatteryRamBytes, whatever its
// header says.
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
  if (cartridgeType == 0x06) return 0x200;  // MBC2: built-in RAM, no size in the header
  // The codes do not rise with size: 4 is 128 KB but 5 is 64 KB.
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

// When the file is shorter than the RAM, the bytes past its end keep what they held before.
bool GbLoadBatteryRam(const std::string& path, uint8_t* ram, size_t ramBytes) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  size_t n = bytes.size() < ramBytes ? bytes.size() : ramBytes;
  for (size_t i = 0; i < n; i++) ram[i] = bytes[i];
  return true;
}

bool GbSaveBatteryRam(const std::string& path, const uint8_t* ram, size_t ramBytes) {
  return WriteSaveFile(path, ram, ramBytes);
}

size_t GbBatteryFileBytes(size_t ramBytes, bool clock) { return ramBytes + (clock ? kGbClockTrailerBytes : 0); }

void GbBatteryFromBytes(const uint8_t* bytes, size_t length, uint8_t* ram, size_t ramBytes, bool clock) {
  // Files of earlier versions may be longer (MBC2's were 8 KB): their first
  // bytes are the RAM.
  const size_t n = length < ramBytes ? length : ramBytes;
  for (size_t i = 0; i < n; i++) ram[i] = bytes[i];
  // What follows the RAM, or 0 for a short file. Only the two known trailer lengths reach the
  // clock. With no RAM at all n is 0, so a file consisting of just the trailer still sets the
  // clock.
  const size_t trailer = length - n;
  if (clock && n == ramBytes && (trailer == kGbClockTrailerBytes || trailer == kGbClockShortTrailerBytes))
    GbClockFromTrailer(bytes + ramBytes, trailer);
}

// The caller provides GbBatteryFileBytes(ramBytes, clock) bytes; the trailer is written directly
// after the RAM.
void GbBatteryToBytes(const uint8_t* ram, size_t ramBytes, bool clock, uint8_t* bytes) {
  for (size_t i = 0; i < ramBytes; i++) bytes[i] = ram[i];
  if (clock) GbClockToTrailer(bytes + ramBytes);
}

// On a failed read neither the RAM nor the clock is touched.
bool GbLoadBatteryFile(const std::string& path, uint8_t* ram, size_t ramBytes, bool clock) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  GbBatteryFromBytes(bytes.data(), bytes.size(), ram, ramBytes, clock);
  return true;
}

// Assembles RAM and trailer in one buffer so that both go out in a single write.
bool GbSaveBatteryFile(const std::string& path, const uint8_t* ram, size_t ramBytes, bool clock) {
  std::vector<uint8_t> bytes(GbBatteryFileBytes(ramBytes, clock));
  GbBatteryToBytes(ram, ramBytes, clock, bytes.data());
  return GbSaveBatteryRam(path, bytes.data(), bytes.size());
}
