// The video display processor: port protocol, register-derived fields and the
// mode 4 line renderer that writes each picture line into the caller's picture.
#pragma once

#include <cstdint>

constexpr int kVideoRamBytes = 16384;
constexpr int kColourRamOffset = 16384;   // colour RAM inside sega.videoMemory
constexpr int kColourRamBytes = 64;
constexpr int kVideoMemoryBytes = 20480;  // the block: video RAM, colour RAM, spare

struct VdpState {
  uint32_t controlLatch;  // 0 or 1: the first byte of a control pair is held
  uint8_t firstByte;
  uint8_t accessCode;     // 0x00 read, 0x40 VRAM write, 0x80 register, 0xC0 CRAM write
  uint8_t readBuffer;
  uint32_t address;       // masked to 14 or 6 bits only when used
  // Flags hold the register bit as masked (0 or the bit).
  uint32_t spriteShift, lineIrqEnable, leftColumnBlank, hScrollLock, vScrollLock;
  uint32_t spriteZoom, frameIrqEnable, displayEnable;
  uint32_t spriteHeight;  // 8 or 16
  uint32_t nameTableBase, spriteTableBase, spritePatternBase;
  uint32_t backdropIndex;  // 16 to 31
  int32_t hScroll, vScroll;
  int32_t lineCounterReload, lineCounter;
  // 0 or 1: status bits 7 and 5; the line interrupt's pending flag, which
  // no status bit shows.
  uint32_t framePending, linePending, spriteCollision;
  uint32_t paletteDirty;   // one bit per two bytes of colour RAM
  uint16_t colourLut[256]; // line-buffer byte -> RGB565
  // 0 or 1, status bit 6: a line had more sprites than the VDP draws.
  uint32_t spriteOverflow;
};

// The VDP draws the first kSpritesPerLine sprites of a line, in table order.
constexpr int kSpritesPerLine = 8;


void VdpControlWrite(uint8_t value);
uint8_t VdpStatusRead();
void VdpDataWrite(uint8_t value);
uint8_t VdpDataRead();

// Where the lines of the frames to come go: picture line y (0 at the top of
// the 160 x 144 or 256 x 192 picture) at pixels + y * pitch, RGB565. With
// pixels nullptr every line is composed as ever and shown nowhere.
void VdpSetPicture(uint8_t* pixels, int32_t pitch);
// The player's choice to see every sprite of a line, past the VDP's eight.
// It changes the picture alone: the overflow flag is set as ever.
void VdpDrawEverySprite(bool every);
// Renders VDP line sega.currentLine (sega.viewTop <= sega.currentLine < sega.viewTop + sega.viewHeight).
void RenderLine();

// A byte of sega.videoMemory (video RAM, then colour RAM at
// kColourRamOffset) written from outside the port protocol, the address
// latch left alone: what the VDP derives from it is brought up to date.
void VdpWriteMemory(uint32_t offset, uint8_t value);

// Power-on values of the registers; clears video and colour RAM.
void VdpReset();
// Fills sega.rgbTable for the Game Gear (4096 entries) or the Master System (256).
void BuildRgbTable(bool gameGear);
// Converts the colours whose bits are set in `colours` (bit i: colour RAM
// bytes 2i and 2i + 1) into colourLut. Leaves paletteDirty alone.
void RefreshPalette(uint32_t colours);
