#include "core/sega/battery_ram.h"

#include <cstring>

#include "core/sega/memory.h"


bool BatteryRamToBytes(uint8_t* file) {
  if (!sega.cartRamEverMapped) return false;
  std::memcpy(file, sega.SmsMemory + kCartRamBank0, kCartRamBytes);
  std::memcpy(file + kCartRamBytes, sega.SmsMemory + kCartRamBank1, kCartRamBytes);
  return true;
}

void BatteryRamFromBytes(const uint8_t* file, size_t length) {
  if (length > kBatteryFileBytes) length = kBatteryFileBytes;
  const size_t bank0 = length < kCartRamBytes ? length : kCartRamBytes;
  if (bank0 > 0) std::memcpy(sega.SmsMemory + kCartRamBank0, file, bank0);
  if (length > kCartRamBytes) std::memcpy(sega.SmsMemory + kCartRamBank1, file + kCartRamBytes, length - kCartRamBytes);
}
