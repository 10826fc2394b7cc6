#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"

namespace {

// One static block for the largest mode: an address handed out by
// DisplayBeginDraw stays valid for the life of the process.
alignas(16) uint16_t displayMemory[kDisplayMaxWidth * kDisplayMaxHeight];
int displayWidth = kDisplayWidth;
int displayHeight = kDisplayHeight;
OverlayDrawer overlayDrawer = nullptr;

}  // namespace

DisplayProperties GetDisplayProperties() {
  return DisplayProperties{displayWidth, displayHeight, 2, displayWidth * 2, 16};
}

void SetDisplaySize(int width, int height) {
  width = std::clamp(width, 1, kDisplayMaxWidth);
  height = std::clamp(height, 1, kDisplayMaxHeight);
  if (width == displayWidth && height == displayHeight) return;
  displayWidth = width;
  displayHeight = height;
  // The old picture means nothing in the new layout.
  std::memset(displayMemory, 0, sizeof displayMemory);
  if (platformBackend == PlatformBackend::Sdl && SdlWindowIsOpen()) SdlResizeWindow(width, height);
}

uint8_t* DisplayBeginDraw() { return reinterpret_cast<uint8_t*>(displayMemory); }

void DisplayEndDraw() {}

void FillDisplayRect(int left, int top, int right, int bottom, uint16_t rgb565) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, displayWidth);
  bottom = std::min(bottom, displayHeight);
  for (int y = top; y < bottom; y++) {
    uint16_t* row = displayMemory + y * displayWidth;
    std::fill(row + left, row + std::max(left, right), rgb565);
  }
}

void DrawDisplayBitmap(int x, int y, int width, int height, const uint16_t* pixels) {
  if (!pixels || width <= 0 || height <= 0) return;
  int firstColumn = std::max(0, -x);
  int lastColumn = std::min(width, displayWidth - x);  // exclusive
  if (firstColumn >= lastColumn) return;
  for (int row = std::max(0, -y); row < height && y + row < displayHeight; row++) {
    const uint16_t* source = pixels + row * width;
    uint16_t* target = displayMemory + (y + row) * displayWidth + x;
    std::copy(source + firstColumn, source + lastColumn, target + firstColumn);
  }
}

void PresentDisplay() {
  if (platformBackend == PlatformBackend::Sdl && SdlWindowIsOpen())
    SdlPresent(displayMemory, displayWidth, displayHeight);
}

void SetOverlayDrawer(OverlayDrawer drawer) { overlayDrawer = drawer; }

OverlayDrawer CurrentOverlayDrawer() { return overlayDrawer; }
