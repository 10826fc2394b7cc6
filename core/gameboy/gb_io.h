// The Game Boy's I/O registers: the handlers of the 0xF000-0xFFFF page
// (joypad, serial bytes, timer, interrupt flags, sound, LCD, OAM DMA, and the
// Game Boy Color's speed switch, banks, HDMA and colour palettes, IE), and the
// state they leave for the frame loop, the renderer and the sound unit.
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
extern GbLcdRegs gbLcd;

// ---- Joypad -------------------------------------------------------------------
extern uint8_t padSelect;   // P1 bits 5-4 as written, 0-3
extern uint8_t padRows[4];  // 0 both groups, 1 buttons, 2 directions, 3 none (0xFF)
// Where the bytes a game sends through its serial port go (a write of SC
// with bit 7 set sends SB); null: nowhere. The front end sets it.
extern void (*gbSerialOut)(uint8_t byte);

// ---- Palettes -----------------------------------------------------------------
// 64 colour words, low byte first (red bits 0-4, green 5-9, blue 10-14):
// words 0-31 background palettes 0-7, 32-63 object palettes 0-7.
extern uint8_t paletteRgb15[128];
// RGB565 colours: entry i (0-63) is colour word i; entries 128 + i repeat
// entries 0-31 for background pixels with the priority flag (the renderer
// keeps those).
extern uint16_t paletteHost[256];
constexpr uint16_t kMonoShades[4] = {0x7FFF, 0x5AD6, 0x2D6B, 0x0000};
extern uint32_t bgPaletteIndex;    // used modulo 64; not wrapped on increment
extern uint32_t objPaletteIndex;
extern uint8_t bgPaletteAutoInc;   // 0 or 0x80
extern uint8_t objPaletteAutoInc;
extern uint32_t bgPaletteDirty;    // bit n: background word n written through BCPD
extern uint32_t objPaletteDirty;   // bit n: object word 32 + n written through OCPD

// ---- Game Boy Color banks and HDMA -------------------------------------------
extern int32_t vramBankOffset;     // 0 or 0x2000
extern uint8_t* vramBankBase;      // pageBase of pages 8-9
extern int32_t wramBank;           // 1-7, the work RAM bank at 0xD000
extern uint8_t* wramBankBase;      // host address of that bank
extern uint32_t hdmaSource;        // HDMA1/HDMA2, bits 0-3 zero
extern uint32_t hdmaDest;          // HDMA3/HDMA4, bits 0-3 zero
extern int32_t hdmaRemaining;      // bytes still to copy
extern int32_t hdmaActive;         // 1 while an HBlank DMA runs
extern uint8_t* hdmaSourcePtr;     // host address of the next 16-byte block
extern uint8_t* hdmaDestPtr;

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
extern GbSoundRegs gbSound;

// ---- Wave channel event log ---------------------------------------------------
// One record per wave RAM write and per channel 3 control write, in order.
struct WaveEvent {
  uint8_t line;   // frameLineCount & 0xFF at the write
  uint8_t index;  // 0x00-0x0F wave RAM byte; 0xFF control event
  uint8_t value;  // byte written; control: 0 NR30 on, 1 NR30 off, 2 NR34 trigger
};
static_assert(sizeof(WaveEvent) == 3, "wave events are 3-byte records");
constexpr int32_t kWaveLogCapacity = 65536;
extern WaveEvent* waveLog;     // kWaveLogCapacity records, allocated by GbAllocBlocks
extern int32_t waveLogCount;   // records in use; the sound unit empties the log each frame

// The frame loop's line step within the frame (0-154), the time stamp of wave
// events. Defined with the registers so that they work without the frame loop;
// the frame loop sets it.
extern int32_t frameLineCount;

// ---- Handlers -----------------------------------------------------------------
uint8_t HighPageRead(uint16_t addr);
void HighPageWrite(uint16_t addr, uint8_t value);

// One 16-byte block of a running HBlank DMA; the frame loop calls it on each
// visible line after the pixel-transfer slice.
void GbHdmaLineStep();
// Recomputes hdmaDestPtr and hdmaSourcePtr from hdmaDest and hdmaSource and
// the current mapping (a source in video RAM keeps its pointer). For a
// save-state load, after GbRestoreMapping.
void GbHdmaRestorePointers();
