// Game identification: the CRC-32 of the loaded image and the table of known
// Game Gear titles, plus the file-name stem under which a game's saves live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TitleEntry {
  uint32_t crc;
  const char* title;  // nullptr ends the table
};

constexpr int kTitleCount = 54;
extern const TitleEntry TitleTable[kTitleCount + 1];

// The name of every image that is not in TitleTable.
constexpr const char* kUnlistedGameName = "GameGear";

void BuildCrcTable();
// Reflected CRC-32 of the IEEE polynomial, starting at 0, no final inversion.
uint32_t ComputeRomCrc(const uint8_t* bytes, size_t length);

// The title for a CRC, or nullptr when the image is not listed.
const char* LookUpTitle(uint32_t crc);

// The game's name as shown in the window title.
std::string SegaGameName(uint32_t crc);

// The stem of the game's save files: its title, or "GameGear-" and the CRC in
// eight upper-case hex digits for unlisted images, so that two unlisted games
// never share a file. "/" and control characters become "_" (SanitizeFileStem).
std::string SegaSaveStem(uint32_t crc);
