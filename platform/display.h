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
// The SDL window is the display scaled by PlatformOptions::windowScale
// (nearest neighbour), below a band of SetMenuBarHeight window pixels.
void PresentDisplay();

// The overlay that the shell draws above the display on every present
// (menu bar, dialogs). PresentDisplay calls it between ImGui::NewFrame() and
// ImGui::Render(), after drawing the display image into ImGui's background
// draw list, so the drawer only makes ImGui calls. Null: no overlay.
using OverlayDrawer = void (*)();
void SetOverlayDrawer(OverlayDrawer drawer);
OverlayDrawer CurrentOverlayDrawer();

// Window pixels above the display kept for the shell's menu bar (default 0).
// The window grows by that much; the display image starts below it.
void SetMenuBarHeight(int windowPixels);
// The integer scale from display pixels to window pixels.
int DisplayWindowScale();
