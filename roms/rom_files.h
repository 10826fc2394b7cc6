// Reading ROM images from plain files and ZIP archives, and telling the
// machine by the file-name extension. No front end's messages here: each
// failure comes back as its reason, for the caller to tell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/machine_face.h"

// Images larger than this are refused: no cartridge of these consoles is.
constexpr int32_t kMaxRomImageBytes = 8 * 1024 * 1024;

// An image read for a machine: the console it runs on and its bytes.
struct RomFile {
  Console console = Console::GameBoy;
  std::vector<uint8_t> bytes;
};

// Accepts or rejects a path by extension (".gg", ".sms", ".gb", ".gbc", or an
// archive by its first entry with one of them); *sega tells the Sega machine
// (".gg" and ".sms") from the Game Boy.
bool PickMachineByName(const std::string& path, bool* sega);

// Reads the image at `path` for the Sega machine (telling the Game Gear from
// the Master System by the name: the file's, or the archive entry's) or the
// Game Boy; "" when it was read, else why not.
std::string ReadSegaImage(const std::string& path, RomFile* rom);
std::string ReadGameBoyImage(const std::string& path, RomFile* rom);
std::string ReadRomImage(const std::string& path, bool sega, RomFile* rom);

// Why an image that was read may not be a game, in one line naming the file
// ("" when nothing is amiss): a Game Boy image whose header checksum is
// wrong (or that is too short for a header), a Sega image whose size, after
// a copier header is gone, is not a whole number of 8 KB. Such images still
// run: homebrew often has a wrong header.
std::string ImageWarning(const std::string& path, const RomFile& rom);
