// The CRC-32 that names images: the reflected IEEE 802.3 table, started at
// 0 and not inverted at the end, so "abc" gives 0xCA6598D0 and a zero-filled
// image 0. The Sega machine identifies its games by it, the Game Boy machine
// names the save files of untitled images by it.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the 256-entry table; Crc32 needs it filled first.
void BuildCrc32Table();
uint32_t Crc32(const uint8_t* bytes, size_t length);

// The CRC-32 of files (zlib's and PNG's: started at all ones and inverted at
// the end, so "abc" gives 0x352441C2), which ends every state file.
uint32_t FileCrc32(const uint8_t* bytes, size_t length);
