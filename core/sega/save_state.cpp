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
void PutPsg(uint8_t* at) { PsgStateToBytes(*psgState, at); }
void GetPsg(const uint8_t* at) { PsgStateFromBytes(psgState, at); }


// Flags stay as stored (any non-zero value is set); values that address
// video RAM or the map are folded into what register writes give.
void RangeRestoredValues() {
  vdp.controlLatch = vdp.controlLatch ? 1 : 0;
  vdp.accessCode &= 0xC0;
  vdp.hScroll &= 0xFF;
  vdp.vScroll = static_cast<int32_t>(static_cast<uint32_t>(vdp.vScroll) % 224);
  vdp.address &= 0x3FFF;
  InterruptRequest &= kNmiRequest | kIrqRequest;
  vdp.framePending = vdp.framePending ? 1 : 0;
  vdp.linePending = vdp.linePending ? 1 : 0;
  vdp.spriteCollision = vdp.spriteCollision ? 1 : 0;
  vdp.spriteHeight = vdp.spriteHeight == 16 ? 16 : 8;
  vdp.lineCounterReload &= 0xFF;
  vdp.backdropIndex = (vdp.backdropIndex & 0x0F) + 16;
  vdp.nameTableBase &= 0x3800;
  vdp.spriteTableBase &= 0x3F00;
  vdp.spritePatternBase &= 0x3800;
  if (vdp.spritePatternBase > 0x2000) vdp.spritePatternBase = 0x2000;
}

void BuildImage(uint8_t* image) {
  std::memcpy(image, videoMemory, kVideoRamBytes);
  std::memcpy(image + kVideoRamBytes, SmsMemory + kSmsMemoryStart, kSmsMemoryCarried);
}

}  // namespace

// The 320-byte header; offsets 32 and 296-319 are reserved (written 0,
// ignored when read). 8-bit registers sit zero-extended in 32-bit words.
std::vector<StoredField> SegaStateHeaderFields() {
  return {
      WordField(0, &vdp.controlLatch),       WordField(4, &vdp.accessCode),
      WordField(8, &vdp.firstByte),          BytesField(12, MapperRegs, 4),  // 0xFFFC-0xFFFF in order
      WordField(16, &vdp.hScroll),           WordField(20, &vdp.vScroll),
      WordField(24, &vdp.address),           WordField(28, &InterruptRequest),
      WordField(36, &ggPort5),               WordField(40, &ioControl),
      WordField(44, &vdp.displayEnable),     WordField(48, &vdp.framePending),
      WordField(52, &vdp.frameIrqEnable),    WordField(56, &vdp.linePending),
      WordField(60, &vdp.spriteCollision),   WordField(64, &vdp.spriteShift),
      WordField(68, &vdp.lineIrqEnable),     WordField(72, &vdp.vScrollLock),
      WordField(76, &vdp.spriteHeight),      WordField(80, &vdp.lineCounterReload),
      WordField(84, &vdp.backdropIndex),     WordField(88, &vdp.nameTableBase),
      WordField(92, &vdp.spriteTableBase),   WordField(96, &vdp.spritePatternBase),
      WordField(100, &ggStereo),             WordField(104, &vdp.spriteZoom),
      BytesField(108, videoMemory + kColourRamOffset, kColourRamBytes),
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
  AppendStateCheck(file);
}

StateFault SegaStateFromBytes(const uint8_t* file, size_t length) {
  size_t payload = 0;
  const StateFault fault = CheckStateFile(file, length, kStateHeaderBytes, kStateImageBytes, &payload);
  if (fault != StateFault::None) return fault;
  GetStoredFields(SegaStateHeaderFields(), file);
  RangeRestoredValues();
  RefreshPalette(0xFFFFFFFFu);
  SmsMapRebuild();

  std::vector<uint8_t> image(kStateImageBytes);
  DecodeZeroRuns(file + kStateHeaderBytes, payload - kStateHeaderBytes, image.data(), image.size());
  std::memcpy(videoMemory, image.data(), kVideoRamBytes);
  std::memcpy(SmsMemory + kSmsMemoryStart, image.data() + kVideoRamBytes, kSmsMemoryCarried);
  return StateFault::None;
}

