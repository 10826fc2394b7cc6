#include "core/sega/vdp.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/sega/machine.h"
#include "core/sega/vdp_output.h"
#include "core/sega/z80.h"


namespace {

// One pixel byte per position. Sprites may reach 7 positions before the
// first generated pixel and 15 past the last; the margins take them.
constexpr int kLineMargin = 8;
constexpr int kLineGenerated = 256 + 16;
uint8_t lineBuffer[kLineMargin + kLineGenerated + 32];

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// A byte of plane p -> eight pixel bytes holding 1 << p where the plane's bit
// is set, leftmost pixel in the lowest byte; the flipped tables read from
// bit 0.
struct DecodeTables {
  uint64_t normal[4][256];
  uint64_t flipped[4][256];
  DecodeTables() {
    for (int byte = 0; byte < 256; byte++) {
      uint64_t left = 0, right = 0;
      for (int k = 0; k < 8; k++) {
        if (byte & (0x80 >> k)) left |= 1ull << (8 * k);
        if (byte & (1 << k)) right |= 1ull << (8 * k);
      }
      for (int plane = 0; plane < 4; plane++) {
        normal[plane][byte] = left << plane;
        flipped[plane][byte] = right << plane;
      }
    }
  }
};
const DecodeTables decode;

// The eight colour numbers of one pattern row, pixel 0 in the lowest byte.
inline uint64_t DecodeRow(const uint8_t* planes, bool hFlip) {
  const uint64_t (*table)[256] = hFlip ? decode.flipped : decode.normal;
  return table[0][planes[0]] | table[1][planes[1]] | table[2][planes[2]] | table[3][planes[3]];
}

void WriteRegister(int number, uint8_t value) {
  switch (number) {
    case 0:
      sega.vdp.spriteShift = value & 0x08;
      sega.vdp.lineIrqEnable = value & 0x10;
      sega.vdp.vScrollLock = value & 0x80;
      if (sega.gameGear) {
        sega.vdp.leftColumnBlank = 0;
      } else {
        sega.vdp.leftColumnBlank = value & 0x20;
        sega.vdp.hScrollLock = value & 0x40;
      }
      break;
    case 1:
      sega.vdp.spriteZoom = value & 0x01;
      sega.vdp.spriteHeight = (value & 0x02) ? 16 : 8;
      sega.vdp.frameIrqEnable = value & 0x20;
      sega.vdp.displayEnable = value & 0x40;
      break;
    case 2: sega.vdp.nameTableBase = (value & 0x0E) << 10; break;
    case 5: sega.vdp.spriteTableBase = (value & 0x7E) << 7; break;
    case 6: sega.vdp.spritePatternBase = (value & 0x04) << 11; break;  // bit 2 alone
    case 7: sega.vdp.backdropIndex = (value & 0x0F) + 16; break;
    case 8: sega.vdp.hScroll = (sega.viewLeft - value) & 0xFF; break;
    case 9: sega.vdp.vScroll = (value + sega.viewTop) % 224; break;
    case 10: sega.vdp.lineCounterReload = value; break;
    default: break;  // 3, 4: no effect in this mode
  }
}

// Bits 4 (sprite palette) and 7 (priority) of every pixel byte of a tile,
// from bits 11 and 12 of its name entry.
constexpr uint64_t kTileAttributes[4] = {0, 0x10 * kEachByte, 0x80 * kEachByte, 0x90 * kEachByte};

// The tiles of name-table row `row` for buffer positions from, from + 8, ...
// below to, starting at `column`. The row is fixed, so within one call an
// entry always gives the same pixels: the last few entries keep theirs, by a
// hash of the entry, and an entry like the one before (runs of one tile are
// common) takes its pixels without the look-up.
void TileRun(uint8_t* line, int row, int column, int from, int to) {
  const uint8_t* vram = sega.videoMemory;
  const uint8_t* names = vram + sega.vdp.nameTableBase + (row >> 3) * 64;
  const int upright = (row & 7) * 4, flipped = (7 - (row & 7)) * 4;
  constexpr int kSlots = 16;
  uint32_t keys[kSlots];
  uint64_t known[kSlots];
  for (uint32_t& key : keys) key = 0x10000;  // no entry
  uint32_t lastEntry = 0x10000;
  uint64_t lastPixels = 0;
  uint8_t* out = line + from;
  int tiles = (to - from + 7) / 8;
  column &= 31;
  while (tiles > 0) {
    // Up to the end of the name-table row, then on from its first column.
    const int run = tiles < 32 - column ? tiles : 32 - column;
    const uint8_t* name = names + column * 2;
    for (int i = 0; i < run; i++, name += 2, out += 8) {
      uint16_t entry;
      std::memcpy(&entry, name, 2);
      if (entry == lastEntry) {
        std::memcpy(out, &lastPixels, 8);
        continue;
      }
      lastEntry = entry;
      const unsigned slot = ((entry * 0x9E37u) >> 12) & (kSlots - 1);
      if (keys[slot] != entry) {
        keys[slot] = entry;
        const uint8_t* planes = vram + (entry & 0x1FF) * 32 + ((entry & 0x400) ? flipped : upright);
        known[slot] = DecodeRow(planes, entry & 0x200) | kTileAttributes[(entry >> 11) & 3];
      }
      lastPixels = known[slot];
      std::memcpy(out, &lastPixels, 8);
    }
    tiles -= run;
    column = 0;
  }
}

void BackgroundLine(uint8_t* line, int y, int h, int count) {
  const int row = (sega.vdp.vScroll + y) % 224;
  const int column = h >> 3;
  if (sega.vdp.vScrollLock && count > 192) {
    // The tiles from the 25th on ignore vertical scrolling.
    TileRun(line, row, column, 0, 192);
    TileRun(line, y, column + 24, 192, count);
  } else {
    TileRun(line, row, column, 0, count);
  }
}

// Eight sprite pixels (colour numbers, 0 = transparent) over eight line
// buffer bytes, all at once. A byte that already shows a non-zero colour of
// a sprite or a priority tile keeps it and reports a collision (a non-zero
// result); the others under a sprite pixel take its colour with bits 4 and 7
// set. A sprite's own pixels never overlap each other, so only the order
// between sprites counts.
inline uint64_t CompositeSprite(uint8_t* at, uint64_t colours) {
  uint64_t line;
  std::memcpy(&line, at, 8);
  const uint64_t high = 0x80 * kEachByte;
  const uint64_t sprite = (colours + 0x7F * kEachByte) & high;  // colours are 0-15
  const uint64_t taken = line & ((line & 0x0F * kEachByte) + 0x7F * kEachByte) & high;
  const uint64_t write = ((sprite & ~taken) >> 7) * 0xFF;
  line = (line & ~write) | ((colours | 0x90 * kEachByte) & write);
  std::memcpy(at, &line, 8);
  return taken & sprite;
}

#if defined(__SSE2__)
// CompositeSprite for the sixteen bytes of a zoomed sprite row at once: the
// eight colours each repeated, then the same per-byte rule. Non-zero when a
// pixel collided.
inline uint64_t CompositeZoomedSprite(uint8_t* at, uint64_t colours) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i eight = _mm_cvtsi64_si128(static_cast<long long>(colours));
  const __m128i doubled = _mm_unpacklo_epi8(eight, eight);
  __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Taken: bit 7 set and a non-zero colour number.
  const __m128i lowZero = _mm_cmpeq_epi8(_mm_and_si128(line, _mm_set1_epi8(0x0F)), zero);
  const __m128i taken = _mm_andnot_si128(lowZero, _mm_cmplt_epi8(line, zero));
  const __m128i transparent = _mm_cmpeq_epi8(doubled, zero);
  const __m128i keep = _mm_or_si128(transparent, taken);
  const __m128i painted = _mm_or_si128(doubled, _mm_set1_epi8(static_cast<char>(0x90)));
  line = _mm_or_si128(_mm_and_si128(keep, line), _mm_andnot_si128(keep, painted));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), line);
  return static_cast<uint64_t>(_mm_movemask_epi8(_mm_andnot_si128(transparent, taken)));
}
#else
// Four pixel bytes, each repeated: the row of a zoomed sprite.
inline uint64_t Doubled(uint32_t four) {
  uint64_t x = four;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x | (x << 8);
}

inline uint64_t CompositeZoomedSprite(uint8_t* at, uint64_t colours) {
  return CompositeSprite(at, Doubled(static_cast<uint32_t>(colours))) |
         CompositeSprite(at + 8, Doubled(static_cast<uint32_t>(colours >> 32)));
}
#endif

// Which sprites cover each picture line, in table order, and the offset of
// the pattern row each shows there, from the Y bytes of the sprite table.
// Rebuilt whenever those bytes or the sprite size or geometry differ from the
// ones it was built from, so a line sees exactly what a scan of the table
// would find.
struct SpriteRows {
  uint8_t yBytes[64];
  uint32_t tableBase, height, zoom;
  int32_t top, lines;
  bool valid = false;
  uint8_t count[256];
  uint8_t sprites[256][64];
  uint8_t rowOffset[256][64];  // 4 x the sprite's pattern row on that line
};
SpriteRows spriteRows;

const SpriteRows& CurrentSpriteRows() {
  SpriteRows& rows = spriteRows;
  const uint8_t* yBytes = sega.videoMemory + sega.vdp.spriteTableBase;
  const uint32_t zoom = sega.vdp.spriteZoom ? 1 : 0;
  if (rows.valid && rows.tableBase == sega.vdp.spriteTableBase && rows.height == sega.vdp.spriteHeight && rows.zoom == zoom &&
      rows.top == sega.viewTop && rows.lines == sega.viewHeight && std::memcmp(rows.yBytes, yBytes, 64) == 0) {
    return rows;
  }
  std::memcpy(rows.yBytes, yBytes, 64);
  rows.tableBase = sega.vdp.spriteTableBase;
  rows.height = sega.vdp.spriteHeight;
  rows.zoom = zoom;
  rows.top = sega.viewTop;
  rows.lines = sega.viewHeight;
  rows.valid = true;
  std::memset(rows.count, 0, sizeof rows.count);
  const int height = static_cast<int>(sega.vdp.spriteHeight);
  const int screenHeight = height << zoom;
  for (int i = 0; i < 64; i++) {
    if (yBytes[i] == 0xD0) break;  // no more sprites
    int top = yBytes[i] + 1 - sega.viewTop;
    if (top > 224) top -= 256;
    const int first = top < 0 ? 0 : top;
    const int last = top + screenHeight - 1 < sega.viewHeight - 1 ? top + screenHeight - 1 : sega.viewHeight - 1;
    for (int y = first; y <= last; y++) {
      const int n = rows.count[y]++;
      rows.sprites[y][n] = static_cast<uint8_t>(i);
      rows.rowOffset[y][n] = static_cast<uint8_t>((((y - top) >> zoom) & (height - 1)) * 4);
    }
  }
  return rows;
}

// The player's choice to draw past the VDP's sprites per line (no part of
// the state).
bool everySprite = false;

// The sprites of one line, zoomed or not.
template <bool zoom>
uint64_t DrawSprites(uint8_t* line, const SpriteRows& rows, int y, int fine) {
  const uint8_t* vram = sega.videoMemory;
  const uint8_t* positions = vram + sega.vdp.spriteTableBase + 128;  // X, N pairs
  const uint8_t* patterns = vram + sega.vdp.spritePatternBase;
  const int indexMask = sega.vdp.spriteHeight == 16 ? 0xFE : 0xFF;  // a 16-line sprite starts on an even pattern
  const int shift = fine - sega.viewLeft;
  // p <= -8 or p >= sega.viewWidth leaves the sprite out: one unsigned test.
  const unsigned span = static_cast<unsigned>(sega.viewWidth) + 7;
  int count = rows.count[y];
  if (count > kSpritesPerLine) {
    sega.vdp.spriteOverflow = 1;
    if (!everySprite) count = kSpritesPerLine;
  }
  const uint8_t* sprites = rows.sprites[y];
  const uint8_t* rowOffset = rows.rowOffset[y];
  uint64_t collided = 0;
  for (int n = 0; n < count; n++) {
    const uint8_t* position = positions + 2 * sprites[n];
    const int p = position[0] + shift;
    if (static_cast<unsigned>(p + 7) >= span) continue;
    const uint64_t pixels = DecodeRow(patterns + (position[1] & indexMask) * 32 + rowOffset[n], false);
    if (!pixels) continue;
    if (zoom) {
      collided |= CompositeZoomedSprite(line + p, pixels);
    } else {
      collided |= CompositeSprite(line + p, pixels);
    }
  }
  return collided;
}

void SpriteLine(uint8_t* line, int y, int fine) {
  const SpriteRows& rows = CurrentSpriteRows();
  const uint64_t collided =
      sega.vdp.spriteZoom ? DrawSprites<true>(line, rows, y, fine) : DrawSprites<false>(line, rows, y, fine);
  if (collided) sega.vdp.spriteCollision = 1;
}

// Where the finished lines go: the caller's buffer for the frames under way,
// no part of the machine's state.
uint8_t* picturePixels = nullptr;
int32_t picturePitch = 0;

}  // namespace

void VdpControlWrite(uint8_t value) {
  if (!sega.vdp.controlLatch) {
    sega.vdp.firstByte = value;
    sega.vdp.controlLatch = 1;
    return;
  }
  sega.vdp.controlLatch = 0;
  sega.vdp.accessCode = value & 0xC0;
  if (sega.vdp.accessCode == 0x80) {
    const int number = value & 0x0F;
    if (number <= 10) WriteRegister(number, sega.vdp.firstByte);
    return;
  }
  sega.vdp.address = ((value & 0x3F) << 8) | sega.vdp.firstByte;
  if (sega.vdp.accessCode == 0x00) {
    sega.vdp.readBuffer = sega.videoMemory[sega.vdp.address & 0x3FFF];
    sega.vdp.address++;
  }
}

uint8_t VdpStatusRead() {
  sega.vdp.controlLatch = 0;
  uint8_t status = 0;
  if (sega.vdp.framePending) status |= 0x80;
  if (sega.vdp.spriteOverflow) status |= 0x40;
  if (sega.vdp.spriteCollision) status |= 0x20;
  sega.vdp.framePending = sega.vdp.linePending = sega.vdp.spriteCollision = sega.vdp.spriteOverflow = 0;
  sega.InterruptRequest &= ~0x02;
  return status;
}

void VdpDataWrite(uint8_t value) {
  if (sega.vdp.accessCode == 0xC0) {
    const uint32_t i = sega.vdp.address & 0x3F;
    uint8_t* colourRam = sega.videoMemory + kColourRamOffset;
    if (colourRam[i] != value) {
      colourRam[i] = value;
      sega.vdp.paletteDirty |= 1u << (i >> 1);
    }
  } else if (sega.vdp.accessCode != 0x80) {
    sega.videoMemory[sega.vdp.address & 0x3FFF] = value;
  }
  sega.vdp.address++;
  sega.vdp.controlLatch = 0;
}

void VdpWriteMemory(uint32_t offset, uint8_t value) {
  if (offset >= kColourRamOffset && offset < kColourRamOffset + kColourRamBytes) {
    sega.videoMemory[offset] = value;
    sega.vdp.paletteDirty |= 1u << ((offset - kColourRamOffset) >> 1);
  } else if (offset < kVideoMemoryBytes) {
    sega.videoMemory[offset] = value;
  }
}

uint8_t VdpDataRead() {
  const uint8_t result = sega.vdp.readBuffer;
  sega.vdp.readBuffer = sega.videoMemory[sega.vdp.address & 0x3FFF];
  sega.vdp.address++;
  sega.vdp.controlLatch = 0;
  return result;
}

void RefreshPalette(uint32_t dirty) {
  const uint8_t* colourRam = sega.videoMemory + kColourRamOffset;
  uint16_t* lut = sega.vdp.colourLut;
  if (sega.gameGear) {
    for (int i = 0; i < 32; i++) {
      if (!(dirty & (1u << i))) continue;
      const int colour = (colourRam[2 * i] | (colourRam[2 * i + 1] << 8)) & 0x0FFF;
      lut[i] = lut[i + 128] = sega.rgbTable[colour];
    }
  } else {
    for (int i = 0; i < 16; i++) {
      if (!(dirty & (1u << i))) continue;
      lut[2 * i] = lut[2 * i + 128] = sega.rgbTable[colourRam[2 * i]];
      lut[2 * i + 1] = lut[2 * i + 129] = sega.rgbTable[colourRam[2 * i + 1]];
    }
  }
}

void RenderLine() {
  const int y = sega.currentLine - sega.viewTop;
  uint8_t* line = lineBuffer + kLineMargin;
  // Without a picture the line is composed all the same (the sprite
  // collision flag comes of it) and only its output is left out.
  uint8_t* destination = picturePixels ? picturePixels + y * picturePitch : nullptr;

  // Before the display-off check too: a blank line shows today's backdrop.
  if (sega.vdp.paletteDirty) {
    RefreshPalette(sega.vdp.paletteDirty);
    sega.vdp.paletteDirty = 0;
  }
  if (!sega.vdp.displayEnable) {
    if (!destination) return;
    std::memset(line, static_cast<uint8_t>(sega.vdp.backdropIndex), sega.viewWidth);
    OutputLinePixels(destination, line, sega.viewWidth, sega.vdp.colourLut);
    return;
  }

  if (!destination) {
    // Without a picture only the status flags come of the line: the
    // overflow from the count alone, a collision from the composed line,
    // which is not needed while one is flagged or no sprite crosses it.
    const int crossing = CurrentSpriteRows().count[y];
    if (crossing > kSpritesPerLine) sega.vdp.spriteOverflow = 1;
    if (sega.vdp.spriteCollision || crossing == 0) return;
  }

  int h = sega.vdp.hScroll;
  if (y < 16 && sega.vdp.hScrollLock) h = 0;
  const int fine = h & 7;
  const int count = sega.viewWidth + ((sega.vdp.hScroll & 7) ? 16 : 0);
  BackgroundLine(line, y, h, count);
  SpriteLine(line, y, fine);

  uint8_t* picture = line + fine;
  if (!destination) return;
  if (sega.vdp.leftColumnBlank) std::memset(picture, static_cast<uint8_t>(sega.vdp.backdropIndex), 8);
  OutputLinePixels(destination, picture, sega.viewWidth, sega.vdp.colourLut);
}

void VdpDrawEverySprite(bool every) { everySprite = every; }

void VdpSetPicture(uint8_t* pixels, int32_t pitch) {
  picturePixels = pixels;
  picturePitch = pitch;
}

void VdpReset() {
  sega.vdp.address = 0;
  sega.vdp.controlLatch = 0;
  sega.vdp.spriteHeight = 8;
  sega.vdp.spriteShift = sega.vdp.lineIrqEnable = sega.vdp.leftColumnBlank = sega.vdp.hScrollLock = sega.vdp.vScrollLock = 0;
  sega.vdp.spriteZoom = sega.vdp.frameIrqEnable = sega.vdp.displayEnable = 0;
  sega.vdp.backdropIndex = 16;
  sega.vdp.nameTableBase = 0x3800;
  sega.vdp.spriteTableBase = 0x3F00;
  sega.vdp.spritePatternBase = 0x2000;
  sega.vdp.lineCounterReload = 1;
  sega.vdp.hScroll = sega.viewLeft;
  sega.vdp.vScroll = sega.viewTop;
  sega.vdp.paletteDirty = 0xFFFFFFFFu;
  std::memset(sega.videoMemory, 0, kColourRamOffset + 256);
}

void BuildRgbTable(bool gameGear) {
  if (gameGear) {
    for (int c = 0; c < 4096; c++) {
      const int r = c & 15, g = (c >> 4) & 15, b = (c >> 8) & 15;
      const int red = (r << 1) | (r & 1), green = (g << 2) | (g & 3), blue = (b << 1) | (b & 1);
      sega.rgbTable[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  } else {
    static const int kLevel5[4] = {0, 11, 20, 31};
    for (int c = 0; c < 256; c++) {
      const int red = kLevel5[c & 3], green = 21 * ((c >> 2) & 3), blue = kLevel5[(c >> 4) & 3];
      sega.rgbTable[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  }
}
