// The serial port: SB, the byte shifted out and in, and SC, the transfer's
// start (bit 7), the fast clock of the Game Boy Color (bit 1) and the clock's
// source (bit 0: the console's own). A transfer on the console's clock shifts
// one bit each 512 processor cycles (8192 bits a second at normal speed, as
// fast again in double speed), each 16 with the fast clock; with nobody at
// the other end every bit shifted in is 1. A transfer on the partner's clock
// waits for the partner.
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_link.h"
#include "core/gameboy/gb_machine.h"

namespace {

constexpr uint16_t kSb = 0xFF01, kSc = 0xFF02;

int32_t CyclesPerBit() { return (gb.cart.cgbMode && (gb.memoryImage[kSc] & 0x02)) ? 16 : 512; }

void EndTransfer() {
  gb.serial.bitsLeft = 0;
  gb.memoryImage[kSc] &= 0x7F;
  gb.interruptFlags |= 0x08;
}

}  // namespace

uint8_t GbSerialControlRead() {
  // The bits SC does not have read as 1; the Color has the fast clock bit.
  return gb.memoryImage[kSc] | (gb.cart.cgbMode ? 0x7C : 0x7E);
}

void GbSerialControlWrite(uint8_t v) {
  gb.memoryImage[kSc] = v;
  gb.serial.bitsLeft = 0;
  if (!(v & 0x80)) return;
  // The byte a game sends is worth seeing as it goes.
  if (gb.game.byteOut) gb.game.byteOut(gb.memoryImage[kSb]);
  if (!(v & 0x01)) return;  // the partner's clock: nothing moves until it ticks
  gb.serial.incoming = gb.game.serialPartner ? gb.game.serialPartner(gb.memoryImage[kSb]) : 0xFF;
  gb.serial.bitsLeft = 8;
  gb.serial.cyclesToBit = CyclesPerBit();
}

void GbSerialCatchUp(int32_t cycles) {
  GbSerialState& s = gb.serial;
  s.cyclesToBit -= cycles;
  while (s.bitsLeft > 0 && s.cyclesToBit <= 0) {
    // Over the link cable the last bit waits for the partner's byte.
    if (s.bitsLeft == 1 && GbLinkHoldsTransfer()) {
      s.cyclesToBit = 0;
      return;
    }
    const uint8_t in = (s.incoming >> (s.bitsLeft - 1)) & 1;
    gb.memoryImage[kSb] = static_cast<uint8_t>(gb.memoryImage[kSb] << 1 | in);
    if (--s.bitsLeft == 0) {
      EndTransfer();
      return;
    }
    s.cyclesToBit += CyclesPerBit();
  }
}

void GbSerialExternalByte(uint8_t received) {
  if ((gb.memoryImage[kSc] & 0x81) != 0x80) return;  // no transfer waits on the partner's clock
  gb.memoryImage[kSb] = received;
  EndTransfer();
}
