// What the save states of both machines are made of: little-endian fields,
// written and read byte by byte so the layout never depends on the host, and
// the memory image in which a 0x00 byte and a count byte k stand for k + 1
// zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void PutStored16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutStored32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t GetStored16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline uint32_t GetStored32(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Appends the encoding of the image: runs of up to 256 zeros become pairs.
void EncodeZeroRuns(const uint8_t* image, size_t length, std::vector<uint8_t>* out);
// Zero-fills the image, then decodes into it until the input or the image
// ends; a 0x00 without its count byte ends the data.
void DecodeZeroRuns(const uint8_t* input, size_t inputLength, uint8_t* image, size_t imageLength);
