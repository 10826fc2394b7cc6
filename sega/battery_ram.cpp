#include "sega/battery_ram.h"

#include <cstring>
#include <vector>

#include "host/app_state.h"
#include "host/save_files.h"
#include "sega/machine.h"
#include "sega/memory.h"

std::string BatteryRamPath() { return saveFolder + segaSaveStem + ".sav"; }

void LoadBatteryRam() {
  std::vector<uint8_t> file;
  if (!ReadFileStart(BatteryRamPath(), kBatteryFileBytes, &file) || file.empty()) return;
  const size_t bank0 = file.size() < kCartRamBytes ? file.size() : kCartRamBytes;
  std::memcpy(SmsMemory + kCartRamBank0, file.data(), bank0);
  if (file.size() > kCartRamBytes) std::memcpy(SmsMemory + kCartRamBank1, file.data() + kCartRamBytes, file.size() - kCartRamBytes);
}

void SaveBatteryRam() {
  if (!cartRamEverMapped) return;
  uint8_t file[kBatteryFileBytes];
  std::memcpy(file, SmsMemory + kCartRamBank0, kCartRamBytes);
  std::memcpy(file + kCartRamBytes, SmsMemory + kCartRamBank1, kCartRamBytes);
  WriteSaveFile(BatteryRamPath(), file, sizeof file);
}
