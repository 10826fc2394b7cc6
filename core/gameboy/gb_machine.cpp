#include "core/gameboy/gb_machine.h"

#include <memory>

#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_save_files.h"

GbMachine gb;

void GbMachineClear() {
  // In place: the record is far too large for a temporary on the stack.
  std::destroy_at(&gb);
  std::construct_at(&gb);
}

bool GbMachineLoad(const uint8_t* bytes, size_t size, int64_t hostSeconds) {
  GbFillTables();
  GbMachineClear();
  if (!GbSetUpMemoryMap(bytes, size)) {
    GbMachineClear();
    return false;
  }
  GbReadCartHeader();
  const uint8_t cartType = gb.memoryImage[0x147];
  gb.game.batteryBytes = GbBatteryRamBytes(cartType, gb.memoryImage[0x149]);
  gb.game.batteryFile = gb.game.batteryBytes > 0 || (gb.cart.rtcPresent && GbCartHasBattery(cartType));
  if (gb.cart.rtcPresent) GbClockStart(hostSeconds);
  GbReset();
  return true;
}
