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
#include "host/rom_loader.h"
#include "core/blocks.h"

namespace {

constexpr size_t kMaxImageBytes = 1 << 20;  // enough for every controller's bank bits
constexpr int kLines = 2 * 155;             // two frames of line steps

bool PowerOn(const uint8_t* data, size_t size) {
  if (!GbAllocBlocks()) return false;
  GbRomImage = static_cast<uint8_t*>(AllocBlock(size ? size : 1));
  if (GbRomImage == nullptr) return false;
  if (size) std::memcpy(GbRomImage, data, size);
  gbRomSize = static_cast<int32_t>(size);
  if (!GbSetUpMemoryMap()) return false;
  GbReadCartHeader();
  GbMapReset();
  speedFactor = 1;
  speedSwitchArmed = 0;
  hdmaActive = 0;
  gbLcd = GbLcdRegs{};
  gbTimer = GbTimerState{};
  HighPageWrite(0xFF40, 0x91);
  HighPageWrite(0xFF47, 0xFC);
  HighPageWrite(0xFF26, 0xF1);
  GbCpuReset();
  interruptFlags = interruptEnable = 0;
  waveLogCount = 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxImageBytes) return 0;
  if (PowerOn(data, size)) {
    for (int line = 0; line < kLines; ++line) {
      frameLineCount = line % 155;
      const int ly = line % 154;
      gbLcd.ly = static_cast<uint8_t>(ly);
      if (ly < 144) {
        gbLcd.stat = static_cast<uint8_t>((gbLcd.stat & 0xF8) | 2);
        GbCpuRun(80);
        gbLcd.stat |= 3;
        GbCpuRun(169);
        if (hdmaActive) GbHdmaLineStep();
        gbLcd.stat &= 0xFC;
        GbCpuRun(207);
      } else {
        gbLcd.stat = static_cast<uint8_t>((gbLcd.stat & 0xF8) | 1);
        if (ly == 144) interruptFlags |= 0x01;
        GbCpuRun(456);
      }
      if (line % 50 == 0) interruptFlags |= 0x02;
      if (waveLogCount > 60000) waveLogCount = 0;  // the sound unit's once-a-frame reset
    }
  }
  GbFreeBlocks();
  return 0;
}
