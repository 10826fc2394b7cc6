#include "core/crc32.h"

namespace {

uint32_t crcTable[256];
// The file CRC eight bytes at a time: entry [k][b] is the CRC of byte b
// followed by k zero bytes.
uint32_t sliceTable[8][256];
bool sliceTableBuilt = false;

void BuildSliceTable() {
  for (uint32_t b = 0; b < 256; b++) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    sliceTable[0][b] = crc;
  }
  for (uint32_t b = 0; b < 256; b++)
    for (int k = 1; k < 8; k++)
      sliceTable[k][b] = (sliceTable[k - 1][b] >> 8) ^ sliceTable[0][sliceTable[k - 1][b] & 0xFF];
  sliceTableBuilt = true;
}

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

uint32_t FileCrc32(const uint8_t* bytes, size_t length) {
  if (!sliceTableBuilt) BuildSliceTable();
  uint32_t crc = ~0u;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint32_t low = crc ^ (bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24);
    crc = sliceTable[7][low & 0xFF] ^ sliceTable[6][(low >> 8) & 0xFF] ^ sliceTable[5][(low >> 16) & 0xFF] ^
          sliceTable[4][low >> 24] ^ sliceTable[3][bytes[i + 4]] ^ sliceTable[2][bytes[i + 5]] ^
          sliceTable[1][bytes[i + 6]] ^ sliceTable[0][bytes[i + 7]];
  }
  for (; i < length; i++) crc = sliceTable[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
