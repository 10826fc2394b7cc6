// Cartridges whose pictures show the parts of the machine a state must carry
// beyond the processor and memory: MBC1's banking mode with 32 KB of RAM in
// four banks, and the MBC3 clock. Each draws a checked background that it
// scrolls from what it reads back at every VBlank.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"

namespace gb_state_carts {

// The start both share: a checked tile over the map, a tone on channel 1,
// the LCD on; then the main loop waits for line 144, runs `frame`, and waits
// for line 144 to pass.
template <typename Frame>
GbCartridge Build(const GbCartridgeSpec& spec, Frame frame) {
  GbCartridge cart(spec);
  constexpr uint16_t kMap = 0x2000;
  std::vector<uint8_t> map(1024);
  for (int i = 0; i < 1024; i++) map[i] = static_cast<uint8_t>(((i & 31) / 3 + (i >> 5) / 2) & 1);
  cart.Place(kMap, map);
  GbCode code;
  code.Di().LdSp(0xFFFE).Io(0x40, 0x00).LdA(0x0A).LdTo(0x0000);  // LCD off; cartridge RAM on
  code.LdHl(0x8010);
  for (int i = 0; i < 8; i++) code.LdA(0x3C).LdHlIncA().LdA(static_cast<uint8_t>(0x0F << (i & 3))).LdHlIncA();
  code.Copy(0x9800, kMap, 1024);
  code.Io(0x47, 0xE4).Io(0x26, 0x80).Io(0x24, 0x77).Io(0x25, 0xFF);
  code.Io(0x11, 0x80).Io(0x12, 0xF3).Io(0x13, 0x00).Io(0x14, 0x86);
  code.Io(0x40, 0x91);
  const uint16_t loop = code.Here();
  code.LdhFrom(0x44).Cp(144).JrNz(loop);
  frame(code);
  const uint16_t wait = code.Here();
  code.LdhFrom(0x44).Cp(144).JrZ(wait).Jr(loop);
  cart.Place(code);
  return cart;
}

// MBC1 in banking mode 1 with 32 KB of RAM: each frame selects RAM bank
// (frame & 3) and ROM bank 1 + (frame & 1), counts in the RAM bank and
// scrolls by that count and by a byte of the ROM bank.
inline GbCartridge Mbc1BankingCartridge() {
  GbCartridgeSpec spec;
  spec.title = "MBC1 MODE 1";
  spec.cartType = 0x03;  // MBC1, RAM, battery
  spec.romSizeCode = 1;  // 64 KB
  spec.ramSizeCode = 3;  // 32 KB
  spec.banks = 4;
  GbCartridge cart = Build(spec, [](GbCode& code) {
    code.LdA(0x01).LdTo(0x6000);                                    // banking mode 1
    code.LdFrom(0xC000).IncA().LdTo(0xC000).Raw({0xE6, 0x03}).LdTo(0x4000);  // RAM bank
    code.LdFrom(0xA000).IncA().LdTo(0xA000).LdhTo(0x43);
    code.LdFrom(0xC000).Raw({0xE6, 0x01}).IncA().LdTo(0x2000);     // ROM bank
    code.LdFrom(0x4000).LdhTo(0x42);
  });
  for (int bank = 1; bank < 4; bank++) cart.image[static_cast<size_t>(bank) * 0x4000] = static_cast<uint8_t>(bank * 24);
  return cart;
}

// MBC3 with its clock: each frame latches the clock, scrolls by its seconds
// and minutes, and counts in the RAM.
inline GbCartridge ClockCartridge() {
  GbCartridgeSpec spec;
  spec.title = "MBC3 CLOCK";
  spec.cartType = 0x10;  // MBC3, clock, RAM, battery
  spec.romSizeCode = 1;
  spec.ramSizeCode = 2;  // 8 KB
  spec.banks = 4;
  return Build(spec, [](GbCode& code) {
    code.LdA(0x00).LdTo(0x6000).LdA(0x01).LdTo(0x6000);  // latch
    code.LdA(0x08).LdTo(0x4000).LdFrom(0xA000).Raw({0x07, 0x07}).LdhTo(0x43);  // seconds x 4
    code.LdA(0x09).LdTo(0x4000).LdFrom(0xA000).LdhTo(0x42);
    code.LdA(0x00).LdTo(0x4000).LdFrom(0xA000).IncA().LdTo(0xA000);
  });
}

}  // namespace gb_state_carts
