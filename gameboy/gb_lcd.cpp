#include "gameboy/gb_lcd.h"

#include <cstring>

#include "gameboy/gb_io.h"
#include "gameboy/gb_memory.h"
#include "host/display_output.h"

// Row of the window to draw next. It advances only on lines that show the window, so a window
// hidden for some lines resumes at the row where it stopped instead of at LY - WY.
int32_t windowLineCounter = 0;

namespace {

// Room for 160 pixels plus the fine scroll. The furthest sprite pixel lands at 159 + 7 + 7 = 173,
// still inside.
constexpr int kLineBufferBytes = 176;  // 22 whole tiles
constexpr int kPictureWidth = 160;

// Tile-row decoding: a 4-bit group of one bit plane gives 4 pixel bytes
// (value 1 where the group's bit is set; plane 1 shifts it to 2), packed
// leftmost pixel in the low byte. Plain order takes the group's bit 3 as the
// leftmost pixel, flipped order bit 0.
struct DecodeTables {
  uint32_t plain[16];
  uint32_t flipped[16];
  uint8_t reversed[256];  // bit order reversed, for flipped sprite rows
};

// For g = 8 (only bit 3 set), plain is 0x00000001, the leftmost pixel, and flipped is 0x01000000,
// the rightmost.
constexpr DecodeTables BuildDecodeTables() {
  DecodeTables t{};
  for (int g = 0; g < 16; g++) {
    uint32_t plain = 0, flipped = 0;
    for (int pixel = 0; pixel < 4; pixel++) {
      if (g & (8 >> pixel)) plain |= 1u << (8 * pixel);
      if (g & (1 << pixel)) flipped |= 1u << (8 * pixel);
    }
    t.plain[g] = plain;
    t.flipped[g] = flipped;
  }
  for (int b = 0; b < 256; b++) {
    int r = 0;
    for (int bit = 0; bit < 8; bit++)
      if (b & (1 << bit)) r |= 0x80 >> bit;
    t.reversed[b] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr DecodeTables kDecode = BuildDecodeTables();

// Screen column x lies at position x + (SCX & 7).
alignas(4) uint8_t lineBuffer[kLineBufferBytes];

// The 8 pixel bytes of one tile row, as two words of 4 pixels.
struct TileRow {
  uint32_t left;
  uint32_t right;
};

// Combines the two bit planes with the tile's attributes. Attributes 0x83 give 0x80 | (3 << 2) =
// 0x8C, so a pixel of colour 2 becomes 0x8E: palette 3, colour 2, priority set.
inline TileRow DecodeTileRow(uint8_t p0, uint8_t p1, uint8_t attributes) {
  uint32_t extra = (attributes & 0x80) | ((attributes & 7) << 2);
  // Copies the attribute byte into all four pixel bytes. It is at most 0x9C, so nothing carries
  // from one byte into the next.
  extra *= 0x01010101u;
  TileRow row;
  if (attributes & 0x20) {
    // Table bytes are 0 or 1, so the shift for plane 1 stays within each byte. A flipped row also
    // swaps the halves: the low bits supply the left word.
    row.left = kDecode.flipped[p0 & 0x0F] | (kDecode.flipped[p1 & 0x0F] << 1);
    row.right = kDecode.flipped[p0 >> 4] | (kDecode.flipped[p1 >> 4] << 1);
  } else {
    row.left = kDecode.plain[p0 >> 4] | (kDecode.plain[p1 >> 4] << 1);
    row.right = kDecode.plain[p0 & 0x0F] | (kDecode.plain[p1 & 0x0F] << 1);
  }
  row.left |= extra;
  row.right |= extra;
  return row;
}

// Draws `tiles` tiles of map row `mapRow` (from column `column`, wrapping
// within the 32-entry row when `wrap`) at line-buffer position `position`.
// Positions left of the buffer are dropped.
void DrawTiles(int mapBase, int mapRow, int column, int tileRow, int tiles, int position, bool wrap) {
  const uint8_t* map = vramBanks + mapBase + mapRow * 32;
  // The attribute map sits at the same place as the tile map, one 8 KB bank further on.
  const uint8_t* attributesMap = map + 0x2000;
  bool unsignedTiles = gbLcd.lcdc & 0x10;
  int lastIndex = -1, lastAttributes = -1;
  TileRow row{0, 0};
  for (int k = 0; k < tiles; k++, position += 8) {
    int entry = wrap ? (column + k) & 31 : column + k;
    if (entry > 31) break;
    uint8_t t = map[entry];
    uint8_t a = attributesMap[entry];
    // Signed numbering is centred on tile 256: 0x80 gives 128, 0x00 gives 256 and 0x7F gives 383.
    int index = unsignedTiles ? t : 256 + static_cast<int8_t>(t);
    // 512 tiles of 16 bytes make 0x2000, the step to the second bank.
    if (a & 0x08) index += 512;
    // Runs of the same tile reuse the decoded row. The starting values of -1 force a decode for
    // the first tile.
    if (index != lastIndex || a != lastAttributes) {
      int r = (a & 0x40) ? 7 - tileRow : tileRow;
      const uint8_t* data = vramBanks + index * 16 + 2 * r;
      row = DecodeTileRow(data[0], data[1], a);
      lastIndex = index;
      lastAttributes = a;
    }
    if (position >= 0 && position + 8 <= kLineBufferBytes) {
      std::memcpy(lineBuffer + position, &row.left, 4);
      std::memcpy(lineBuffer + position + 4, &row.right, 4);
    } else {
      // A tile that straddles either end of the buffer, such as a window starting at -7, is stored
      // byte by byte with the outside pixels left out.
      uint8_t bytes[8];
      std::memcpy(bytes, &row.left, 4);
      std::memcpy(bytes + 4, &row.right, 4);
      for (int i = 0; i < 8; i++)
        if (position + i >= 0 && position + i < kLineBufferBytes) lineBuffer[position + i] = bytes[i];
    }
  }
}

// Goes through the sprite entries from 39 down to 0, so that where two ordinary sprites overlap,
// the lower entry is drawn later and stays on top.
void DrawSprites(int fine) {
  const GbLcdRegs& lcd = gbLcd;
  int height = (lcd.lcdc & 0x04) ? 16 : 8;
  bool priorities = lcd.lcdc & 0x01;
  const uint8_t* oam = GbMemoryImage + 0xFE00;
  int line = lcd.ly;
  for (int e = 39; e >= 0; e--) {
    const uint8_t* entry = oam + 4 * e;
    int top = entry[0] - 16;
    int left = entry[1] - 8;
    if (left >= kPictureWidth || top > line || top + height - 1 < line) continue;
    uint8_t a = entry[3];
    int row = line - top;
    // The flip spans the whole height, so in 16-line sprites it also exchanges the two tiles.
    // Below, row 9 of a tall sprite with tile 7 starts from tile 6 at 96 + 18 = 114, which is row
    // 1 of tile 7.
    if (a & 0x40) row = height - 1 - row;
    int index = height == 16 ? entry[2] & 0xFE : entry[2];
    if (a & 0x08) index += 512;
    const uint8_t* data = vramBanks + index * 16 + 2 * row;
    uint8_t p0 = data[0], p1 = data[1];
    if ((p0 | p1) == 0) continue;  // a wholly transparent row
    if (a & 0x20) {
      p0 = kDecode.reversed[p0];
      p1 = kDecode.reversed[p1];
    }
    // Sprite colours start at index 32, after the 32 background colours, and leave bit 7 clear.
    int base = gbCart.cgbMode ? 32 + 4 * (a & 7) : ((a & 0x10) ? 36 : 32);
    bool behind = a & 0x80;
    for (int i = 0; i < 8; i++) {
      int c = ((p0 >> (7 - i)) & 1) | (((p1 >> (7 - i)) & 1) << 1);
      if (c == 0) continue;  // colour 0 is transparent
      int position = left + fine + i;
      if (position < 0 || position >= kLineBufferBytes) continue;
      // Keeps the priority flag and colour already on the line. Above 0x80 is a non-zero colour of
      // a priority tile, which hides the sprite; a sprite marked behind needs exactly 0. With LCDC
      // bit 0 clear neither test applies.
      uint8_t m = lineBuffer[position] & 0x83;
      if (priorities && !(m <= 0x80 && (!behind || m == 0))) continue;
      lineBuffer[position] = static_cast<uint8_t>(base + c);
    }
  }
}

// Converts only the colours whose dirty bit is set, lowest bit first. Each goes to n and n + 128,
// so an index with the priority flag in bit 7 finds the same colour.
void RefreshPalettes() {
  for (uint32_t mask = bgPaletteDirty; mask; mask &= mask - 1) {
    int n = __builtin_ctz(mask);
    uint16_t word = static_cast<uint16_t>(paletteRgb15[2 * n] | (paletteRgb15[2 * n + 1] << 8));
    paletteHost[n] = paletteHost[n + 128] = rgb15ToHost[word];
  }
  bgPaletteDirty = 0;
  for (uint32_t mask = objPaletteDirty; mask; mask &= mask - 1) {
    int n = __builtin_ctz(mask);
    int w = 32 + n;
    uint16_t word = static_cast<uint16_t>(paletteRgb15[2 * w] | (paletteRgb15[2 * w + 1] << 8));
    paletteHost[w] = paletteHost[w + 128] = rgb15ToHost[word];
  }
  objPaletteDirty = 0;
}

// Starts reading at the fine scroll offset, which drops the pixels scrolled off the left. That
// start may be unaligned, hence the memcpy loads.
void OutputLine(int fine) {
  uint8_t* out = frameBufferBase + PictureLineOffset(gbLcd.ly);
  const uint8_t* pixels = lineBuffer + fine;
  // Four index bytes per load, two pixels per 32-bit store.
  for (int x = 0; x < kPictureWidth; x += 4) {
    uint32_t four;
    std::memcpy(&four, pixels + x, 4);
    // The low index byte is the leftmost pixel and goes into the low half of the store, which
    // relies on a little-endian host.
    uint32_t left = paletteHost[four & 0xFF] | (static_cast<uint32_t>(paletteHost[(four >> 8) & 0xFF]) << 16);
    uint32_t right = paletteHost[(four >> 16) & 0xFF] | (static_cast<uint32_t>(paletteHost[four >> 24]) << 16);
    std::memcpy(out + 2 * x, &left, 4);
    std::memcpy(out + 2 * x + 4, &right, 4);
  }
}

}  // namespace

// Moves red to the top and blue to the bottom. Green's five bits fill the upper part of a six-bit
// field whose lowest bit stays 0, so 0x7FFF becomes 0xFFDF.
void FillRgb15ToHost() {
  for (uint32_t c = 0; c < kGbRgb15ToHostEntries; c++) {
    uint32_t red = c & 0x1F, green = (c >> 5) & 0x1F, blue = (c >> 10) & 0x1F;
    rgb15ToHost[c] = static_cast<uint16_t>(red << 11 | green << 6 | blue);
  }
}

void GbRenderLine() {
  const GbLcdRegs& lcd = gbLcd;
  if (lcd.ly == 0) windowLineCounter = 0;
  // Comes after the counter reset, so a skipped frame still starts the window afresh. Palette
  // dirty bits stay set until a line is drawn.
  if (SkipThisFrame()) return;

  int fine = lcd.scx & 7;
  bool window = (lcd.lcdc & 0x20) && lcd.wxMinus7 < kPictureWidth && lcd.wy <= lcd.ly;

  // Background: only the whole tiles that cover what lies left of the window.
  int y = (lcd.scy + lcd.ly) & 0xFF;
  int tiles = fine ? 22 : 20;
  if (window) {
    int start = lcd.wxMinus7 + fine;
    // Rounds up to whole tiles; the window then overwrites the excess. With wxMinus7 = 80 and fine
    // = 3, start is 83 and 11 tiles cover 88 pixels.
    int covering = start <= 0 ? 0 : (start + 7) / 8;
    if (covering < tiles) tiles = covering;
  }
  if (tiles > 0) DrawTiles((lcd.lcdc & 0x08) ? 0x1C00 : 0x1800, y >> 3, lcd.scx >> 3, y & 7, tiles, 0, true);

  if (window) {
    int width = kPictureWidth - lcd.wxMinus7;
    int windowTiles = (width + 7) / 8;
    DrawTiles((lcd.lcdc & 0x40) ? 0x1C00 : 0x1800, (windowLineCounter >> 3) & 31, 0, windowLineCounter & 7,
              windowTiles, lcd.wxMinus7 + fine, false);
    windowLineCounter++;
  }

  // Sprites need the finished background and window, since their priority test reads those bytes.
  if (lcd.lcdc & 0x02) DrawSprites(fine);
  RefreshPalettes();
  OutputLine(fine);
}
