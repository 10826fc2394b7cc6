// The Game Boy's I/O registers: the handlers of the 0xF000-0xFFFF page
// (joypad, serial bytes, timer, interrupt flags, sound, LCD, OAM DMA, and the
// Game Boy Color's speed switch, banks, HDMA and colour palettes, IE), and the
// records of the state they leave for the frame loop, the renderer and the
// sound unit (held in the machine's record, gb_machine.h).
#pragma once

#include <cstdint>

// ---- LCD registers ------------------------------------------------------------
// As written; the frame loop advances ly and keeps bits 0-2 of stat.
struct GbLcdRegs {
  uint8_t lcdc = 0;
  uint8_t stat = 0;  // bits 3-6 from writes, 0-2 (mode, coincidence) from the frame loop
  uint8_t scy = 0;
  uint8_t scx = 0;
  uint8_t ly = 0;
  uint8_t lyc = 0;
  uint8_t wy = 0;
  int32_t wxMinus7 = 0;  // WX - 7
};

// ---- Serial port -------------------------------------------------------------
// A transfer under way shifts SB out and the partner's bits in, one bit per
// clock: the console's own clock (SC bit 0 set) or the partner's.
struct GbSerialState {
  int32_t bitsLeft = 0;     // bits still to shift (0: no transfer on the internal clock)
  int32_t cyclesToBit = 0;  // processor cycles to the next bit
  uint8_t incoming = 0xFF;  // the byte shifted in: all 1s with nobody at the other end
};
// The other end of the link cable: given the byte sent, the byte it sends
// back, exchanged as a transfer on the internal clock starts.
using GbSerialPartner = uint8_t (*)(uint8_t sent);

// ---- Palettes -----------------------------------------------------------------
// Colour words: red bits 0-4, green 5-9, blue 10-14. The monochrome shades,
// lightest first:
constexpr uint16_t kMonoShades[4] = {0x7FFF, 0x5AD6, 0x2D6B, 0x0000};

// ---- Sound registers ----------------------------------------------------------
// Channel values derived from register writes (lengths in output samples at
// 44100 Hz: L(x) = x * 172). The sound unit counts them down and sets chNOn.
struct GbSoundRegs {
  int32_t ch1SweepRate = 0, ch1SweepCount = 0;
  int32_t ch1Length = 0, ch1LengthReload = 0;
  int32_t ch1Volume = 0, ch1VolumeReload = 0;
  int32_t ch1EnvelopeRate = 0, ch1EnvelopeCount = 0;
  int32_t ch1FrequencyReg = 0, ch1Frequency = 0;
  int32_t ch2Length = 0, ch2LengthReload = 0;
  int32_t ch2Volume = 0, ch2VolumeReload = 0;
  int32_t ch2EnvelopeRate = 0, ch2EnvelopeCount = 0;
  int32_t ch2Frequency = 0;
  int32_t ch3Length = 0, ch3LengthReload = 0;
  int32_t ch3Frequency = 0;
  int32_t ch4Length = 0, ch4LengthReload = 0;
  int32_t ch4Volume = 0, ch4VolumeReload = 0;
  int32_t ch4EnvelopeRate = 0, ch4EnvelopeCount = 0;
  int32_t ch4NoiseStep = 0;
  int32_t ch1On = 0, ch2On = 0, ch3On = 0, ch4On = 0;
};

// ---- Wave channel event log ---------------------------------------------------
// One record per wave RAM write and per channel 3 control write, in order.
struct WaveEvent {
  uint8_t line;   // gb.frameLineCount & 0xFF at the write
  uint8_t index;  // 0x00-0x0F wave RAM byte; 0xFF control event
  uint8_t value;  // byte written; control: 0 NR30 on, 1 NR30 off, 2 NR34 trigger
};
static_assert(sizeof(WaveEvent) == 3, "wave events are 3-byte records");
constexpr int32_t kWaveLogCapacity = 65536;

// The colour words of BGP, OBP0 and OBP1 made again from the registers, in
// the player's shades (a monochrome game only).
void GbRefreshMonoPalettes();

// ---- Handlers -----------------------------------------------------------------
uint8_t HighPageRead(uint16_t addr);
void HighPageWrite(uint16_t addr, uint8_t value);

// The joypad lines P10-P13 as the selected rows drive them (0: pressed),
// and their change from `before`: a line that falls requests the joypad
// interrupt and ends a STOP.
uint8_t GbPadLines();
void GbPadLinesChanged(uint8_t before);

// Moves a transfer on the internal clock on by `cycles` processor cycles;
// at its end SC bit 7 clears and the serial interrupt is requested.
void GbSerialCatchUp(int32_t cycles);
// A transfer's end on the partner's clock (a later link cable) takes the
// byte the partner sent.
void GbSerialExternalByte(uint8_t received);

// One 16-byte block of a running HBlank DMA; the frame loop calls it on each
// visible line after the pixel-transfer slice.
void GbHdmaLineStep();
// Recomputes gb.hdmaDestPtr and gb.hdmaSourcePtr from gb.hdmaDest and gb.hdmaSource and
// the current mapping (a source in video RAM keeps its pointer). For a
// save-state load, after GbRestoreMapping.
void GbHdmaRestorePointers();
