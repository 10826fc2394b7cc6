#include "core/sega/titles.h"

#include <cstdio>

#include "core/crc32.h"
#include "core/file_stem.h"

const TitleEntry TitleTable[kTitleCount + 1] = {
    {0xEC9B23E1, "Pac Attack"},
    {0x1A5466CA, "5-in-1 Funpak"},
    {0x810C208A, "Alien Syndrome"},
    {0x0F27CB70, "Alladin"},
    {0xDFE24231, "Arcade Classics"},
    {0x843525A8, "Ax Battler - A Legend of Golden Axe"},
    {0xF2A27956, "Baku Baku Animals"},
    {0x220E7856, "Bart vs. The Space Mutants"},
    {0x19ADD2E7, "Bubble Bobble"},
    {0x2B01C3CD, "Bust-a-Move"},
    {0x20E64CB0, "Choplifter 3"},
    {0x28592905, "Earthworm Jim"},
    {0x5E068D92, "Ecco the Dolphin"},
    {0xA8785A25, "Fantasy Zone Gear"},
    {0x7B7B77E9, "Galaga"},
    {0x800F2CB6, "Shinobi 2"},
    {0xD2FF23A6, "Shinobi"},
    {0xEA712865, "The Incredible Crash Dummies"},
    {0xA6E908F8, "Itchy & Scratchy"},
    {0xE5A83143, "Klax"},
    {0x3210926D, "Krusty's Fun House"},
    {0xED6EDD1F, "The Lion King"},
    {0x75ED4BAE, "The Little Mermaid"},
    {0x7F3A10E7, "Mappy"},
    {0x7757091B, "Marble Madness"},
    {0x6FA89903, "Megaman"},
    {0xAE990ECD, "Mortal Kombat"},
    {0x20004618, "Ms. Pac-Man"},
    {0xAB647FB1, "Outrun"},
    {0xDF849395, "Pac-Man"},
    {0x8BA3A5CE, "Paperboy"},
    {0xCF99C11C, "Pengo"},
    {0x4FD43397, "Puyo Puyo 2"},
    {0x326FDC8E, "Sega 4-in-1 Pack"},
    {0xD3AC6505, "Shining Force 2 - The Sword of Haija"},
    {0x38794C35, "Shining Force Gaiden"},
    {0x71D6F58D, "Sokoban World"},
    {0xFFA6D072, "Sonic & Tails"},
    {0xE3310F5D, "Sonic Chaos"},
    {0x1D96ADDA, "Sonic Drift"},
    {0x20361D97, "Sonic Labryrinth"},
    {0xDC470E98, "Sonic Spinball"},
    {0xA75C203F, "Sonic the Hedgehog - Triple Trouble"},
    {0x3C0DC4C8, "Sonic & Tails 2"},
    {0xA38EA9A9, "Sonic Drift 2"},
    {0xE0C7846B, "Sonic the Hedgehog 2"},
    {0xDC3F21AE, "Sonic the Hedgehog"},
    {0xCF806B9E, "Space Invaders"},
    {0x5E2AED5B, "Spiderman - Return of the Sinister Six"},
    {0x1E728EC6, "Stargate"},
    {0xF54CF73E, "Super Columns"},
    {0x3915B166, "Wonderboy 3 - Dragon's Trap"},
    {0x231C544A, "X-Men"},
    {0xCF462BF1, "Back to the Future 3"},
    {0, nullptr},
};

// The table lives with the shared CRC-32; a game run fills it once.
void BuildCrcTable() { BuildCrc32Table(); }

uint32_t ComputeRomCrc(const uint8_t* bytes, size_t length) { return Crc32(bytes, length); }

const char* LookUpTitle(uint32_t crc) {
  for (const TitleEntry* entry = TitleTable; entry->title; entry++) {
    if (entry->crc == crc) return entry->title;
  }
  return nullptr;
}

std::string SegaGameName(uint32_t crc) {
  const char* title = LookUpTitle(crc);
  return title ? title : kUnlistedGameName;
}

std::string SegaSaveStem(uint32_t crc) {
  const char* title = LookUpTitle(crc);
  if (title) return SanitizeFileStem(title);
  char stem[32];
  std::snprintf(stem, sizeof stem, "%s-%08X", kUnlistedGameName, static_cast<unsigned>(crc));
  return stem;
}
