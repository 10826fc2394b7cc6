#include "core/sega/machine.h"

#include <new>

#include "host/rom_loader.h"
#include "core/blocks.h"
#include "core/sega/memory.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

uint32_t romCrc = 0;
int32_t viewWidth = 160, viewHeight = 144;
int32_t viewLeft = 48, viewTop = 24;
int32_t currentLine = 0;
int32_t cyclesLeft = 0;
std::string segaGameTitle;
std::string segaSaveStem = kUnlistedGameName;

namespace {

Z80PortReadFn previousPortRead = nullptr;
Z80PortWriteFn previousPortWrite = nullptr;

void RunLine(int line) {
  cyclesLeft -= kLineCycles;
  if (line <= 192) {
    const int32_t count = line == 0 ? vdp.lineCounterReload : vdp.lineCounter;
    if (count > 0) {
      vdp.lineCounter = count - 1;
    } else {
      vdp.linePending = 1;
      vdp.lineCounter = vdp.lineCounterReload;
      if (vdp.lineIrqEnable) InterruptRequest |= kIrqRequest;
    }
    if (line >= viewTop && line < viewTop + viewHeight) RenderLine();
  } else {
    if (line == 193) vdp.framePending = 1;
    vdp.lineCounter = vdp.lineCounterReload;
    // One line after the flag, so a status read during line 193 cancels it.
    if (line == 194 && vdp.framePending && vdp.frameIrqEnable) InterruptRequest |= kIrqRequest;
  }
  Z80Run(kLineCycles);
  if ((ggPort5 & 0x08) && inboundLink.writeIndex != inboundLink.readIndex) InterruptRequest |= kNmiRequest;
  currentLine = line + 1;
}

}  // namespace

bool SegaMachineAllocate() {
  void* psgBlock = AllocBlock(sizeof(PsgState));
  psgState = psgBlock ? new (psgBlock) PsgState{} : nullptr;
  void* logBlock = AllocBlock(sizeof(PsgWriteLog));
  psgWriteLog = logBlock ? new (logBlock) PsgWriteLog{} : nullptr;
  videoMemory = static_cast<uint8_t*>(AllocBlock(kVideoMemoryBytes));
  rgbTable = static_cast<uint16_t*>(AllocBlock(4096 * sizeof(uint16_t)));
  const bool memory = SmsMemoryAllocate();
  if (!psgState || !psgWriteLog || !videoMemory || !rgbTable || !memory) {
    SegaMachineFree();
    return false;
  }
  PsgSetup(psgState, kPsgClockHz, kSampleRate);
  psgWriteLog->frameLength = kFrameCycles;
  return true;
}

void SegaMachineFree() {
  SmsMemoryFree();
  FreeBlock(psgState);
  psgState = nullptr;
  FreeBlock(RomImage);
  RomImage = nullptr;
  romSize = 0;
  FreeBlock(videoMemory);
  videoMemory = nullptr;
  FreeBlock(rgbTable);
  rgbTable = nullptr;
  FreeBlock(psgWriteLog);
  psgWriteLog = nullptr;
  if (previousPortRead) {
    z80PortRead = previousPortRead;
    z80PortWrite = previousPortWrite;
    previousPortRead = nullptr;
    previousPortWrite = nullptr;
  }
}

void SegaPrepareGame(const std::string& title, const std::string& saveStem) {
  romCrc = ComputeRomCrc(RomImage, static_cast<size_t>(romSize));
  romBankCount = romSize / 16384;
  romBankMask = romBankCount - 1;
  if (isGameGear) {
    viewWidth = 160, viewHeight = 144, viewLeft = 48, viewTop = 24;
  } else {
    viewWidth = 256, viewHeight = 192, viewLeft = 0, viewTop = 0;
  }
  BuildRgbTable(isGameGear);
  segaGameTitle = title;
  segaSaveStem = saveStem;
  if (!previousPortRead) {
    previousPortRead = z80PortRead;
    previousPortWrite = z80PortWrite;
  }
  z80PortRead = SmsPortRead;
  z80PortWrite = SmsPortWrite;
}

void SegaEmulateFrame() {
  cyclesLeft = kFrameCycles;
  psgWriteLog->count = 0;
  currentLine = 0;
  for (int line = 0; line < kFrameLines; line++) RunLine(line);
}

void ResetSegaMachine() {
  VdpReset();
  SmsMapReset();
  ggStereo = 0xFF;
  Z80Reset();
  ResetLinkRings();
  InterruptRequest = 0;
}
