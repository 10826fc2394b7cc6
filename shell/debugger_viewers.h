// The debugger window's viewers of the video and I/O state, read through
// the machine face: tiles, the background and window maps with the scroll
// and the visible area drawn, the sprites (and which the line limit drops),
// the palettes and the I/O registers by name with their bits. The Game Boy's
// are in debugger_viewers_gb.cpp, the Game Gear's and Master System's in
// debugger_viewers_sega.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "core/machine_face.h"

// The viewer shown; T in the window goes round them.
enum class Viewer : uint8_t { Tiles, Maps, Sprites, Palettes, Registers, Count };

void DrawViewer(const MachineFace& face, Viewer viewer);
// A key for the viewer (the map shown, the tiles' palette and bank); false
// when it does not take it.
bool ViewerKey(Viewer viewer, uint32_t key);
const char* ViewerName(Viewer viewer);

// The sprites of the Game Boy's sprite table (40 of 4 bytes: Y + 16, X + 8,
// tile, attributes) that the ten-a-line limit drops on at least one line
// of the picture, with 8x16 sprites when `tall`; bit n for sprite n.
uint64_t GbSpritesDropped(const uint8_t* table, bool tall);

// Pixel (x, y) of a Game Boy map (0x9800 or 0x9C00 for `highMap`) with the
// tile numbering of LCDC bit 4, from video RAM bank 0 and, on the Color,
// the attributes in bank 1 (nullptr: none): the palette (0 without
// attributes) and the colour number (0-3).
struct GbMapPixel {
  int palette = 0;
  int colour = 0;
};
GbMapPixel GbMapPixelAt(const uint8_t* bank0, const uint8_t* bank1, bool highMap, bool unsignedTiles, int x, int y);

// ---- The Sega VDP (mode 4) as the viewers read it through the face.
struct SegaVdpView {
  const uint8_t* vram = nullptr;  // 16 KB
  const uint8_t* cram = nullptr;  // 32 little-endian words on the Game Gear, 32 bytes on the Master System
  uint8_t registers[11] = {};
  uint8_t status = 0;       // as the next status read gives it: frame, overflow, collision
  uint8_t lineCounter = 0;
  bool linePending = false;
  int line = 0;             // the line being run, 0-261
  bool gameGear = false;
  // The picture inside the VDP's 256 x 192 screen.
  int viewLeft = 0, viewTop = 0, viewWidth = 256, viewHeight = 192;
};
// False when the face shows no VDP (no game, or not a Sega machine).
bool ReadSegaVdp(const MachineFace& face, SegaVdpView* view);

// Colour n (0-31; 16-31 the sprites') as 0xRRGGBB, and as colour RAM holds
// it (12 bits on the Game Gear, 6 on the Master System).
uint32_t SegaColourRgb(const SegaVdpView& view, int colour);
uint16_t SegaColourValue(const SegaVdpView& view, int colour);

// The colour (0-31) of name-table pixel (x 0-255, y 0-223): its entry's
// pattern, flips and palette.
int SegaNamePixel(const SegaVdpView& view, int x, int y);

// Which of the name table's 256 x 224 pixels the picture shows, row by row:
// the scroll with its locks, the blanked left column (shown as the backdrop).
enum SegaShown : uint8_t { kSegaHidden = 0, kSegaShown = 1, kSegaBlanked = 2 };
std::vector<uint8_t> SegaShownArea(const SegaVdpView& view);

// The sprite table's sprites up to its end mark (Y = 0xD0), at their places
// in the picture (x, y of the top left corner; the zoom doubles the size).
struct SegaSprite {
  int number = 0;
  int x = 0, y = 0;
  uint8_t tile = 0;         // the first pattern (even for 8x16 sprites)
  bool onPicture = false;   // some of it falls on the picture
  bool dropped = false;     // the eight-a-line limit leaves it out of at least one line
  int cutFrom = -1, cutTo = -1;  // the first and last picture lines it is left out of
};
std::vector<SegaSprite> SegaSprites(const SegaVdpView& view);
