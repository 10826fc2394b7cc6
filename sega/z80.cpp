// The Z80 core: reset, interrupt entry and the run loop.
#include "sega/z80.h"

#include <cstdlib>

#include "sega/memory.h"

Z80State z80;
uint8_t InterruptRequest = 0;

namespace {
uint8_t UnconnectedPortRead(uint8_t) { return 0xFF; }
void UnconnectedPortWrite(uint8_t, uint8_t, int32_t) {}
}  // namespace

Z80PortReadFn z80PortRead = UnconnectedPortRead;
Z80PortWriteFn z80PortWrite = UnconnectedPortWrite;

void Z80Reset() {
  z80 = Z80State{};
  z80.F = 0x40;
  z80.IX = 0xFFFF;
  z80.IY = 0xFFFF;
  z80.SP = 0xFF00;
  z80.busByte = 0xFF;
  z80.R = static_cast<uint8_t>(std::rand());
}

uint8_t Z80Interrupt(uint16_t&) { return 0; }
void Z80Run(int32_t) {}
void Z80SaveState(uint8_t[kZ80StateBytes]) {}
void Z80LoadState(const uint8_t[kZ80StateBytes]) {}
