#include "core/sega/machine.h"

#include <cstring>

#include "core/blocks.h"
#include "core/sega/link_port.h"
#include "core/sega/memory.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

SegaMachine sega;

namespace {

// Nothing mapped until a game starts: reads see an open bus.
struct NothingMappedAtStart {
  NothingMappedAtStart() { SmsMapNothing(); }
} nothingMappedAtStart;

// What a fresh record is; also the source of every reset. Both are large, so
// they live outside the stack.
const SegaMachine kFreshMachine{};
SegaMachine keptMachine;

Z80PortReadFn previousPortRead = nullptr;
Z80PortWriteFn previousPortWrite = nullptr;

void RunLine(int line) {
  sega.cyclesLeft -= kLineCycles;
  if (line <= 192) {
    const int32_t count = line == 0 ? sega.vdp.lineCounterReload : sega.vdp.lineCounter;
    if (count > 0) {
      sega.vdp.lineCounter = count - 1;
    } else {
      sega.vdp.linePending = 1;
      sega.vdp.lineCounter = sega.vdp.lineCounterReload;
      if (sega.vdp.lineIrqEnable) sega.InterruptRequest |= kIrqRequest;
    }
    if (line >= sega.viewTop && line < sega.viewTop + sega.viewHeight) RenderLine();
  } else {
    if (line == 193) sega.vdp.framePending = 1;
    sega.vdp.lineCounter = sega.vdp.lineCounterReload;
    // One line after the flag, so a status read during line 193 cancels it.
    if (line == 194 && sega.vdp.framePending && sega.vdp.frameIrqEnable) sega.InterruptRequest |= kIrqRequest;
  }
  Z80Run(kLineCycles);
  if ((sega.ggPort5 & 0x08) && sega.inboundLink.writeIndex != sega.inboundLink.readIndex)
    sega.InterruptRequest |= kNmiRequest;
  sega.currentLine = line + 1;
}

}  // namespace

void SegaMachineFree() {
  FreeBlock(sega.RomImage);
  sega = kFreshMachine;
  SmsMapNothing();
  if (previousPortRead) {
    z80PortRead = previousPortRead;
    z80PortWrite = previousPortWrite;
    previousPortRead = nullptr;
    previousPortWrite = nullptr;
  }
}

void SegaPrepareGame() {
  sega.romCrc = ComputeRomCrc(sega.RomImage, static_cast<size_t>(sega.romSize));
  sega.romBankCount = sega.romSize / kRomBankBytes;
  sega.romBankMask = sega.romBankCount - 1;
  if (sega.gameGear) {
    sega.viewWidth = 160, sega.viewHeight = 144, sega.viewLeft = 48, sega.viewTop = 24;
  } else {
    sega.viewWidth = 256, sega.viewHeight = 192, sega.viewLeft = 0, sega.viewTop = 0;
  }
  BuildRgbTable(sega.gameGear);
  const char* title = LookUpTitle(sega.romCrc);
  sega.title = title ? title : "";
  sega.saveStem = SegaSaveStem(sega.romCrc);
  if (!previousPortRead) {
    previousPortRead = z80PortRead;
    previousPortWrite = z80PortWrite;
  }
  z80PortRead = SmsPortRead;
  z80PortWrite = SmsPortWrite;
  PsgSetup(&sega.psg, kPsgClockHz, kSampleRate);
  sega.psgWriteLog.frameLength = kFrameCycles;
}

void SegaEmulateFrame() {
  sega.cyclesLeft = kFrameCycles;
  sega.psgWriteLog.count = 0;
  sega.currentLine = 0;
  for (int line = 0; line < kFrameLines; line++) {
    RunLine(line);
    SegaLinkLineEnd(line);
  }
  sega.frameNumber++;
}

void ResetSegaMachine() {
  SegaMachine& kept = keptMachine;
  kept = sega;
  sega = kFreshMachine;
  // The cartridge and what is derived from it.
  sega.RomImage = kept.RomImage;
  sega.romSize = kept.romSize;
  sega.romBankCount = kept.romBankCount;
  sega.romBankMask = kept.romBankMask;
  sega.cartRamEverMapped = kept.cartRamEverMapped;
  sega.gameGear = kept.gameGear;
  sega.romCrc = kept.romCrc;
  sega.viewWidth = kept.viewWidth, sega.viewHeight = kept.viewHeight;
  sega.viewLeft = kept.viewLeft, sega.viewTop = kept.viewTop;
  std::memcpy(sega.rgbTable, kept.rgbTable, sizeof sega.rgbTable);
  sega.title = kept.title;
  sega.saveStem = kept.saveStem;
  // The battery-backed cartridge RAM and the work RAM.
  std::memcpy(sega.SmsMemory, kept.SmsMemory, sizeof sega.SmsMemory);
  // What the console's reset line leaves alone.
  sega.vdp.lineCounter = kept.vdp.lineCounter;
  sega.vdp.framePending = kept.vdp.framePending;
  sega.vdp.linePending = kept.vdp.linePending;
  sega.vdp.spriteCollision = kept.vdp.spriteCollision;
  sega.vdp.spriteOverflow = kept.vdp.spriteOverflow;
  sega.vdp.readBuffer = kept.vdp.readBuffer;
  sega.vdp.accessCode = kept.vdp.accessCode;
  sega.vdp.firstByte = kept.vdp.firstByte;
  sega.ggPort2 = kept.ggPort2;
  sega.ggPort5 = kept.ggPort5;
  sega.ioControl = kept.ioControl;
  sega.inboundLink.parallelByte = kept.inboundLink.parallelByte;
  sega.outboundLink.parallelByte = kept.outboundLink.parallelByte;
  sega.psg = kept.psg;
  sega.psgWriteLog.frameLength = kept.psgWriteLog.frameLength;
  // The player's button as held, so holding Start through a reset is no press.
  sega.pauseButtonHeld = kept.pauseButtonHeld;

  VdpReset();
  SmsMapReset();
  Z80Reset();
}
