// The I/O port decoder of the Game Gear / Master System: pads, the Game
// Gear's ports 0-6 with the link port, the counters, VDP and PSG ports, and
// the homebrew debug console.
#pragma once

#include <cstdint>

constexpr int kLinkRingBytes = 2048;

// One direction of the Game Gear link: serial bytes and the parallel output
// of the unit that writes it.
struct LinkRing {
  uint32_t writeIndex;  // 0 to 2047
  uint32_t readIndex;   // 0 to 2047
  uint8_t parallelByte;
  uint8_t ring[kLinkRingBytes];
};

// Where the text a homebrew game writes to port 0xFD goes; null: nowhere.
// Set from the game's image when it starts; no part of the state.
extern void (*debugConsoleOut)(uint8_t byte);

uint8_t SmsPortRead(uint8_t port);
// cyclesToGo: the processor's budget left after the writing instruction.
void SmsPortWrite(uint8_t port, uint8_t value, int32_t cyclesToGo);
// Pad port values from the console buttons held (PadBits order); once
// before every frame. On the Master System a press of Pause (not holding
// it) requests the non-maskable interrupt.
void UpdatePadPorts(uint32_t pad);

// The partner's parallel lines as they arrive (7 bits).
uint8_t Cross(uint8_t value);
// V counter for a line being executed.
uint8_t VCounter(int line);
void ResetLinkRings();
