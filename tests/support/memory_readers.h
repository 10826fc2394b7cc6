// Fixture cartridges of both machines for the cheats and the memory map:
// each frame their program copies the ROM bytes at 0x0200 (0x11) and
// 0x4100 (0x22) to work RAM at 0xC000 and 0xC001 and counts 0xC010 down,
// all the time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"

namespace memory_readers {

inline std::vector<uint8_t> GameBoyReader() {
  GbCartridge cart;
  GbCode code;
  code.Di().LdSp(0xFFFE);
  const uint16_t loop = code.Here();
  code.LdFrom(0x0200).LdTo(0xC000).LdFrom(0x4100).LdTo(0xC001).LdFrom(0xC010).Raw({0x3D}).LdTo(0xC010).Jr(loop);
  cart.Place(code);
  cart.image[0x0200] = 0x11;
  cart.image[0x4100] = 0x22;
  return cart.image;
}

inline std::vector<uint8_t> SegaReader() {
  std::vector<uint8_t> image(0x8000, 0);
  const uint8_t program[] = {
      0xF3, 0x31, 0xF0, 0xDF,  // DI; LD SP,0xDFF0
      0x3A, 0x00, 0x02, 0x32, 0x00, 0xC0,  // LD A,(0x0200); LD (0xC000),A
      0x3A, 0x00, 0x41, 0x32, 0x01, 0xC0,  // LD A,(0x4100); LD (0xC001),A
      0x3A, 0x10, 0xC0, 0x3D, 0x32, 0x10, 0xC0,  // LD A,(0xC010); DEC A; LD (0xC010),A
      0x18, 0xE7,  // JR to the first load
  };
  std::copy(std::begin(program), std::end(program), image.begin());
  image[0x0200] = 0x11;
  image[0x4100] = 0x22;
  return image;
}

}  // namespace memory_readers
