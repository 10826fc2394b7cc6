#include "sega/battery_ram.h"

#include <cstring>
#include <vector>

#include "host/app_state.h"
#include "host/save_files.h"
#include "sega/machine.h"
#include "sega/memory.h"

std::string BatteryRamPath(const std::string& stem) { return saveFolder + stem + ".sav"; }
std::string BatteryRamPath() { return BatteryRamPath(segaSaveStem); }

bool BatteryRamToBytes(uint8_t* file) {
  if (!cartRamEverMapped) return false;
  std::memcpy(file, SmsMemory + kCartRamBank0, kCartRamBytes);
  std::memcpy(file + kCartRamBytes, SmsMemory + kCartRamBank1, kCartRamBytes);
  return true;
}

void BatteryRamFromBytes(const uint8_t* file, size_t length) {
  if (length > kBatteryFileBytes) length = kBatteryFileBytes;
  const size_t bank0 = length < kCartRamBytes ? length : kCartRamBytes;
  if (bank0 > 0) std::memcpy(SmsMemory + kCartRamBank0, file, bank0);
  if (length > kCartRamBytes) std::memcpy(SmsMemory + kCartRamBank1, file + kCartRamBytes, length - kCartRamBytes);
}

void LoadBatteryRam() {
  std::vector<uint8_t> file;
  if (!ReadFileStart(BatteryRamPath(), kBatteryFileBytes, &file)) return;
  BatteryRamFromBytes(file.data(), file.size());
}

void SaveBatteryRam() {
  uint8_t file[kBatteryFileBytes];
  if (BatteryRamToBytes(file)) WriteSaveFile(BatteryRamPath(), file, sizeof file);
}
