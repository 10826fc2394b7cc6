#include "core/gameboy/gb_lcd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_memory.h"


namespace {

constexpr int kLineBufferBytes = 176;  // 22 whole tiles
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 144;

// Tile-row decoding: one bit-plane byte spread over 8 pixel bytes (value 1
// where the pixel's bit is set; plane 1 shifts it to 2), leftmost pixel
// first in memory: spread[0] takes bit 7 as the leftmost pixel, spread[1]
// (horizontal flip) bit 0. `extra` holds, by attribute byte, the palette
// (bits 2-4) and priority flag (bit 7) of a background pixel in every byte.
struct DecodeTables {
  uint64_t spread[2][256];
  uint64_t extra[256];
  // By attribute byte, for the background: which of the eight row starts
  // of DrawTiles (bit 0 vertical flip, bit 1 bank 1, bit 2 horizontal flip).
  uint8_t rowAndFlip[256];
};

constexpr DecodeTables BuildDecodeTables() {
  DecodeTables t{};
  for (int b = 0; b < 256; b++) {
    std::array<uint8_t, 8> plain{}, flipped{}, extra{};
    for (int pixel = 0; pixel < 8; pixel++) {
      plain[pixel] = (b >> (7 - pixel)) & 1;
      flipped[pixel] = (b >> pixel) & 1;
      extra[pixel] = static_cast<uint8_t>((b & 0x80) | ((b & 7) << 2));
    }
    t.spread[0][b] = std::bit_cast<uint64_t>(plain);
    t.spread[1][b] = std::bit_cast<uint64_t>(flipped);
    t.extra[b] = std::bit_cast<uint64_t>(extra);
    t.rowAndFlip[b] = static_cast<uint8_t>(((b >> 6) & 1) | ((b >> 2) & 2) | ((b >> 3) & 4));
  }
  return t;
}

constexpr DecodeTables kDecode = BuildDecodeTables();

// The 8 pixel bytes of one tile row: colour numbers from the planes, in
// flipped order when `flip`. Shifting plane 1 by one never carries across
// a byte, so the words hold pixel bytes in memory order on any host.
inline uint64_t DecodeTileRow(uint8_t p0, uint8_t p1, bool flip) {
  const uint64_t* spread = kDecode.spread[flip ? 1 : 0];
  return spread[p0] | spread[p1] << 1;
}

// Screen column x lies at position x + (SCX & 7). A tile's worth of room
// left of position 0 takes the part of a window tile that lies left of the
// buffer, which is never shown.
constexpr int kLineSlack = 8;
uint8_t lineStorage[kLineSlack + kLineBufferBytes];
uint8_t* const lineBuffer = lineStorage + kLineSlack;

// Draws `tiles` tiles of map row `mapRow` (from column `column`, wrapping
// within the 32-entry row when `wrap`) at line-buffer position `position`.
// Positions left of the buffer are dropped.
void DrawTiles(int mapBase, int mapRow, int column, int tileRow, int tiles, int position, bool wrap) {
  const uint8_t* map = gb.vramBanks + mapBase + mapRow * 32;
  const uint8_t* attributesMap = map + 0x2000;
  if (!wrap && tiles > 32 - column) tiles = 32 - column;
  // Tile t's data lies at 0x8000 + 16 t with LCDC bit 4, else at 0x9000 +
  // 16 t with t signed, which is 0x8800 + 16 (t ^ 0x80).
  const bool unsignedTiles = gb.lcd.lcdc & 0x10;
  const uint8_t* tileData = gb.vramBanks + (unsignedTiles ? 0 : 0x800);
  const unsigned numberFlip = unsignedTiles ? 0 : 0x80;
  // By rowAndFlip of the attributes: the row's plane bytes in tile 0 (bit 0
  // vertical flip, bit 1 the tile from bank 1) and the decoding of the
  // planes (bit 2 horizontal flip).
  struct RowStart {
    const uint8_t* data;
    const uint64_t* spread;
  };
  const uint8_t* const row0 = tileData + 2 * tileRow;
  const uint8_t* const row7 = tileData + 2 * (7 - tileRow);
  const uint64_t* const plain = kDecode.spread[0];
  const uint64_t* const flipped = kDecode.spread[1];
  const RowStart starts[8] = {{row0, plain},   {row7, plain},   {row0 + 0x2000, plain},   {row7 + 0x2000, plain},
                              {row0, flipped}, {row7, flipped}, {row0 + 0x2000, flipped}, {row7 + 0x2000, flipped}};
  int lastTile = -1;  // tile number and attributes of the tile before
  uint64_t row = 0;
  auto rowOf = [&](int entry) {
    const uint8_t t = map[entry];
    const uint8_t a = attributesMap[entry];
    if ((t | a << 8) != lastTile) {
      lastTile = t | a << 8;
      const RowStart& start = starts[kDecode.rowAndFlip[a]];
      const uint8_t* data = start.data + ((t ^ numberFlip) << 4);
      row = (start.spread[data[0]] | start.spread[data[1]] << 1) | kDecode.extra[a];
    }
    return row;
  };
  if (position < -kLineSlack || position + 8 * tiles > kLineBufferBytes) {
    // Partly outside the buffer: pixel by pixel.
    for (int k = 0; k < tiles; k++, position += 8) {
      uint8_t bytes[8];
      const uint64_t pixels = rowOf((column + k) & 31);
      std::memcpy(bytes, &pixels, 8);
      for (int i = 0; i < 8; i++)
        if (position + i >= 0 && position + i < kLineBufferBytes) lineBuffer[position + i] = bytes[i];
    }
    return;
  }
  // The map row from `column` to its end, then from its start.
  uint8_t* out = lineBuffer + position;
  const int first = std::min(tiles, 32 - column);
  for (int entry = column; entry < column + first; entry++, out += 8) {
    const uint64_t pixels = rowOf(entry);
    std::memcpy(out, &pixels, 8);
  }
  for (int entry = 0; entry < tiles - first; entry++, out += 8) {
    const uint64_t pixels = rowOf(entry);
    std::memcpy(out, &pixels, 8);
  }
}

// Which sprites cross each line, in drawing order: the one drawn last is on
// top. The console takes the first ten entries in OAM order whose rows cross
// the line (those beyond the right edge too: they take their place and show
// nothing), or every one with the player's "no sprite limit". A colour game
// puts the lower entry on top (entry 39 is drawn first); a monochrome game
// the smaller X coordinate, then the lower entry. The lists depend only on
// the OAM bytes, the sprite height, the limit and that rule: they are made
// again from a copy of all whenever one differs. Made only once OAM has
// stayed the same for a line, so a game that moves sprites between lines
// pays no more than a plain look through the 40 entries.
struct SpriteLines {
  uint8_t oam[160];
  int height = 0;      // 0: nothing copied yet
  bool byX = false;    // ordered by X coordinate (monochrome)
  int limit = 0;       // sprites a line
  bool built = false;  // count and entries match the copy
  uint8_t count[kPictureHeight];
  uint8_t entries[kPictureHeight][40];
  uint8_t scanned[40];  // the look through the entries on a line the lists do not cover
};
SpriteLines spriteLines;

inline bool RowsCross(const uint8_t* entry, int line, int height) {
  const int top = entry[0] - 16;
  return top <= line && top + height - 1 >= line;
}

inline bool Visible(const uint8_t* entry) { return entry[1] - 8 < kPictureWidth; }

// Puts a list in entry order (highest first) into the monochrome order:
// larger X first, ties kept in entry order. Lists are short.
void OrderByX(uint8_t* list, int n, const uint8_t* oam) {
  for (int i = 1; i < n; i++) {
    const uint8_t e = list[i];
    const uint8_t x = oam[4 * e + 1];
    int j = i;
    for (; j > 0 && oam[4 * list[j - 1] + 1] < x; j--) list[j] = list[j - 1];
    list[j] = e;
  }
}

// The entries chosen on `line` into `list`, highest first; how many.
int ChooseSprites(const uint8_t* oam, int line, int height, int limit, uint8_t* list) {
  uint8_t chosen[40];
  int taken = 0;
  for (int e = 0; e < 40 && taken < limit; e++)
    if (RowsCross(oam + 4 * e, line, height)) chosen[taken++] = static_cast<uint8_t>(e);
  int n = 0;
  for (int i = taken - 1; i >= 0; i--)
    if (Visible(oam + 4 * chosen[i])) list[n++] = chosen[i];
  return n;
}

// The lists of every line at once, the choice of ChooseSprites: each entry
// goes onto the lines its rows cross, in OAM order, while a line has room;
// then each line's list is reversed with the entries beyond the right edge
// left out. Entry by entry rather than line by line, so the row test is not
// a branch taken at random 40 times a line.
void BuildSpriteLines() {
  SpriteLines& s = spriteLines;
  uint8_t taken[kPictureHeight] = {};
  for (int e = 0; e < 40; e++) {
    const int top = s.oam[4 * e] - 16;
    const int first = std::max(top, 0);
    const int last = std::min(top + s.height - 1, kPictureHeight - 1);
    for (int line = first; line <= last; line++)
      if (taken[line] < s.limit) s.entries[line][taken[line]++] = static_cast<uint8_t>(e);
  }
  for (int line = 0; line < kPictureHeight; line++) {
    uint8_t chosen[40];
    std::memcpy(chosen, s.entries[line], taken[line]);
    int n = 0;
    for (int i = taken[line] - 1; i >= 0; i--) {
      s.entries[line][n] = chosen[i];
      n += Visible(s.oam + 4 * chosen[i]) ? 1 : 0;
    }
    s.count[line] = static_cast<uint8_t>(n);
    if (s.byX) OrderByX(s.entries[line], n, s.oam);
  }
  s.built = true;
}

// The entries to draw on `line`, in drawing order; returns how many.
int SpritesOnLine(int line, int height, const uint8_t** list) {
  SpriteLines& s = spriteLines;
  const uint8_t* oam = gb.memoryImage + 0xFE00;
  const bool byX = !gb.cart.cgbMode;
  const int limit = gb.game.options.noSpriteLimit ? 40 : 10;
  if (s.height != height || s.byX != byX || s.limit != limit || std::memcmp(s.oam, oam, sizeof s.oam) != 0) {
    std::memcpy(s.oam, oam, sizeof s.oam);
    s.height = height;
    s.byX = byX;
    s.limit = limit;
    s.built = false;
  } else if (!s.built) {
    BuildSpriteLines();
  }
  if (s.built && line < kPictureHeight) {
    *list = s.entries[line];
    return s.count[line];
  }
  const int n = ChooseSprites(oam, line, height, limit, s.scanned);
  if (byX) OrderByX(s.scanned, n, oam);
  *list = s.scanned;
  return n;
}

// Eight sprite pixels over eight line-buffer bytes at once, the rule of
// DrawSprites byte by byte: bytes of the 64-bit words are pixels, bit 0 of a
// byte of `lands` says the pixel lands.
constexpr uint64_t kEachByte = 0x0101010101010101ull;

inline uint64_t SpriteOverLine(uint64_t below, uint64_t colours, int base, int highestBelow) {
  const uint64_t opaque = (colours | colours >> 1) & kEachByte;  // colour 1-3
  const uint64_t priorityFlag = (below >> 7) & kEachByte;       // bit 7 below
  const uint64_t colourBelow = (below | below >> 1) & kEachByte;  // colour 1-3 below
  uint64_t blocked = 0;
  if (highestBelow == 0x80) blocked = priorityFlag & colourBelow;  // m above 0x80
  if (highestBelow == 0) blocked = priorityFlag | colourBelow;     // m above 0
  const uint64_t lands = (opaque & ~blocked) * 0xFF;
  const uint64_t values = colours + static_cast<uint64_t>(base) * kEachByte;
  return (below & ~lands) | (values & lands);
}

void DrawSprites(int fine) {
  const GbLcdRegs& lcd = gb.lcd;
  int height = (lcd.lcdc & 0x04) ? 16 : 8;
  bool priorities = lcd.lcdc & 0x01;
  const uint8_t* oam = gb.memoryImage + 0xFE00;
  int line = lcd.ly;
  const uint8_t* list;
  const int count = SpritesOnLine(line, height, &list);
  for (int k = 0; k < count; k++) {
    const uint8_t* entry = oam + 4 * list[k];
    int top = entry[0] - 16;
    int left = entry[1] - 8;
    uint8_t a = entry[3];
    int row = line - top;
    if (a & 0x40) row = height - 1 - row;
    int index = height == 16 ? entry[2] & 0xFE : entry[2];
    if (a & 0x08) index += 512;
    const uint8_t* data = gb.vramBanks + index * 16 + 2 * row;
    if ((data[0] | data[1]) == 0) continue;  // a wholly transparent row
    uint8_t colours[8];
    const uint64_t decoded = DecodeTileRow(data[0], data[1], a & 0x20);
    std::memcpy(colours, &decoded, 8);
    int base = gb.cart.cgbMode ? 32 + 4 * (a & 7) : ((a & 0x10) ? 36 : 32);
    // With LCDC bit 0 a pixel lands over m = (byte below & 0x83) up to
    // 0x80, or only over m = 0 for a sprite with attribute bit 7 (behind
    // the background); without it, over anything.
    const int highestBelow = !priorities ? 0xFF : (a & 0x80) ? 0 : 0x80;
    uint8_t* pixels = lineBuffer + left + fine;
    if (left + fine >= 0 && left + fine <= kLineBufferBytes - 8) {
      uint64_t below;
      std::memcpy(&below, pixels, 8);
      const uint64_t over = SpriteOverLine(below, decoded, base, highestBelow);
      std::memcpy(pixels, &over, 8);
      continue;
    }
    // Only the pixels that fall inside the buffer.
    const int first = std::max(0, -(left + fine));
    const int end = std::min(8, kLineBufferBytes - (left + fine));
    for (int i = first; i < end; i++) {
      int c = colours[i];
      if (c == 0) continue;  // colour 0 is transparent
      if ((pixels[i] & 0x83) > highestBelow) continue;
      pixels[i] = static_cast<uint8_t>(base + c);
    }
  }
}

// Converts the colour words firstWord + n for each bit n of `dirty`, then
// clears the mask.
void RefreshWords(uint32_t& dirty, int firstWord) {
  for (uint32_t mask = dirty; mask; mask &= mask - 1) {
    int w = firstWord + std::countr_zero(mask);
    uint16_t word = static_cast<uint16_t>(gb.paletteRgb15[2 * w] | (gb.paletteRgb15[2 * w + 1] << 8));
    gb.paletteHost[w] = gb.paletteHost[w + 128] = rgb15ToHost[word];
  }
  dirty = 0;
}

void RefreshPalettes() {
  RefreshWords(gb.bgPaletteDirty, 0);
  RefreshWords(gb.objPaletteDirty, 32);
}

// The colours of four pixels as one word, in memory order.
inline uint64_t FourColours(const uint8_t* pixels) {
  const uint16_t* colour = gb.paletteHost;
  constexpr bool little = std::endian::native == std::endian::little;
  return static_cast<uint64_t>(colour[pixels[little ? 0 : 3]]) |
         static_cast<uint64_t>(colour[pixels[little ? 1 : 2]]) << 16 |
         static_cast<uint64_t>(colour[pixels[little ? 2 : 1]]) << 32 |
         static_cast<uint64_t>(colour[pixels[little ? 3 : 0]]) << 48;
}

void OutputLine(int fine) {
  uint8_t* out = gb.picture + static_cast<ptrdiff_t>(gb.lcd.ly) * gb.picturePitch;
  const uint8_t* pixels = lineBuffer + fine;
  // Eight pixels a step, their colours put together in two words. A group
  // whose indices are those of the group before (a run of one tile, blank
  // screen, a plain border) stores the same words again; they are kept in
  // registers, never read back from the picture just stored.
  uint64_t before, low, high;
  std::memcpy(&before, pixels, 8);
  low = FourColours(pixels);
  high = FourColours(pixels + 4);
#pragma GCC unroll 20
  for (int x = 0; x < kPictureWidth; x += 8) {
    uint64_t indices;
    std::memcpy(&indices, pixels + x, 8);
    if (indices != before) {
      before = indices;
      low = FourColours(pixels + x);
      high = FourColours(pixels + x + 4);
    }
    std::memcpy(out + 2 * x, &low, 8);
    std::memcpy(out + 2 * x + 8, &high, 8);
  }
}

}  // namespace

void FillRgb15ToHost() {
  for (uint32_t c = 0; c < kGbRgb15ToHostEntries; c++) {
    uint32_t red = c & 0x1F, green = (c >> 5) & 0x1F, blue = (c >> 10) & 0x1F;
    rgb15ToHost[c] = static_cast<uint16_t>(red << 11 | green << 6 | blue);
  }
}

void GbRenderLine() {
  const GbLcdRegs& lcd = gb.lcd;
  if (lcd.ly == 0) {
    gb.windowLineCounter = 0;
    gb.windowTriggered = false;
  }
  // The window can start in a frame only from a line where LY equals WY
  // while it is enabled; a later WY does not undo that.
  if ((lcd.lcdc & 0x20) && lcd.ly == lcd.wy) gb.windowTriggered = true;

  int fine = lcd.scx & 7;
  // A monochrome game with LCDC bit 0 clear shows neither background nor
  // window: the line is colour 0 under the sprites.
  const bool blank = !gb.cart.cgbMode && !(lcd.lcdc & 0x01);
  bool window = !blank && gb.windowTriggered && (lcd.lcdc & 0x20) && lcd.wxMinus7 < kPictureWidth;
  if (gb.picture == nullptr) {
    // Nothing drawn, but the window moves on as it would have.
    if (window) gb.windowLineCounter++;
    return;
  }
  if (blank) {
    std::memset(lineBuffer, 0, kLineBufferBytes);
    if (lcd.lcdc & 0x02) DrawSprites(fine);
    RefreshPalettes();
    OutputLine(fine);
    return;
  }

  // Background: only the whole tiles that cover what lies left of the window.
  int y = (lcd.scy + lcd.ly) & 0xFF;
  int tiles = fine ? 22 : 20;
  if (window) {
    int start = lcd.wxMinus7 + fine;
    int covering = start <= 0 ? 0 : (start + 7) / 8;
    if (covering < tiles) tiles = covering;
  }
  if (tiles > 0) DrawTiles((lcd.lcdc & 0x08) ? 0x1C00 : 0x1800, y >> 3, lcd.scx >> 3, y & 7, tiles, 0, true);

  if (window) {
    int width = kPictureWidth - lcd.wxMinus7;
    int windowTiles = (width + 7) / 8;
    DrawTiles((lcd.lcdc & 0x40) ? 0x1C00 : 0x1800, (gb.windowLineCounter >> 3) & 31, 0, gb.windowLineCounter & 7,
              windowTiles, lcd.wxMinus7 + fine, false);
    gb.windowLineCounter++;
  }

  if (lcd.lcdc & 0x02) DrawSprites(fine);
  RefreshPalettes();
  OutputLine(fine);
}

void GbBlankLine(int line) {
  if (gb.picture == nullptr || line < 0 || line >= 144) return;
  const uint16_t white = gb.cart.cgbMode ? rgb15ToHost[0x7FFF] : gb.game.monoHost[0];
  uint8_t* out = gb.picture + static_cast<ptrdiff_t>(line) * gb.picturePitch;
  for (int x = 0; x < kPictureWidth; x++) std::memcpy(out + 2 * x, &white, 2);
}
