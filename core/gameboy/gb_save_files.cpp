#include "core/gameboy/gb_save_files.h"

#include "core/gameboy/gb_clock.h"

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

size_t GbBatteryFileBytes(size_t ramBytes, bool clock) { return ramBytes + (clock ? kGbClockTrailerBytes : 0); }

void GbBatteryFromBytes(const uint8_t* bytes, size_t length, uint8_t* ram, size_t ramBytes, bool clock,
                        int64_t hostSeconds) {
  // Files of earlier versions may be longer (MBC2's were 8 KB): their first
  // bytes are the RAM.
  const size_t n = length < ramBytes ? length : ramBytes;
  for (size_t i = 0; i < n; i++) ram[i] = bytes[i];
  const size_t trailer = length - n;
  if (clock && n == ramBytes && (trailer == kGbClockTrailerBytes || trailer == kGbClockShortTrailerBytes))
    GbClockFromTrailer(bytes + ramBytes, trailer, hostSeconds);
}

void GbBatteryToBytes(const uint8_t* ram, size_t ramBytes, bool clock, uint8_t* bytes) {
  for (size_t i = 0; i < ramBytes; i++) bytes[i] = ram[i];
  if (clock) GbClockToTrailer(bytes + ramBytes);
}
