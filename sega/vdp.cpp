#include "sega/vdp.h"

#include <cstring>

#include "host/app_state.h"
#include "host/display_output.h"
#include "sega/machine.h"
#include "sega/z80.h"

VdpState vdp;
uint8_t* videoMemory = nullptr;
uint16_t* rgbTable = nullptr;

namespace {

// One pixel byte per position. Sprites may reach 7 positions before the
// first generated pixel and 15 past the last; the margins take them.
constexpr int kLineMargin = 8;
constexpr int kLineGenerated = 256 + 16;
uint8_t lineBuffer[kLineMargin + kLineGenerated + 32];

// A 4-bit half of a plane byte -> four pixel bytes with bit `plane` set,
// leftmost pixel in the lowest byte. `flipped` reads the nibble from bit 0.
struct DecodeTables {
  uint32_t normal[4][16];
  uint32_t flipped[4][16];
  DecodeTables() {
    for (int plane = 0; plane < 4; plane++) {
      for (int nibble = 0; nibble < 16; nibble++) {
        uint32_t normal = 0, flipped = 0;
        for (int k = 0; k < 4; k++) {
          if (nibble & (8 >> k)) normal |= (1u << plane) << (8 * k);
          if (nibble & (1 << k)) flipped |= (1u << plane) << (8 * k);
        }
        this->normal[plane][nibble] = normal;
        this->flipped[plane][nibble] = flipped;
      }
    }
  }
};
const DecodeTables decode;

// The eight colour numbers of one pattern row, pixel 0 in the low byte of left.
inline void DecodeRow(const uint8_t* planes, bool hFlip, uint32_t* left, uint32_t* right) {
  const uint8_t p0 = planes[0], p1 = planes[1], p2 = planes[2], p3 = planes[3];
  if (!hFlip) {
    *left = decode.normal[0][p0 >> 4] | decode.normal[1][p1 >> 4] | decode.normal[2][p2 >> 4] |
            decode.normal[3][p3 >> 4];
    *right = decode.normal[0][p0 & 15] | decode.normal[1][p1 & 15] | decode.normal[2][p2 & 15] |
             decode.normal[3][p3 & 15];
  } else {
    *left = decode.flipped[0][p0 & 15] | decode.flipped[1][p1 & 15] | decode.flipped[2][p2 & 15] |
            decode.flipped[3][p3 & 15];
    *right = decode.flipped[0][p0 >> 4] | decode.flipped[1][p1 >> 4] | decode.flipped[2][p2 >> 4] |
             decode.flipped[3][p3 >> 4];
  }
}

void WriteRegister(int number, uint8_t value) {
  switch (number) {
    case 0:
      vdp.spriteShift = value & 0x08;
      vdp.lineIrqEnable = value & 0x10;
      vdp.vScrollLock = value & 0x80;
      if (isGameGear) {
        vdp.leftColumnBlank = 0;
      } else {
        vdp.leftColumnBlank = value & 0x20;
        vdp.hScrollLock = value & 0x40;
      }
      break;
    case 1:
      vdp.spriteZoom = value & 0x01;
      vdp.spriteHeight = (value & 0x02) ? 16 : 8;
      vdp.frameIrqEnable = value & 0x20;
      vdp.displayEnable = value & 0x40;
      break;
    case 2: vdp.nameTableBase = (value & 0x0E) << 10; break;
    case 5: vdp.spriteTableBase = (value & 0x7E) << 7; break;
    case 6:
      if (value >= 251) vdp.spritePatternBase = (value - 251) << 11;
      break;
    case 7: vdp.backdropIndex = (value & 0x0F) + 16; break;
    case 8: vdp.hScroll = (viewLeft - value) & 0xFF; break;
    case 9: vdp.vScroll = (value + viewTop) % 224; break;
    case 10: vdp.lineCounterReload = value; break;
    default: break;  // 3, 4: no effect in this mode
  }
}

void BackgroundLine(uint8_t* line, int y, int h, int count) {
  const uint8_t* vram = videoMemory;
  int row = (vdp.vScroll + y) % 224;
  const uint8_t* names = vram + vdp.nameTableBase + (row >> 3) * 64;
  int column = h >> 3;
  int lastEntry = -1, lastRow = -1;
  uint32_t left = 0, right = 0;
  for (int x = 0; x < count; x += 8, column++) {
    if (x == 192 && vdp.vScrollLock) {
      // The right eight columns ignore vertical scrolling.
      row = y;
      names = vram + vdp.nameTableBase + (row >> 3) * 64;
    }
    column &= 31;
    const int entry = names[column * 2] | (names[column * 2 + 1] << 8);
    const int patternRow = (entry & 0x400) ? 7 - (row & 7) : (row & 7);
    if (entry != lastEntry || patternRow != lastRow) {
      const int pattern = entry & 0x1FF;
      DecodeRow(vram + pattern * 32 + patternRow * 4, entry & 0x200, &left, &right);
      const uint32_t attribute = (((entry >> 11) & 1) << 4) | (((entry >> 12) & 1) << 7);
      left |= attribute * 0x01010101u;
      right |= attribute * 0x01010101u;
      lastEntry = entry;
      lastRow = patternRow;
    }
    std::memcpy(line + x, &left, 4);
    std::memcpy(line + x + 4, &right, 4);
  }
}

void SpriteLine(uint8_t* line, int y, int fine) {
  const uint8_t* vram = videoMemory;
  const uint8_t* table = vram + vdp.spriteTableBase;
  const int height = static_cast<int>(vdp.spriteHeight);
  const bool zoom = vdp.spriteZoom != 0;
  const int screenHeight = zoom ? height * 2 : height;
  for (int i = 0; i < 64; i++) {
    const int spriteY = table[i];
    if (spriteY == 0xD0) break;
    int top = spriteY + 1 - viewTop;
    if (top > 224) top -= 256;
    if (top > y || top + screenHeight - 1 < y) continue;
    const int p = table[128 + 2 * i] - viewLeft + fine;
    if (p <= -8 || p >= viewWidth) continue;
    int r = y - top;
    if (zoom) r >>= 1;
    r &= height - 1;
    const int index = height == 16 ? (table[129 + 2 * i] & 0xFE) : table[129 + 2 * i];
    uint32_t left, right;
    DecodeRow(vram + vdp.spritePatternBase + (index * 8 + r) * 4, false, &left, &right);
    uint8_t colours[8];
    std::memcpy(colours, &left, 4);
    std::memcpy(colours + 4, &right, 4);
    for (int k = 0; k < 8; k++) {
      if (!colours[k]) continue;
      const int first = zoom ? p + 2 * k : p + k;
      const int last = zoom ? first + 1 : first;
      for (int d = first; d <= last; d++) {
        if ((line[d] & 0x8F) > 0x80) {
          vdp.spriteCollision = 1;  // an earlier sprite or a priority tile wins
        } else {
          line[d] = colours[k] | 0x90;
        }
      }
    }
  }
}

// Pixels from `source` through colourLut, two per 32-bit store.
inline void OutputPixels(uint8_t* destination, const uint8_t* source, int count) {
  const uint16_t* lut = vdp.colourLut;
  for (int x = 0; x < count; x += 8) {
    uint32_t pairs[4];
    for (int k = 0; k < 4; k++) {
      pairs[k] = lut[source[x + 2 * k]] | (static_cast<uint32_t>(lut[source[x + 2 * k + 1]]) << 16);
    }
    std::memcpy(destination + x * 2, pairs, sizeof pairs);
  }
}

// Where picture line y starts: the Game Gear picture by the placement rule in
// the middle of the 176 x 220 display; the Master System picture fills the
// 256 x 192 display from its first row.
uint8_t* PictureLine(int y) {
  if (isGameGear) return frameBufferBase + PictureLineOffset(y);
  return frameBufferBase + y * rowPitch;
}

}  // namespace

void VdpControlWrite(uint8_t value) {
  if (!vdp.controlLatch) {
    vdp.firstByte = value;
    vdp.controlLatch = 1;
    return;
  }
  vdp.controlLatch = 0;
  vdp.accessCode = value & 0xC0;
  if (vdp.accessCode == 0x80) {
    const int number = value & 0x0F;
    if (number <= 10) WriteRegister(number, vdp.firstByte);
    return;
  }
  vdp.address = ((value & 0x3F) << 8) | vdp.firstByte;
  if (vdp.accessCode == 0x00) {
    vdp.readBuffer = videoMemory[vdp.address & 0x3FFF];
    vdp.address++;
  }
}

uint8_t VdpStatusRead() {
  vdp.controlLatch = 0;
  uint8_t status = 0;
  if (vdp.framePending) status |= 0x80;
  if (vdp.linePending) status |= 0x40;
  if (vdp.spriteCollision) status |= 0x20;
  vdp.framePending = vdp.linePending = vdp.spriteCollision = 0;
  InterruptRequest &= ~0x02;
  return status;
}

void VdpDataWrite(uint8_t value) {
  if (vdp.accessCode == 0xC0) {
    const uint32_t i = vdp.address & 0x3F;
    uint8_t* colourRam = videoMemory + kColourRamOffset;
    if (colourRam[i] != value) {
      colourRam[i] = value;
      vdp.paletteDirty |= 1u << (i >> 1);
    }
  } else if (vdp.accessCode != 0x80) {
    videoMemory[vdp.address & 0x3FFF] = value;
  }
  vdp.address++;
  vdp.controlLatch = 0;
}

uint8_t VdpDataRead() {
  const uint8_t result = vdp.readBuffer;
  vdp.readBuffer = videoMemory[vdp.address & 0x3FFF];
  vdp.address++;
  vdp.controlLatch = 0;
  return result;
}

void RefreshPalette(uint32_t dirty) {
  const uint8_t* colourRam = videoMemory + kColourRamOffset;
  uint16_t* lut = vdp.colourLut;
  if (isGameGear) {
    for (int i = 0; i < 32; i++) {
      if (!(dirty & (1u << i))) continue;
      const int colour = (colourRam[2 * i] | (colourRam[2 * i + 1] << 8)) & 0x0FFF;
      lut[i] = lut[i + 128] = rgbTable[colour];
    }
  } else {
    for (int i = 0; i < 16; i++) {
      if (!(dirty & (1u << i))) continue;
      lut[2 * i] = lut[2 * i + 128] = rgbTable[colourRam[2 * i]];
      lut[2 * i + 1] = lut[2 * i + 129] = rgbTable[colourRam[2 * i + 1]];
    }
  }
}

void RenderLine() {
  if (settings.frameSkip & static_cast<uint32_t>(frameCount)) return;
  if (!frameBufferBase) return;
  const int y = currentLine - viewTop;
  uint8_t* line = lineBuffer + kLineMargin;
  uint8_t* destination = PictureLine(y);

  if (!vdp.displayEnable) {
    std::memset(line, static_cast<uint8_t>(vdp.backdropIndex), viewWidth);
    OutputPixels(destination, line, viewWidth);
    return;
  }

  int h = vdp.hScroll;
  if (y < 16 && vdp.hScrollLock) h = 0;
  const int fine = h & 7;
  const int count = viewWidth + ((vdp.hScroll & 7) ? 16 : 0);
  BackgroundLine(line, y, h, count);
  SpriteLine(line, y, fine);
  if (vdp.paletteDirty) {
    RefreshPalette(vdp.paletteDirty);
    vdp.paletteDirty = 0;
  }

  uint8_t* picture = line + fine;
  if (vdp.leftColumnBlank) std::memset(picture, static_cast<uint8_t>(vdp.backdropIndex), 8);
  OutputPixels(destination, picture, viewWidth);
}

void VdpReset() {
  vdp.address = 0;
  vdp.controlLatch = 0;
  vdp.spriteHeight = 8;
  vdp.spriteShift = vdp.lineIrqEnable = vdp.leftColumnBlank = vdp.hScrollLock = vdp.vScrollLock = 0;
  vdp.spriteZoom = vdp.frameIrqEnable = vdp.displayEnable = 0;
  vdp.backdropIndex = 16;
  vdp.nameTableBase = 0x3800;
  vdp.spriteTableBase = 0x3F00;
  vdp.spritePatternBase = 0x2000;
  vdp.lineCounterReload = 1;
  vdp.hScroll = viewLeft;
  vdp.vScroll = viewTop;
  vdp.paletteDirty = 0xFFFFFFFFu;
  std::memset(videoMemory, 0, kColourRamOffset + 256);
}

void BuildRgbTable(bool gameGear) {
  if (gameGear) {
    for (int c = 0; c < 4096; c++) {
      const int r = c & 15, g = (c >> 4) & 15, b = (c >> 8) & 15;
      const int red = (r << 1) | (r & 1), green = (g << 2) | (g & 3), blue = (b << 1) | (b & 1);
      rgbTable[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  } else {
    static const int kLevel5[4] = {0, 11, 20, 31};
    for (int c = 0; c < 256; c++) {
      const int red = kLevel5[c & 3], green = 21 * ((c >> 2) & 3), blue = kLevel5[(c >> 4) & 3];
      rgbTable[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  }
}
