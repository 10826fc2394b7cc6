// The program's artwork, drawn by the code below at first use: the idle
// screen's "BACKGROUND" (160 x 180), the "PAUSE" banner (96 x 47) and the
// program icon (32 x 32). RGB565 pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;
};

const Bitmap& BackgroundBitmap();
// The row of the background's last text line, which the idle screen draws
// itself: "ENTER: PLAY AGAIN" when there is a last game, else how to open one.
constexpr int kBackgroundLastLine = 164;
const Bitmap& PauseBitmap();
const Bitmap& IconBitmap();
// The icon's pixels outside its rounded outline, which should show through.
bool IconPixelTransparent(int x, int y);

constexpr uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
