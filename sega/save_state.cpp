#include "sega/save_state.h"

#include <cstring>
#include <string>

#include "host/app_state.h"
#include "host/save_files.h"
#include "host/state_encoding.h"
#include "sega/machine.h"
#include "sega/memory.h"
#include "sega/ports.h"
#include "sega/psg.h"
#include "sega/vdp.h"
#include "sega/z80.h"

namespace {

constexpr size_t kColourRamField = 108;
constexpr size_t kZ80Field = 172;
constexpr size_t kPsgField = 228;
constexpr size_t kSmsMemoryStart = 0x4000;
constexpr size_t kSmsMemoryCarried = 40960;
// An encoding longer than this only repeats zero runs past the image's end.
constexpr size_t kLongestUsefulEncoding = 2 * kStateImageBytes;

void BuildImage(uint8_t* image) {
  std::memcpy(image, videoMemory, kVideoRamBytes);
  std::memcpy(image + kVideoRamBytes, SmsMemory + kSmsMemoryStart, kSmsMemoryCarried);
}

}  // namespace

void SegaStateToBytes(std::vector<uint8_t>* file) {
  file->assign(kStateHeaderBytes, 0);
  uint8_t* h = file->data();
  PutStored32(h + 0, vdp.controlLatch);
  PutStored32(h + 4, vdp.accessCode);
  PutStored32(h + 8, vdp.firstByte);
  for (int i = 0; i < 4; i++) h[12 + i] = MapperRegs[i];
  PutStored32(h + 16, static_cast<uint32_t>(vdp.hScroll));
  PutStored32(h + 20, static_cast<uint32_t>(vdp.vScroll));
  PutStored32(h + 24, vdp.address);
  PutStored32(h + 28, InterruptRequest);
  PutStored32(h + 36, ggPort5);
  PutStored32(h + 40, ioControl);
  PutStored32(h + 44, vdp.displayEnable);
  PutStored32(h + 48, vdp.framePending);
  PutStored32(h + 52, vdp.frameIrqEnable);
  PutStored32(h + 56, vdp.linePending);
  PutStored32(h + 60, vdp.spriteCollision);
  PutStored32(h + 64, vdp.spriteShift);
  PutStored32(h + 68, vdp.lineIrqEnable);
  PutStored32(h + 72, vdp.vScrollLock);
  PutStored32(h + 76, vdp.spriteHeight);
  PutStored32(h + 80, static_cast<uint32_t>(vdp.lineCounterReload));
  PutStored32(h + 84, vdp.backdropIndex);
  PutStored32(h + 88, vdp.nameTableBase);
  PutStored32(h + 92, vdp.spriteTableBase);
  PutStored32(h + 96, vdp.spritePatternBase);
  PutStored32(h + 100, ggStereo);
  PutStored32(h + 104, vdp.spriteZoom);
  std::memcpy(h + kColourRamField, videoMemory + kColourRamOffset, kColourRamBytes);
  Z80SaveState(h + kZ80Field);
  PsgStateToBytes(*psgState, h + kPsgField);

  std::vector<uint8_t> image(kStateImageBytes);
  BuildImage(image.data());
  EncodeZeroRuns(image.data(), image.size(), file);
}

void SegaStateFromBytes(const uint8_t* file, size_t length) {
  if (length < kStateHeaderBytes) return;
  const uint8_t* h = file;
  // Flags are restored as stored (any non-zero value is set); values that
  // address video RAM or the map are folded into what register writes give.
  vdp.controlLatch = GetStored32(h + 0) ? 1 : 0;
  vdp.accessCode = h[4] & 0xC0;
  vdp.firstByte = h[8];
  for (int i = 0; i < 4; i++) MapperRegs[i] = h[12 + i];
  vdp.hScroll = static_cast<int32_t>(GetStored32(h + 16) & 0xFF);
  vdp.vScroll = static_cast<int32_t>(GetStored32(h + 20) % 224);
  vdp.address = GetStored32(h + 24) & 0x3FFF;
  InterruptRequest = h[28] & (kNmiRequest | kIrqRequest);
  ggPort5 = h[36];
  ioControl = h[40];
  vdp.displayEnable = GetStored32(h + 44);
  vdp.framePending = GetStored32(h + 48) ? 1 : 0;
  vdp.frameIrqEnable = GetStored32(h + 52);
  vdp.linePending = GetStored32(h + 56) ? 1 : 0;
  vdp.spriteCollision = GetStored32(h + 60) ? 1 : 0;
  vdp.spriteShift = GetStored32(h + 64);
  vdp.lineIrqEnable = GetStored32(h + 68);
  vdp.vScrollLock = GetStored32(h + 72);
  vdp.spriteHeight = GetStored32(h + 76) == 16 ? 16 : 8;
  vdp.lineCounterReload = static_cast<int32_t>(GetStored32(h + 80) & 0xFF);
  vdp.backdropIndex = (GetStored32(h + 84) & 0x0F) + 16;
  vdp.nameTableBase = GetStored32(h + 88) & 0x3800;
  vdp.spriteTableBase = GetStored32(h + 92) & 0x3F00;
  const uint32_t patternBase = GetStored32(h + 96) & 0x3800;
  vdp.spritePatternBase = patternBase > 0x2000 ? 0x2000 : patternBase;
  ggStereo = h[100];
  vdp.spriteZoom = GetStored32(h + 104);
  std::memcpy(videoMemory + kColourRamOffset, h + kColourRamField, kColourRamBytes);
  Z80LoadState(h + kZ80Field);
  PsgStateFromBytes(psgState, h + kPsgField);

  RefreshPalette(0xFFFFFFFFu);
  SmsMapRebuild();

  std::vector<uint8_t> image(kStateImageBytes);
  DecodeZeroRuns(file + kStateHeaderBytes, length - kStateHeaderBytes, image.data(), image.size());
  std::memcpy(videoMemory, image.data(), kVideoRamBytes);
  std::memcpy(SmsMemory + kSmsMemoryStart, image.data() + kVideoRamBytes, kSmsMemoryCarried);
}

void SaveSegaState(int slot) {
  std::vector<uint8_t> file;
  SegaStateToBytes(&file);
  WriteFileAtomically(SaveStatePath(segaSaveStem, slot), file.data(), file.size());
}

void LoadSegaState(int slot) {
  std::vector<uint8_t> file;
  if (!ReadFileStart(SaveStatePath(segaSaveStem, slot), kStateHeaderBytes + kLongestUsefulEncoding, &file)) return;
  SegaStateFromBytes(file.data(), file.size());
}
