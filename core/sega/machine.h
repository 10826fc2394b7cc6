// The Game Gear / Master System machine as a whole: the one record that
// holds every value its behaviour depends on, the reset and the 262 lines of
// a frame.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine_face.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

constexpr int kLineCycles = 228;
constexpr int kFrameLines = 262;
constexpr int kFrameCycles = kLineCycles * kFrameLines;  // 59736
constexpr int kZ80ClockHz = 3580000;
constexpr int kFramesPerSecond = 60;

// SmsMemory is laid out like the address space: 0x4000-0x7FFF cartridge RAM
// bank 1, 0x8000-0xBFFF cartridge RAM bank 0, 0xC000-0xDFFF work RAM; the
// rest is unused. Save states carry 0x4000-0xDFFF.
constexpr int32_t kSmsMemoryBytes = 65536;
constexpr int32_t kCartRamBank1 = 0x4000;
constexpr int32_t kCartRamBank0 = 0x8000;
constexpr int32_t kCartRamBytes = 0x4000;  // per bank
constexpr int32_t kWorkRam = 0xC000;
constexpr int32_t kWorkRamBytes = 0x2000;
constexpr int32_t kRomBankBytes = 16384;

struct SegaMachine {
  // ---- The chips.
  Z80State z80;
  // Bit 0: NMI requested; bit 1: maskable interrupt requested (VDP). Set by
  // the frame loop and the pad port, cleared on acceptance and by the VDP
  // status read.
  uint8_t InterruptRequest = 0;
  VdpState vdp;
  PsgState psg;
  PsgWriteLog psgWriteLog;

  // ---- The memory map.
  // The image (a block of the machine's own, header removed) and its length.
  uint8_t* RomImage = nullptr;
  int32_t romSize = 0;
  // Whole 16 KB banks of the image and that count minus one; a bank number
  // written to the mapper selects that number modulo the count.
  int32_t romBankCount = 0;
  int32_t romBankMask = -1;
  // Last values written to 0xFFFC (control), 0xFFFD, 0xFFFE, 0xFFFF (banks).
  uint8_t MapperRegs[4] = {0, 0, 1, 2};
  // Entry k is a host address biased by the Z80 address of page k: the byte
  // at Z80 address a is at ReadPageTable[a >> 10] + a. WritePageTable does
  // the same for pages of plain memory, 0 where SmsWriteSpecial decides.
  uintptr_t ReadPageTable[64] = {};
  uintptr_t WritePageTable[64] = {};
  // Set once the game has mapped cartridge RAM into slot 2: then its
  // battery RAM is worth keeping.
  uint8_t cartRamEverMapped = 0;
  uint8_t SmsMemory[kSmsMemoryBytes] = {};
  // Bytes 0-16383: video RAM; from byte 16384: colour RAM (64 bytes used).
  uint8_t videoMemory[kVideoMemoryBytes] = {};
  // A short image (less than one bank) seen as one bank padded with 0xFF.
  uint8_t paddedRom[kRomBankBytes] = {};

  // ---- The ports.
  LinkRing inboundLink = {};   // no partner: nothing fills it
  LinkRing outboundLink = {};  // no partner: nothing drains it
  uint8_t padPortA = 0;        // 0xDC / 0xC0, active low
  uint8_t ggPort0 = 0;         // start button (bit 7, 0 = held) and region
  uint8_t ggPort2 = 0;         // parallel direction, bit set = input
  uint8_t ggPort5 = 0;         // serial control: bit 3 NMI enable, bit 5 receive enable
  uint8_t ggStereo = 0xFF;     // port 6: bits 0-3 first channel, 4-7 second
  uint8_t ioControl = 0;       // 0x3F as last written
  // The Start button as last seen: on the Master System it is the console's
  // Pause button, whose press (not holding it) requests the NMI.
  uint8_t pauseButtonHeld = 0;

  // ---- The frame.
  int32_t currentLine = 0;  // the video line being executed, 0 to 261
  int32_t cyclesLeft = 0;   // frame cycles left after the current line
  uint32_t frameNumber = 0;  // frames run since the game was loaded or reset

  // ---- The game (derived from the image; kept by a reset, never saved).
  bool gameGear = true;  // false: Master System
  uint32_t romCrc = 0;
  int32_t viewWidth = 160, viewHeight = 144;  // 160 x 144 Game Gear, 256 x 192 Master System
  int32_t viewLeft = 48, viewTop = 24;        // picture position inside the 256 x 192 VDP screen
  uint16_t rgbTable[4096] = {};              // console colours -> RGB565
  std::string title;     // the name the window shows, "" for an unlisted image
  std::string saveStem;  // stem of the save files of the game
};

extern SegaMachine sega;

// Power-on state: a fresh record that keeps the image and what is derived
// from it, the battery-backed cartridge RAM and the values the console's
// reset leaves alone (work RAM, the VDP's status flags, line counter and
// port latches, ports 2 and 5, the I/O control, the link's parallel bytes,
// the sound generator).
void ResetSegaMachine();

// With sega.RomImage and sega.romSize set: CRC, banks, geometry and
// colours for sega.gameGear, the game's name and save stem, the port
// handlers.
void SegaPrepareGame();
void SegaEmulateFrame();  // the 262 lines of one frame
// Gives back the image block and leaves a fresh record with nothing mapped.
void SegaMachineFree();
