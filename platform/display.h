// Display memory: the handheld's 176 x 220 RGB565 screen (x pitch 2, y pitch
// 352). The Master System runs it wider; the block is sized for the largest
// mode so addresses taken from DisplayBeginDraw stay valid across a resize.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture_look.h"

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
// The window shows the area of display memory that the area chooser names,
// scaled by the rule of ScaledPictureRect (nearest neighbour) below a band
// of SetMenuBarHeight window pixels.
void PresentDisplay();

// A rectangle in display pixels or window pixels.
struct DisplayRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The scaling rule: where a picture of sourceWidth x sourceHeight pixels goes
// in a window of windowWidth x windowHeight whose top `top` rows are the menu
// bar. It takes the largest whole multiple that fits below the bar (at least
// 1x), or with `fit` the largest size that keeps the aspect ratio, and is
// centred in the space below the bar.
DisplayRect ScaledPictureRect(int windowWidth, int windowHeight, int top, int sourceWidth, int sourceHeight,
                              bool fit);

// Whether a window at this place and size can be reached: enough of it
// (64 x 32 pixels, or all of a smaller one) lies on one of the displays. A
// place kept from a display that has gone is not.
bool PlacementIsOnADisplay(const DisplayRect& window, const std::vector<DisplayRect>& displays);

// What the window shows: an area of display memory (empty: the whole
// display), whether it is scaled to fit, and whether the mouse pointer is
// hidden over the window. Asked on every present; null shows the whole
// display by whole multiples with the pointer shown.
struct PresentedArea {
  DisplayRect source;
  bool fit = false;
  bool hidePointer = false;
  PictureLook look;  // how the game's picture is drawn (the source is the picture)
};
using PresentedAreaChooser = PresentedArea (*)();
void SetPresentedAreaChooser(PresentedAreaChooser chooser);
// The shown area's rectangle in the window as the chooser picks it now
// (window pixels; ImGui's coordinates).
DisplayRect PresentedWindowRect();

// The overlay that the shell draws above the display on every present
// (menu bar, dialogs). PresentDisplay calls it between ImGui::NewFrame() and
// ImGui::Render(), after drawing the display image into ImGui's background
// draw list, so the drawer only makes ImGui calls. Null: no overlay.
using OverlayDrawer = void (*)();
void SetOverlayDrawer(OverlayDrawer drawer);
OverlayDrawer CurrentOverlayDrawer();

// After the overlay's fonts changed (ImGui's atlas rebuilt): the renderer
// makes their texture again before the next present.
void ReloadOverlayFonts();

// Window pixels above the display kept for the shell's menu bar (default 0).
// A window opened for a picture size grows by that much, so the picture
// keeps its size below the bar; a window opened at a stored size keeps it.
void SetMenuBarHeight(int windowPixels);
// The largest whole multiple of the whole display that fits the window now.
int DisplayWindowScale();
