#include "core/crc32.h"

namespace {

uint32_t crcTable[256];

uint32_t Reflect(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int i = 0; i < bits; i++) {
    if (value & (1u << i)) result |= 1u << (bits - 1 - i);
  }
  return result;
}

}  // namespace

void BuildCrc32Table() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t crc = Reflect(i, 8) << 24;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    crcTable[i] = Reflect(crc, 32);
  }
}

uint32_t Crc32Continue(uint32_t crc, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32(const uint8_t* bytes, size_t length) { return Crc32Continue(0, bytes, length); }

uint32_t FileCrc32(const uint8_t* bytes, size_t length) { return ~Crc32Continue(~0u, bytes, length); }
