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
PresentedAreaChooser areaChooser = nullptr;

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
    SdlPresent(displayMemory, displayWidth, ChosenPresentedArea());
}

DisplayRect ScaledPictureRect(int windowWidth, int windowHeight, int top, int sourceWidth, int sourceHeight,
                              bool fit) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return DisplayRect{};
  const int areaWidth = std::max(windowWidth, 0);
  const int areaHeight = std::max(windowHeight - top, 0);
  int width, height;
  if (fit) {
    // The side that runs out first sets the size; the other keeps the ratio.
    if (int64_t{areaWidth} * sourceHeight <= int64_t{areaHeight} * sourceWidth) {
      width = areaWidth;
      height = static_cast<int>(int64_t{areaWidth} * sourceHeight / sourceWidth);
    } else {
      height = areaHeight;
      width = static_cast<int>(int64_t{areaHeight} * sourceWidth / sourceHeight);
    }
  } else {
    const int scale = std::max(1, std::min(areaWidth / sourceWidth, areaHeight / sourceHeight));
    width = sourceWidth * scale;
    height = sourceHeight * scale;
  }
  return DisplayRect{(areaWidth - width) / 2, top + (areaHeight - height) / 2, width, height};
}

bool PlacementIsOnADisplay(const DisplayRect& window, const std::vector<DisplayRect>& displays) {
  const int wanted[2] = {std::min(window.width, 64), std::min(window.height, 32)};
  for (const DisplayRect& d : displays) {
    const int64_t across = int64_t{std::min(window.x + window.width, d.x + d.width)} - std::max(window.x, d.x);
    const int64_t down = int64_t{std::min(window.y + window.height, d.y + d.height)} - std::max(window.y, d.y);
    if (across >= wanted[0] && down >= wanted[1]) return true;
  }
  return false;
}

void SetPresentedAreaChooser(PresentedAreaChooser chooser) { areaChooser = chooser; }

PresentedArea ChosenPresentedArea() {
  PresentedArea area = areaChooser ? areaChooser() : PresentedArea{};
  DisplayRect& source = area.source;
  source.x = std::clamp(source.x, 0, displayWidth);
  source.y = std::clamp(source.y, 0, displayHeight);
  source.width = std::clamp(source.width, 0, displayWidth - source.x);
  source.height = std::clamp(source.height, 0, displayHeight - source.y);
  if (source.width == 0 || source.height == 0) source = DisplayRect{0, 0, displayWidth, displayHeight};
  return area;
}

DisplayRect PresentedWindowRect() {
  if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen()) return DisplayRect{};
  return SdlPresentedRect(ChosenPresentedArea());
}

int DisplayWindowScale() {
  if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen()) return 1;
  PresentedArea whole;
  whole.source = DisplayRect{0, 0, displayWidth, displayHeight};
  return std::max(1, SdlPresentedRect(whole).width / displayWidth);
}

void SetOverlayDrawer(OverlayDrawer drawer) { overlayDrawer = drawer; }

OverlayDrawer CurrentOverlayDrawer() { return overlayDrawer; }
