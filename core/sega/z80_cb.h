// The CB group: rotates and shifts (SLL among them), BIT, RES and SET on a
// register or (HL).
// One case per opcode; the eight operands of an operation share its body.
#pragma once

#include "core/sega/z80_ops.h"

// An operation applied to B, C, D, E, H, L, (HL), A: 8 cycles, 15 with (HL).
#define Z80_CB_UPDATE(base, apply)                                                       \
  case base + 0: sega.z80.B = apply(sega.z80.B); budget -= 8; break;                               \
  case base + 1: sega.z80.C = apply(sega.z80.C); budget -= 8; break;                               \
  case base + 2: sega.z80.D = apply(sega.z80.D); budget -= 8; break;                               \
  case base + 3: sega.z80.E = apply(sega.z80.E); budget -= 8; break;                               \
  case base + 4: sega.z80.H = apply(sega.z80.H); budget -= 8; break;                               \
  case base + 5: sega.z80.L = apply(sega.z80.L); budget -= 8; break;                               \
  case base + 6: SmsWriteByte(sega.z80.HL, apply(SmsReadByte(sega.z80.HL))); budget -= 15; break; \
  case base + 7: sega.z80.A = apply(sega.z80.A); budget -= 8; break;

// BIT b on the eight operands: 8 cycles, 12 with (HL).
#define Z80_CB_BIT(base, bit)                                           \
  case base + 0: Z80Bit(bit, sega.z80.B); budget -= 8; break;                \
  case base + 1: Z80Bit(bit, sega.z80.C); budget -= 8; break;                \
  case base + 2: Z80Bit(bit, sega.z80.D); budget -= 8; break;                \
  case base + 3: Z80Bit(bit, sega.z80.E); budget -= 8; break;                \
  case base + 4: Z80Bit(bit, sega.z80.H); budget -= 8; break;                \
  case base + 5: Z80Bit(bit, sega.z80.L); budget -= 8; break;                \
  case base + 6: Z80Bit(bit, SmsReadByte(sega.z80.HL)); budget -= 12; break; \
  case base + 7: Z80Bit(bit, sega.z80.A); budget -= 8; break;

#define Z80_CB_RES(base, bit) Z80_CB_UPDATE(base, [](uint8_t v) { return Z80Res(bit, v); })
#define Z80_CB_SET(base, bit) Z80_CB_UPDATE(base, [](uint8_t v) { return Z80Set(bit, v); })

[[gnu::always_inline]] inline Z80Resume Z80ExecuteCb(const uint8_t* p, uint16_t pc, int32_t budget) {
  pc = static_cast<uint16_t>(pc + 1);
  switch (p[1]) {
    Z80_CB_UPDATE(0x00, Z80Rlc)
    Z80_CB_UPDATE(0x08, Z80Rrc)
    Z80_CB_UPDATE(0x10, Z80Rl)
    Z80_CB_UPDATE(0x18, Z80Rr)
    Z80_CB_UPDATE(0x20, Z80Sla)
    Z80_CB_UPDATE(0x28, Z80Sra)
    Z80_CB_UPDATE(0x30, Z80Sll)
    Z80_CB_UPDATE(0x38, Z80Srl)
    Z80_CB_BIT(0x40, 0)
    Z80_CB_BIT(0x48, 1)
    Z80_CB_BIT(0x50, 2)
    Z80_CB_BIT(0x58, 3)
    Z80_CB_BIT(0x60, 4)
    Z80_CB_BIT(0x68, 5)
    Z80_CB_BIT(0x70, 6)
    Z80_CB_BIT(0x78, 7)
    Z80_CB_RES(0x80, 0)
    Z80_CB_RES(0x88, 1)
    Z80_CB_RES(0x90, 2)
    Z80_CB_RES(0x98, 3)
    Z80_CB_RES(0xA0, 4)
    Z80_CB_RES(0xA8, 5)
    Z80_CB_RES(0xB0, 6)
    Z80_CB_RES(0xB8, 7)
    Z80_CB_SET(0xC0, 0)
    Z80_CB_SET(0xC8, 1)
    Z80_CB_SET(0xD0, 2)
    Z80_CB_SET(0xD8, 3)
    Z80_CB_SET(0xE0, 4)
    Z80_CB_SET(0xE8, 5)
    Z80_CB_SET(0xF0, 6)
    Z80_CB_SET(0xF8, 7)
  }
  return {budget, pc, 0};
}
