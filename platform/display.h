// Display memory: the handheld's 176 x 220 RGB565 screen (x pitch 2, y pitch
// 352). The Master System runs it wider; the block is sized for the largest
// mode so addresses taken from DisplayBeginDraw stay valid across a resize.
#pragma once

#include <cstdint>

constexpr int kDisplayWidth = 176;
constexpr int kDisplayHeight = 220;
constexpr int kDisplayMaxWidth = 256;
constexpr int kDisplayMaxHeight = 240;

struct DisplayProperties {
  int width;
  int height;
  int xPitch;  // bytes between horizontally adjacent pixels
  int yPitch;  // bytes between vertically adjacent pixels
  int bitsPerPixel;
};

DisplayProperties GetDisplayProperties();
// Changes the display's size (pitch = width x 2). Default 176 x 220.
void SetDisplaySize(int width, int height);

// Address of pixel (0, 0); valid until the process ends.
uint8_t* DisplayBeginDraw();
void DisplayEndDraw();

// GDI-style drawing into display memory; rectangles are clipped to it.
void FillDisplayRect(int left, int top, int right, int bottom, uint16_t rgb565);
void DrawDisplayBitmap(int x, int y, int width, int height, const uint16_t* pixels);

// Shows display memory (SDL: texture upload, overlay, swap; headless: nothing).
void PresentDisplay();

// The overlay that the shell draws above the display on every present
// (menu bar, dialogs). Called between the ImGui frame's begin and end.
using OverlayDrawer = void (*)();
void SetOverlayDrawer(OverlayDrawer drawer);
