// The LCD renderer: one visible line at a time, composed as colour index
// bytes (background, window, sprites) and written straight into display
// memory by the placement rule.
#pragma once

#include <cstdint>

// Colour index byte of a line-buffer pixel: bits 0-1 colour number, 2-4
// palette, bit 5 set for sprites, bit 7 the background priority flag. It
// indexes gb.paletteHost directly.
constexpr uint8_t kBgPriorityFlag = 0x80;
constexpr uint8_t kSpriteFlag = 0x20;

// Fills rgb15ToHost: 15-bit colour word (bit 15 ignored) -> RGB565, green's
// lowest bit 0.
void FillRgb15ToHost();

// Draws line LY (0-143) of the picture.
void GbRenderLine();
// Line `line` of the picture (0-143) in the colour of an LCD that is off.
void GbBlankLine(int line);
