#include "core/gameboy/gb_machine.h"

#include <memory>

#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_save_files.h"

GbMachine gb;

void GbMachineClear() {
  // In place: the record is far too large for a temporary on the stack.
  std::destroy_at(&gb);
  std::construct_at(&gb);
}

bool GbMachineLoad(const uint8_t* bytes, size_t size, int64_t hostSeconds, GbModel model) {
  GbFillTables();
  GbMachineClear();
  gb.game.model = model;
  GbMachineSetOptions(MachineOptions{});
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

void GbMachineSetOptions(const MachineOptions& options) {
  gb.game.options = options;
  const uint32_t* shades = options.monoShades;
  const bool own = (shades[0] | shades[1] | shades[2] | shades[3]) == 0;
  for (int k = 0; k < 4; k++) {
    const uint32_t c = shades[k];
    gb.game.monoHost[k] = own ? rgb15ToHost[kMonoShades[k]]
                              : static_cast<uint16_t>((c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F));
  }
  GbRefreshMonoPalettes();
}
