// Runs arbitrary bytes as a Game Boy cartridge image (header included, so the
// controller kind, the bank masks and the colour flag come from the input)
// for a bounded number of processor slices, with the frame loop's LY, STAT
// modes, interrupt requests and HBlank DMA steps around them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"

namespace {

constexpr size_t kMaxImageBytes = 1 << 20;  // enough for every controller's bank bits
constexpr int kLines = 2 * 155;             // two frames of line steps

bool PowerOn(const uint8_t* data, size_t size) {
  if (!GbMachineLoad(data, size)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxImageBytes) return 0;
  if (PowerOn(data, size)) {
    for (int line = 0; line < kLines; ++line) {
      gb.frameLineCount = line % 155;
      const int ly = line % 154;
      gb.lcd.ly = static_cast<uint8_t>(ly);
      if (ly < 144) {
        gb.lcd.stat = static_cast<uint8_t>((gb.lcd.stat & 0xF8) | 2);
        GbCpuRun(80);
        gb.lcd.stat |= 3;
        GbCpuRun(169);
        if (gb.hdmaActive) GbHdmaLineStep();
        gb.lcd.stat &= 0xFC;
        GbCpuRun(207);
      } else {
        gb.lcd.stat = static_cast<uint8_t>((gb.lcd.stat & 0xF8) | 1);
        if (ly == 144) gb.interruptFlags |= 0x01;
        GbCpuRun(456);
      }
      if (line % 50 == 0) gb.interruptFlags |= 0x02;
      if (gb.waveLogCount > 60000) gb.waveLogCount = 0;  // the sound unit's once-a-frame reset
    }
  }
  GbMachineClear();
  return 0;
}
