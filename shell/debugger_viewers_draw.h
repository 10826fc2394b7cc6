// What the viewers of both machines share: the choices their keys make,
// drawing a row of pixels, a register line with its bits, finding a block
// among the face's regions.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "core/machine_face.h"
#include "shell/debugger_viewers.h"

struct ViewerChoices {
  int tilePalette = 0;       // the tiles' palette, its meaning the machine's (P goes round them)
  int tileBank = 0;          // Game Boy Color: the video RAM bank of the tiles (B)
  bool windowMap = false;    // Game Boy: the window's map in place of the background's (W)
  bool attributes = false;   // the map's attributes drawn over it (A)
};
ViewerChoices& Choices();

void DrawGbViewer(const MachineFace& face, Viewer viewer);
void DrawSegaViewer(const MachineFace& face, Viewer viewer);

inline ImU32 Rgb(uint32_t rgb) { return IM_COL32(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); }

// A row of pixels drawn as runs of one colour (a map has long runs).
void DrawRow(ImDrawList* draw, float left, float top, float pixel, const ImU32* colours, int count);
// "NAME ADDR VALUE bits  legend" (address < 0: none shown).
void Bits(const char* name, int address, uint8_t value, const char* legend);
// A colour's square with its value beside it.
void Swatch(ImU32 colour, const char* value);
// The region at `address` (the face places its blocks there), or nullptr.
const MemoryRegion* RegionAt(const std::vector<MemoryRegion>& regions, uint32_t address);
// The cell of a grid under the mouse, -1 when it is not over the grid at
// `origin` (cells of `cell` pixels, `columns` x `rows`).
int HoveredCell(const ImVec2& origin, float cell, int columns, int rows);
