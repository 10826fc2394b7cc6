// OAM DMA and the Game Boy Color's HDMA (general and HBlank). Neither charges
// processor cycles.
#include <cstring>

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"
#include "host/rom_loader.h"

uint32_t hdmaSource = 0;
uint32_t hdmaDest = 0;
int32_t hdmaRemaining = 0;
int32_t hdmaActive = 0;
uint8_t* hdmaSourcePtr = nullptr;
uint8_t* hdmaDestPtr = nullptr;

namespace {

// Bytes from p to the end of the block [start, start + length), or 0 when p
// is not inside it.
size_t BytesLeftIn(const uint8_t* p, const uint8_t* start, size_t length) {
  if (start == nullptr) return 0;
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto begin = reinterpret_cast<uintptr_t>(start);
  if (at < begin || at >= begin + length) return 0;
  return begin + length - at;
}

// How far a DMA source pointer may be read. A source pointer is taken once
// per transfer and then advanced, so a transfer that runs past the end of a
// bank would leave the block it started in; the bytes past the block read
// 0xFF instead.
size_t SourceBytesLeft(const uint8_t* p) {
  size_t left = BytesLeftIn(p, GbMemoryImage, 0x10000);
  if (!left) left = BytesLeftIn(p, GbRomImage, static_cast<size_t>(gbCart.romImageBytes));
  if (!left) left = BytesLeftIn(p, romPadBank, 0x4000);
  if (!left) left = BytesLeftIn(p, vramBanks, kGbVramBytes);
  if (!left) left = BytesLeftIn(p, cartRam, kGbCartRamBytes);
  if (!left) left = BytesLeftIn(p, wramBanks, kGbWramBytes);
  return left;
}

void DmaCopy(uint8_t* dst, const uint8_t* src, size_t n) {
  const size_t room = BytesLeftIn(dst, vramBanks, kGbVramBytes);
  if (n > room) n = room;  // the destination is always video RAM
  const size_t have = SourceBytesLeft(src);
  const size_t copied = n < have ? n : have;
  if (copied) CopyBytes(dst, src, copied);
  if (copied < n) std::memset(dst + copied, 0xFF, n - copied);
}

uint8_t* HdmaSourceFor(uint32_t source) {
  switch (source >> 13) {
    case 0: case 1: return pageBase[0] + source;  // bank 0, or the bank MBC1 shows there
    case 2: case 3: return gbCart.romBankBase + source;
    case 4: return hdmaSourcePtr;  // video RAM as source: the pointer stays
    case 5: return gbCart.ramBankBase + source;
    case 6: return (source & 0x1000) ? wramBankBase + (source & 0x0FFF) : GbMemoryImage + source;
    default: return GbMemoryImage + source - 0x2000;
  }
}

void HdmaBlock() {
  DmaCopy(hdmaDestPtr, hdmaSourcePtr, 16);
  hdmaSource = (hdmaSource + 16) & 0xFFFF;
  hdmaDest = (hdmaDest + 16) & 0xFFFF;
  hdmaRemaining -= 16;
  hdmaDestPtr += 16;
  if (hdmaSourcePtr) hdmaSourcePtr += 16;  // no video RAM source taken yet: it keeps reading 0xFF
  if (hdmaRemaining <= 0) {
    hdmaRemaining = 0;
    hdmaActive = 0;
  }
}

void Hdma5Write(uint8_t v) {
  if (hdmaActive && !(v & 0x80)) {
    hdmaActive = 0;  // a running HBlank DMA is stopped
    return;
  }
  hdmaRemaining = ((v & 0x7F) + 1) * 16;
  hdmaDest = (hdmaDest & 0x1FFF) | 0x8000;
  hdmaDestPtr = vramBanks + vramBankOffset + (hdmaDest & 0x1FF0);
  if (hdmaDest + hdmaRemaining > 0xA000) hdmaRemaining = static_cast<int32_t>(0xA000 - hdmaDest);
  hdmaSourcePtr = HdmaSourceFor(hdmaSource);
  if (v & 0x80) {
    hdmaActive = 1;
    HdmaBlock();
    return;
  }
  hdmaActive = 0;
  DmaCopy(hdmaDestPtr, hdmaSourcePtr, static_cast<size_t>(hdmaRemaining));
  hdmaSource = (hdmaSource + hdmaRemaining) & 0xFFFF;
  hdmaDest = (hdmaDest + hdmaRemaining) & 0xFFFF;
}

}  // namespace

void GbOamDma(uint8_t v) {
  const uint8_t* source;
  switch (v >> 5) {
    case 0: case 1: source = pageBase[0] + v * 0x100; break;
    case 2: case 3: source = gbCart.romBankBase + v * 0x100; break;
    case 4: source = vramBanks + vramBankOffset + (v & 0x1F) * 0x100; break;
    case 5: source = gbCart.ramBankBase + v * 0x100; break;  // whether or not RAM is enabled
    case 6:
      source = v < 0xD0 ? GbMemoryImage + v * 0x100 : wramBankBase + (v & 0x0F) * 0x100;
      break;
    default: source = GbMemoryImage + (v - 0x20) * 0x100; break;
  }
  CopyBytes(GbMemoryImage + 0xFE00, source, 160);
}

uint8_t GbHdmaRegisterRead(uint16_t addr) {
  switch (addr) {
    case 0xFF51: return static_cast<uint8_t>(hdmaSource >> 8);
    case 0xFF52: return static_cast<uint8_t>(hdmaSource);
    case 0xFF53: return static_cast<uint8_t>(hdmaDest >> 8);
    case 0xFF54: return static_cast<uint8_t>(hdmaDest);
    default: return hdmaActive ? static_cast<uint8_t>(((hdmaRemaining >> 4) - 1) & 0x7F) : 0xFF;
  }
}

void GbHdmaRegisterWrite(uint16_t addr, uint8_t v) {
  switch (addr) {
    case 0xFF51: hdmaSource = (hdmaSource & 0x00F0) | v << 8; break;
    case 0xFF52: hdmaSource = (hdmaSource & 0xFF00) | (v & 0xF0); break;
    case 0xFF53: hdmaDest = (hdmaDest & 0x00F0) | v << 8; break;
    case 0xFF54: hdmaDest = (hdmaDest & 0xFF00) | (v & 0xF0); break;
    default: Hdma5Write(v); break;
  }
}

void GbHdmaLineStep() {
  if (hdmaActive) HdmaBlock();
}

void GbHdmaRestorePointers() {
  hdmaDestPtr = vramBanks + vramBankOffset + (hdmaDest & 0x1FF0);
  hdmaSourcePtr = HdmaSourceFor(hdmaSource & 0xFFF0);
}
