// The debugger window's memory page: a hex editor of the processor's bus,
// of the cartridge ROM bank by bank and of each block of the console's
// memory, with a jump to an address or label and a search for bytes. Bytes
// typed on the bus are written as the program would write them (the face's
// poke); into a block, by the face's writeRegion (video and colour RAM
// straight, their colours brought up to date).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/machine_face.h"

void DrawMemoryPage(const MachineFace& face);
// A key for the page; false when the page does not take it (the window's).
bool MemoryPageKey(const MachineFace& face, uint32_t key);
// What the page shows and where its cursor stands, as its cursor line says
// ("ROM bank 2 of 4 (, . bank): 02:4000").
std::string MemoryPagePlace(const MachineFace& face);
// The page starts again on the bus at 0xC000 (a new game).
void ResetMemoryPage();

// Hex bytes as typed for a search ("3E 20", "3e20", "$3E $20"); false when
// the text holds anything else or an odd digit.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes);
// The first offset at or after `from` (going round past the end) where
// `pattern` starts in a block of `size` bytes read by `read`; -1 for none.
int64_t SearchBytes(const std::function<uint8_t(uint32_t)>& read, uint32_t size, uint32_t from,
                    const std::vector<uint8_t>& pattern);
