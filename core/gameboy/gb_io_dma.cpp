// OAM DMA and the Game Boy Color's HDMA (general and HBlank). Neither charges
// processor cycles.
#include <cstring>

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"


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
  size_t left = BytesLeftIn(p, gb.memoryImage, 0x10000);
  if (!left) left = BytesLeftIn(p, GbRomBytes(), static_cast<size_t>(gb.cart.romImageBytes));
  if (!left) left = BytesLeftIn(p, romPadBank, 0x4000);
  if (!left) left = BytesLeftIn(p, gb.vramBanks, kGbVramBytes);
  if (!left) left = BytesLeftIn(p, gb.cartRam, kGbCartRamBytes);
  if (!left) left = BytesLeftIn(p, gb.wramBanks, kGbWramBytes);
  return left;
}

void DmaCopy(uint8_t* dst, const uint8_t* src, size_t n) {
  const size_t room = BytesLeftIn(dst, gb.vramBanks, kGbVramBytes);
  if (n > room) n = room;  // the destination is always video RAM
  const size_t have = SourceBytesLeft(src);
  const size_t copied = n < have ? n : have;
  if (copied) CopyBytes(dst, src, copied);
  if (copied < n) std::memset(dst + copied, 0xFF, n - copied);
}

uint8_t* HdmaSourceFor(uint32_t source) {
  switch (source >> 13) {
    case 0: case 1: return gb.pageBase[0] + source;  // bank 0, or the bank MBC1 shows there
    case 2: case 3: return gb.cart.romBankBase + source;
    case 4: return gb.hdmaSourcePtr;  // video RAM as source: the pointer stays
    case 5: return gb.cart.ramBankBase + source;
    case 6: return (source & 0x1000) ? gb.wramBankBase + (source & 0x0FFF) : gb.memoryImage + source;
    default: return gb.memoryImage + source - 0x2000;
  }
}

void HdmaBlock() {
  DmaCopy(gb.hdmaDestPtr, gb.hdmaSourcePtr, 16);
  gb.hdmaSource = (gb.hdmaSource + 16) & 0xFFFF;
  gb.hdmaDest = (gb.hdmaDest + 16) & 0xFFFF;
  gb.hdmaRemaining -= 16;
  gb.hdmaDestPtr += 16;
  if (gb.hdmaSourcePtr) gb.hdmaSourcePtr += 16;  // no video RAM source taken yet: it keeps reading 0xFF
  if (gb.hdmaRemaining <= 0) {
    gb.hdmaRemaining = 0;
    gb.hdmaActive = 0;
  }
}

void Hdma5Write(uint8_t v) {
  if (gb.hdmaActive && !(v & 0x80)) {
    gb.hdmaActive = 0;  // a running HBlank DMA is stopped
    return;
  }
  gb.hdmaRemaining = ((v & 0x7F) + 1) * 16;
  gb.hdmaDest = (gb.hdmaDest & 0x1FFF) | 0x8000;
  gb.hdmaDestPtr = gb.vramBanks + gb.vramBankOffset + (gb.hdmaDest & 0x1FF0);
  if (gb.hdmaDest + gb.hdmaRemaining > 0xA000) gb.hdmaRemaining = static_cast<int32_t>(0xA000 - gb.hdmaDest);
  gb.hdmaSourcePtr = HdmaSourceFor(gb.hdmaSource);
  if (v & 0x80) {
    gb.hdmaActive = 1;
    HdmaBlock();
    return;
  }
  gb.hdmaActive = 0;
  DmaCopy(gb.hdmaDestPtr, gb.hdmaSourcePtr, static_cast<size_t>(gb.hdmaRemaining));
  gb.hdmaSource = (gb.hdmaSource + gb.hdmaRemaining) & 0xFFFF;
  gb.hdmaDest = (gb.hdmaDest + gb.hdmaRemaining) & 0xFFFF;
}

}  // namespace

void GbOamDma(uint8_t v) {
  const uint8_t* source;
  switch (v >> 5) {
    case 0: case 1: source = gb.pageBase[0] + v * 0x100; break;
    case 2: case 3: source = gb.cart.romBankBase + v * 0x100; break;
    case 4: source = gb.vramBanks + gb.vramBankOffset + (v & 0x1F) * 0x100; break;
    case 5: source = gb.cart.ramBankBase + v * 0x100; break;  // whether or not RAM is enabled
    case 6:
      source = v < 0xD0 ? gb.memoryImage + v * 0x100 : gb.wramBankBase + (v & 0x0F) * 0x100;
      break;
    // 0xE000-0xFFFF: the work RAM under it, 0x2000 lower.
    case 7:
      source = v < 0xF0 ? gb.memoryImage + (v - 0x20) * 0x100 : gb.wramBankBase + (v & 0x0F) * 0x100;
      break;
    default: source = gb.memoryImage; break;  // not reached: v >> 5 is 0-7
  }
  CopyBytes(gb.memoryImage + 0xFE00, source, 160);
}

uint8_t GbHdmaRegisterRead(uint16_t addr) {
  switch (addr) {
    case 0xFF51: return static_cast<uint8_t>(gb.hdmaSource >> 8);
    case 0xFF52: return static_cast<uint8_t>(gb.hdmaSource);
    case 0xFF53: return static_cast<uint8_t>(gb.hdmaDest >> 8);
    case 0xFF54: return static_cast<uint8_t>(gb.hdmaDest);
    default: return gb.hdmaActive ? static_cast<uint8_t>(((gb.hdmaRemaining >> 4) - 1) & 0x7F) : 0xFF;
  }
}

void GbHdmaRegisterWrite(uint16_t addr, uint8_t v) {
  switch (addr) {
    case 0xFF51: gb.hdmaSource = (gb.hdmaSource & 0x00F0) | v << 8; break;
    case 0xFF52: gb.hdmaSource = (gb.hdmaSource & 0xFF00) | (v & 0xF0); break;
    case 0xFF53: gb.hdmaDest = (gb.hdmaDest & 0x00F0) | v << 8; break;
    case 0xFF54: gb.hdmaDest = (gb.hdmaDest & 0xFF00) | (v & 0xF0); break;
    default: Hdma5Write(v); break;
  }
}

void GbHdmaLineStep() {
  if (gb.hdmaActive) HdmaBlock();
}

void GbHdmaRestorePointers() {
  gb.hdmaDestPtr = gb.vramBanks + gb.vramBankOffset + (gb.hdmaDest & 0x1FF0);
  gb.hdmaSourcePtr = HdmaSourceFor(gb.hdmaSource & 0xFFF0);
}
