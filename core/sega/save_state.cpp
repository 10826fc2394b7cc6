#include "core/sega/save_state.h"

#include <cstring>
#include <string>

#include "core/state_encoding.h"
#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

namespace {

constexpr size_t kSmsMemoryStart = 0x4000;
constexpr size_t kSmsMemoryCarried = 40960;

void PutZ80(uint8_t* at) { Z80SaveState(at); }
void GetZ80(const uint8_t* at) { Z80LoadState(at); }
void PutPsg(uint8_t* at) { PsgStateToBytes(sega.psg, at); }
void GetPsg(const uint8_t* at) { PsgStateFromBytes(&sega.psg, at); }
void PutPsgOutput(uint8_t* at) { PsgOutputToBytes(sega.psg, at); }
void GetPsgOutput(const uint8_t* at) { PsgOutputFromBytes(&sega.psg, at); }
void PutPsgWaits(uint8_t* at) { PsgWaitsToBytes(sega.psg, at); }
void GetPsgWaits(const uint8_t* at) { PsgWaitsFromBytes(&sega.psg, at); }

// The extension block's fields: what the header lacks. A field is only ever
// added at the end, with the version raised.
constexpr uint32_t kExtensionVersion = 2;
constexpr uint32_t kInboundRing = 72;
constexpr uint32_t kOutboundRing = kInboundRing + kLinkRingBytes;
constexpr uint32_t kPsgWaits = kOutboundRing + kLinkRingBytes;
constexpr uint32_t kPsgOutput = kPsgWaits + kPsgWaitsBytes;
// Version 2: the sprite overflow flag.
constexpr uint32_t kSpriteOverflow = kPsgOutput + kPsgOutputBytes;
constexpr uint32_t kExtensionFieldBytes = kSpriteOverflow + 4;
static_assert(kExtensionFieldBytes == kStateExtensionFieldBytes);
static_assert(kExtensionFieldBytes <= kLargestExtensionBytes);

}  // namespace

std::vector<StoredField> SegaStateExtensionFields() {
  return {
      WordField(0, &sega.vdp.leftColumnBlank),
      WordField(4, &sega.vdp.hScrollLock),
      WordField(8, &sega.vdp.readBuffer),
      WordField(12, &sega.vdp.lineCounter),
      WordField(16, &sega.currentLine),
      WordField(20, &sega.cyclesLeft),
      WordField(24, &sega.frameNumber),
      WordField(28, &sega.padPortA),
      WordField(32, &sega.ggPort0),
      WordField(36, &sega.ggPort2),
      WordField(40, &sega.pauseButtonHeld),
      WordField(44, &sega.cartRamEverMapped),
      WordField(48, &sega.inboundLink.writeIndex),
      WordField(52, &sega.inboundLink.readIndex),
      WordField(56, &sega.inboundLink.parallelByte),
      WordField(60, &sega.outboundLink.writeIndex),
      WordField(64, &sega.outboundLink.readIndex),
      WordField(68, &sega.outboundLink.parallelByte),
      // Then the rings, the sound generator's exact waits and its output's
      // carry-over.
      BytesField(kInboundRing, sega.inboundLink.ring, kLinkRingBytes),
      BytesField(kOutboundRing, sega.outboundLink.ring, kLinkRingBytes),
      BlockField(kPsgWaits, kPsgWaitsBytes, PutPsgWaits, GetPsgWaits),
      BlockField(kPsgOutput, kPsgOutputBytes, PutPsgOutput, GetPsgOutput),
      WordField(kSpriteOverflow, &sega.vdp.spriteOverflow),
  };
}

namespace {

// Flags stay as stored (any non-zero value is set); values that address
// video RAM or the map are folded into what register writes give.
void RangeRestoredValues() {
  sega.vdp.controlLatch = sega.vdp.controlLatch ? 1 : 0;
  sega.vdp.accessCode &= 0xC0;
  sega.vdp.hScroll &= 0xFF;
  sega.vdp.vScroll = static_cast<int32_t>(static_cast<uint32_t>(sega.vdp.vScroll) % 224);
  sega.vdp.address &= 0x3FFF;
  sega.InterruptRequest &= kNmiRequest | kIrqRequest;
  sega.vdp.framePending = sega.vdp.framePending ? 1 : 0;
  sega.vdp.linePending = sega.vdp.linePending ? 1 : 0;
  sega.vdp.spriteCollision = sega.vdp.spriteCollision ? 1 : 0;
  sega.vdp.spriteOverflow = sega.vdp.spriteOverflow ? 1 : 0;
  sega.vdp.leftColumnBlank = sega.gameGear ? 0 : sega.vdp.leftColumnBlank & 0x20;
  sega.vdp.hScrollLock = sega.gameGear ? 0 : sega.vdp.hScrollLock & 0x40;
  sega.vdp.lineCounter &= 0xFF;
  if (sega.currentLine < 0 || sega.currentLine > kFrameLines) sega.currentLine = kFrameLines;
  if (sega.cyclesLeft < 0 || sega.cyclesLeft > kFrameCycles) sega.cyclesLeft = 0;
  sega.pauseButtonHeld = sega.pauseButtonHeld ? 1 : 0;
  sega.cartRamEverMapped = sega.cartRamEverMapped ? 1 : 0;
  for (LinkRing* link : {&sega.inboundLink, &sega.outboundLink}) {
    link->writeIndex &= kLinkRingBytes - 1;
    link->readIndex &= kLinkRingBytes - 1;
  }
  sega.vdp.spriteHeight = sega.vdp.spriteHeight == 16 ? 16 : 8;
  sega.vdp.lineCounterReload &= 0xFF;
  sega.vdp.backdropIndex = (sega.vdp.backdropIndex & 0x0F) + 16;
  sega.vdp.nameTableBase &= 0x3800;
  sega.vdp.spriteTableBase &= 0x3F00;
  // Register 6's bit 2 picks 0x0000 or 0x2000. Older files may hold 0x0800,
  // 0x1000 or 0x1800, written for values 252-254, whose bit 2 is set.
  sega.vdp.spritePatternBase = sega.vdp.spritePatternBase ? 0x2000 : 0;
}

void BuildImage(uint8_t* image) {
  std::memcpy(image, sega.videoMemory, kVideoRamBytes);
  std::memcpy(image + kVideoRamBytes, sega.SmsMemory + kSmsMemoryStart, kSmsMemoryCarried);
}

}  // namespace

// The 320-byte header; offsets 32 and 296-319 are reserved (written 0,
// ignored when read). 8-bit registers sit zero-extended in 32-bit words.
std::vector<StoredField> SegaStateHeaderFields() {
  return {
      WordField(0, &sega.vdp.controlLatch),       WordField(4, &sega.vdp.accessCode),
      WordField(8, &sega.vdp.firstByte),          BytesField(12, sega.MapperRegs, 4),  // 0xFFFC-0xFFFF in order
      WordField(16, &sega.vdp.hScroll),           WordField(20, &sega.vdp.vScroll),
      WordField(24, &sega.vdp.address),           WordField(28, &sega.InterruptRequest),
      WordField(36, &sega.ggPort5),               WordField(40, &sega.ioControl),
      WordField(44, &sega.vdp.displayEnable),     WordField(48, &sega.vdp.framePending),
      WordField(52, &sega.vdp.frameIrqEnable),    WordField(56, &sega.vdp.linePending),
      WordField(60, &sega.vdp.spriteCollision),   WordField(64, &sega.vdp.spriteShift),
      WordField(68, &sega.vdp.lineIrqEnable),     WordField(72, &sega.vdp.vScrollLock),
      WordField(76, &sega.vdp.spriteHeight),      WordField(80, &sega.vdp.lineCounterReload),
      WordField(84, &sega.vdp.backdropIndex),     WordField(88, &sega.vdp.nameTableBase),
      WordField(92, &sega.vdp.spriteTableBase),   WordField(96, &sega.vdp.spritePatternBase),
      WordField(100, &sega.ggStereo),             WordField(104, &sega.vdp.spriteZoom),
      BytesField(108, sega.videoMemory + kColourRamOffset, kColourRamBytes),
      BlockField(172, kZ80StateBytes, PutZ80, GetZ80),
      BlockField(228, kPsgStateBytes, PutPsg, GetPsg),
  };
}

void SegaStateToBytes(std::vector<uint8_t>* file) {
  file->assign(kStateHeaderBytes, 0);
  PutStoredFields(SegaStateHeaderFields(), file->data());
  std::vector<uint8_t> image(kStateImageBytes);
  BuildImage(image.data());
  EncodeZeroRuns(image.data(), image.size(), file);
  AppendExtensionBlock(SegaStateExtensionFields(), kExtensionVersion, kExtensionFieldBytes, file);
  AppendStateCheck(file);
}

StateFault SegaStateFromBytes(const uint8_t* file, size_t length) {
  size_t payload = 0, extension = 0;
  const StateFault fault =
      CheckStateFile(file, length, kStateHeaderBytes, kStateImageBytes, &payload, &extension);
  if (fault != StateFault::None) return fault;
  // What the file does not hold takes its value right after a reset.
  ResetSegaMachine();
  GetStoredFields(SegaStateHeaderFields(), file);
  ReadExtensionBlock(file + extension, payload - extension, SegaStateExtensionFields(), nullptr);
  RangeRestoredValues();
  RefreshPalette(0xFFFFFFFFu);
  SmsMapRebuild();

  std::vector<uint8_t> image(kStateImageBytes);
  DecodeZeroRuns(file + kStateHeaderBytes, extension - kStateHeaderBytes, image.data(), image.size());
  std::memcpy(sega.videoMemory, image.data(), kVideoRamBytes);
  std::memcpy(sega.SmsMemory + kSmsMemoryStart, image.data() + kVideoRamBytes, kSmsMemoryCarried);
  return StateFault::None;
}
