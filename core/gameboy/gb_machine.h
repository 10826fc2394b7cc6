// The Game Boy and Game Boy Color machine as one record: every value its
// behaviour depends on, from the processor's registers to the memory banks
// and the sound output's carry-over. There is one machine, `gb`; the
// functions of the other files work over it. A reset is a fresh record with
// the game (its image, names, battery RAM and clock) carried over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/band_limited_steps.h"
#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_sound.h"
#include "core/machine_face.h"

// What the game brings and a reset keeps: the image and what is read from
// it once, its names, the battery sizes and the player's choices.
struct GbGame {
  std::vector<uint8_t> rom;  // the file padded with 0xFF to whole 16 KB banks, at least 32 KB
  int32_t fileBytes = 0;     // the file's own length
  std::string title;         // as the window shows it
  std::string saveStem;      // of "<stem>.sav", "<stem>.sv0" ...
  size_t batteryBytes = 0;   // battery RAM the cartridge keeps (0: none)
  bool batteryFile = false;  // keeps a battery file (also a clock cartridge without RAM)
  GbModel model = GbModel::Automatic;  // which console runs it (Automatic: the header says)
  ByteSink byteOut = nullptr;  // the bytes the serial port sends
  GbSerialPartner serialPartner = nullptr;  // the link cable's other end (nullptr: none)
  MachineOptions options;
  uint16_t monoHost[4] = {};   // RGB565 of the four monochrome shades (derived from options)
};

// One output side of the sound, band-limited (core/band_limited_steps.h):
// 1, 2 and 4 in one mix, 3 in another, each with the volumes it is weighed by.
struct GbMix {
  StepBuffer buffer[2];
  int32_t channels = 0;  // the layout the buffers hold, 0 before the first block
  int32_t vol[2] = {0, 0};
};

// Where the running frame's samples go: the line step writes the half
// frames at `filled`, which each one moves on.
struct GbSampleBlock {
  int16_t* data = nullptr;  // nullptr: no samples this frame
  int32_t count = 0;        // samples, a pair counting two
  int32_t filled = 0;
};

struct GbMachine {
  // ---- Processor, timer, interrupts, speed
  GbCpuState cpu;
  GbTimerState timer;
  uint8_t interruptFlags = 0;   // IF: 0 VBlank, 1 STAT, 2 timer, 3 serial, 4 joypad; bits 5-7 as written
  uint8_t interruptEnable = 0;  // IE
  int32_t speedFactor = 1;      // 1 normal speed, 2 Game Boy Color double speed
  int32_t speedSwitchArmed = 0; // KEY1 bit 0 as last written; a STOP then switches speed

  // ---- Serial port
  GbSerialState serial;

  // ---- LCD and joypad
  GbLcdRegs lcd;
  uint8_t padSelect = 0;                          // P1 bits 5-4 as written, 0-3
  uint8_t padRows[4] = {0xCF, 0xDF, 0xEF, 0xFF};  // 0 both groups, 1 buttons, 2 directions, 3 none
  int32_t windowLineCounter = 0;  // lines the window has drawn in this frame
  uint8_t windowTriggered = 0;    // LY has equalled WY with the window enabled in this frame
  uint8_t lcdFirstFrame = 0;      // switched on and no frame finished since: the LCD shows nothing yet
  uint8_t statLine = 0;           // the STAT interrupt line is up (an enabled condition holds)

  // ---- Palettes
  // 64 colour words, low byte first: 0-31 background palettes, 32-63 object palettes.
  uint8_t paletteRgb15[128] = {};
  // RGB565 colours of the words; entries 128 + i repeat 0-31 for background
  // pixels with the priority flag. Derived from paletteRgb15.
  uint16_t paletteHost[256] = {};
  uint32_t bgPaletteIndex = 0;  // used modulo 64; not wrapped on increment
  uint32_t objPaletteIndex = 0;
  uint8_t bgPaletteAutoInc = 0;  // 0 or 0x80
  uint8_t objPaletteAutoInc = 0;
  uint32_t bgPaletteDirty = 0;   // bit n: background word n written through BCPD
  uint32_t objPaletteDirty = 0;  // bit n: object word 32 + n written through OCPD

  // ---- Game Boy Color banks and HDMA
  int32_t vramBankOffset = 0;       // 0 or 0x2000
  uint8_t* vramBankBase = nullptr;  // pageBase of pages 8-9 (derived)
  int32_t wramBank = 1;             // 1-7, the work RAM bank at 0xD000
  uint8_t* wramBankBase = nullptr;  // host address of that bank (derived)
  uint32_t hdmaSource = 0;          // HDMA1/HDMA2, bits 0-3 zero
  uint32_t hdmaDest = 0;            // HDMA3/HDMA4, bits 0-3 zero
  int32_t hdmaRemaining = 0;        // bytes still to copy
  int32_t hdmaActive = 0;           // 1 while an HBlank DMA runs
  uint8_t* hdmaSourcePtr = nullptr; // host address of the next 16-byte block
  uint8_t* hdmaDestPtr = nullptr;

  // ---- Cartridge
  GbCartState cart;
  GbClockState clock;

  // ---- Sound
  GbSoundRegs sound;
  GbSoundGenerator soundGen;
  GbMix squareMix, waveMix;
  int32_t shown[4][2] = {};     // what each channel adds to each side now, before NR50
  int32_t outputChannels = 1;   // of the frame's sound sink
  WaveEvent waveLog[kWaveLogCapacity] = {};
  int32_t waveLogCount = 0;     // records in use; the sound unit empties the log each frame

  // ---- The frame
  int32_t frameLineCount = 0;   // line step within the frame (0-154), the time stamp of wave events
  uint32_t frameNumber = 0;     // frames begun with the LCD on (counted at LY 0)
  GbSampleBlock samples;        // this frame's sound sink
  uint8_t* picture = nullptr;   // this frame's picture (nullptr: nothing drawn)
  int32_t picturePitch = 0;
  uint8_t pictureBlanked = 0;   // this frame has cleared its picture to the LCD-off colour

  // ---- Memory
  GbPageHandlers pageHandlers[16] = {};  // derived from the controller kind
  uint8_t* pageBase[16] = {};            // derived from the selected banks
  // Address-space image (0x0000-0x3FFF bank 0's copy, 0xC000-0xCFFF work
  // RAM bank 0, 0xF000-0xFFFF the register page, OAM and high RAM).
  uint8_t memoryImage[0x10000] = {};
  uint8_t handlerFlags[0x10000] = {};  // bit 1 read handler, bit 0 write handler, 2-3 watched (derived)
  uint8_t vramBanks[kGbVramBytes] = {};
  uint8_t wramBanks[kGbWramBytes] = {};
  uint8_t cartRam[kGbCartRamBytes] = {};

  GbGame game;
};

extern GbMachine gb;

// The image's bytes as mapped: `game.rom`.
inline uint8_t* GbRomBytes() { return gb.game.rom.data(); }

// An MBC3 with a clock whose RAM bank register selects a clock register
// (4 and up), which no RAM bank mask applies to.
inline bool GbClockRegisterSelected() {
  return gb.cart.mbcType == 3 && gb.cart.rtcPresent && gb.cart.ramBank >= 4;
}

// The banking mode a controller starts in: MBC1 in mode 0, the combined kind
// in mode 1.
inline int32_t GbStartBankingMode() { return gb.cart.mbcType == 6 ? 1 : 0; }

// ---- Byte access --------------------------------------------------------------

// The first watched byte (bits 2 and 3 of handlerFlags, core/gameboy/gb_debug.h)
// read or written since the debugger last heard: address | kGbHitWrite or
// kGbHitRead; 0: none. The debugger hears of it before the next
// instruction: the hook the run loop calls then is swapped for one that
// tells of the hit first (gbHitHook), so the access adds two stores to the
// out-of-line path below and the loop tests nothing more per instruction.
struct DebugHook;
extern const DebugHook* gbDebugHook;
extern const DebugHook* const gbHitHook;
constexpr uint32_t kGbHitRead = 0x10000, kGbHitWrite = 0x20000;
extern uint32_t gbWatchHit;
GB_ALWAYS_INLINE void GbNoteWatched(uint16_t addr, uint32_t kind) {
  if (!gbWatchHit) {
    gbWatchHit = addr | kind;
    gbDebugHook = gbHitHook;
  }
}

// A byte whose flags send it past plain memory (a watch or a handler), out
// of line: in the run loop each access is then a test and a jump, and the
// call with its saved registers sits apart from the loop's hot code.
[[gnu::noinline]] GB_COLD uint8_t GbReadSpecial(uint16_t addr);
[[gnu::noinline]] GB_COLD void GbWriteSpecial(uint16_t addr, uint8_t value);

GB_ALWAYS_INLINE uint8_t GbReadByte(uint16_t addr) {
  if (gb.handlerFlags[addr] & 6) [[unlikely]] return GbReadSpecial(addr);
  return gb.pageBase[addr >> 12][addr];
}

GB_ALWAYS_INLINE void GbWriteByte(uint16_t addr, uint8_t value) {
  if (gb.handlerFlags[addr] != 0) [[unlikely]] {
    GbWriteSpecial(addr, value);
    return;
  }
  gb.pageBase[addr >> 12][addr] = value;
}

// The same for the page at 0xF000 (I/O registers and high RAM), whose
// bytes mostly have handlers: the LDH forms call them in line.
GB_ALWAYS_INLINE uint8_t GbReadHighByte(uint16_t addr) {
  const uint8_t flags = gb.handlerFlags[addr];
  if (flags & 6) {
    if (flags & 4) [[unlikely]] GbNoteWatched(addr, kGbHitRead);
    if (flags & 2) return gb.pageHandlers[0xF].read(addr);
  }
  return gb.pageBase[0xF][addr];
}

GB_ALWAYS_INLINE void GbWriteHighByte(uint16_t addr, uint8_t value) {
  const uint8_t flags = gb.handlerFlags[addr];
  if (flags != 0) {
    if (flags & 8) [[unlikely]] GbNoteWatched(addr, kGbHitWrite);
    if (flags & 1) {
      gb.pageHandlers[0xF].write(addr, value);
      return;
    }
  }
  gb.pageBase[0xF][addr] = value;
}

// ---- The machine's life -------------------------------------------------------

// A fresh machine for the game in `bytes` (copied) on the console `model`
// picks: the tables filled, the memory map and the header read, the clock
// started at `hostSeconds` (UNIX time), then GbReset. False for an image too
// large to map (the machine is then empty).
bool GbMachineLoad(const uint8_t* bytes, size_t size, int64_t hostSeconds = 0, GbModel model = GbModel::Automatic);
// The link cable's other end for this game (kept across resets).
inline void GbSetSerialPartner(GbSerialPartner partner) { gb.game.serialPartner = partner; }
// The player's choices: kept in the game, the host colours of the
// monochrome shades made again.
void GbMachineSetOptions(const MachineOptions& options);
// The record made new: every value as at power-on, the game dropped.
void GbMachineClear();
