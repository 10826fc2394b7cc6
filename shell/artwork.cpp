/*
 * Paints three bitmaps in memory from rectangles, discs and pixel-font text. Each accessor holds
 * its picture in a function-local static, so it is drawn on the first call and later calls return
 * the same object. Shapes go through Fill, which clips to the bitmap, and later shapes cover
 * earlier ones, so the order of calls decides what shows. The icon's outline test is shared by the
 * drawing code and the transparency query, which keeps the two in step.
 */
#include "shell/artwork.h"

#include <algorithm>

#include "shell/pixel_font.h"

namespace {

constexpr uint16_t kWhite = Rgb565(255, 255, 255);
constexpr uint16_t kBlack = 0;
// Rgb565 drops the low bits of each channel: 24, 40, 96 becomes 3, 10, 12, packed as 0x194C.
constexpr uint16_t kInk = Rgb565(24, 40, 96);
constexpr uint16_t kBody = Rgb565(60, 64, 72);
constexpr uint16_t kScreen = Rgb565(150, 190, 60);
constexpr uint16_t kScreenDark = Rgb565(60, 100, 40);
constexpr uint16_t kRed = Rgb565(220, 40, 60);
constexpr uint16_t kYellow = Rgb565(250, 200, 40);
constexpr uint16_t kBlue = Rgb565(40, 120, 230);
constexpr uint16_t kGrey = Rgb565(120, 120, 128);

// The right and bottom edges are exclusive, so left 1 and right 2 paint one column. An empty or
// reversed range paints nothing.
void Fill(Bitmap& b, int left, int top, int right, int bottom, uint16_t colour) {
  for (int y = top; y < bottom; y++) {
    for (int x = left; x < right; x++) {
      if (x >= 0 && x < b.width && y >= 0 && y < b.height) b.pixels[y * b.width + x] = colour;
    }
  }
}

// A rectangle with its corners cut by `radius` pixels on the diagonal.
void FillRounded(Bitmap& b, int left, int top, int right, int bottom, int radius, uint16_t colour) {
  for (int y = top; y < bottom; y++) {
    int fromEdge = std::min(y - top, bottom - 1 - y);
    // The inset shrinks by one for each row away from the nearer edge: with radius 8 the first row
    // loses 8 pixels at both ends, the eighth loses 1 and the ninth none.
    int inset = fromEdge < radius ? radius - fromEdge : 0;
    Fill(b, left + inset, y, right - inset, y + 1, colour);
  }
}

void FillDisc(Bitmap& b, int cx, int cy, int r, uint16_t colour) {
  for (int y = -r; y <= r; y++) {
    for (int x = -r; x <= r; x++) {
      // Both ends of the range count, so a disc of radius 4 is 9 pixels across.
      if (x * x + y * y <= r * r) Fill(b, cx + x, cy + y, cx + x + 1, cy + y + 1, colour);
    }
  }
}

void Text(Bitmap& b, int y, const char* text, int scale, uint16_t colour) {
  int x = (b.width - PixelTextWidth(text, scale)) / 2;
  DrawPixelText(b.pixels.data(), b.width, b.height, x, y, text, scale, colour);
}

Bitmap MakeBitmap(int width, int height, uint16_t colour) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.assign(static_cast<size_t>(width) * height, colour);
  return b;
}

// A handheld at (left, top), 80 x 56: the screen shows a little landscape.
void DrawHandheld(Bitmap& b, int left, int top) {
  FillRounded(b, left, top, left + 80, top + 56, 8, kBody);
  Fill(b, left + 22, top + 8, left + 58, top + 40, kBlack);
  Fill(b, left + 24, top + 10, left + 56, top + 38, kScreen);
  // Ground over the lower 8 rows of the screen just painted; it has to follow the full screen
  // fill.
  Fill(b, left + 24, top + 30, left + 56, top + 38, kScreenDark);
  FillDisc(b, left + 46, top + 18, 4, kYellow);
  Fill(b, left + 6, top + 24, left + 18, top + 28, kGrey);  // d-pad
  Fill(b, left + 10, top + 20, left + 14, top + 32, kGrey);
  FillDisc(b, left + 66, top + 22, 3, kRed);
  FillDisc(b, left + 72, top + 30, 3, kBlue);
}

Bitmap DrawBackground() {
  Bitmap b = MakeBitmap(160, 180, kWhite);
  Text(b, 10, "TAVRIX", 3, kInk);
  Fill(b, 28, 36, 60, 39, kRed);
  Fill(b, 64, 36, 96, 39, kYellow);
  Fill(b, 100, 36, 132, 39, kBlue);
  DrawHandheld(b, 40, 48);
  Text(b, 114, "GAME GEAR", 1, kInk);
  Text(b, 124, "MASTER SYSTEM", 1, kInk);
  Text(b, 134, "GAME BOY - COLOR", 1, kInk);
  // Row 164 (kBackgroundLastLine) stays free for the line the idle screen adds.
  Text(b, 152, "F1 FILE  F2 OPTIONS", 1, kGrey);
  return b;
}

Bitmap DrawPause() {
  Bitmap b = MakeBitmap(96, 47, kBlack);
  Fill(b, 1, 1, 95, 2, kWhite);
  Fill(b, 1, 45, 95, 46, kWhite);
  Fill(b, 1, 1, 2, 46, kWhite);
  Fill(b, 94, 1, 95, 46, kWhite);
  Text(b, 9, "PAUSED", 2, kYellow);
  Text(b, 32, "PRESS PAUSE", 1, kGrey);
  return b;
}

bool OutsideIconOutline(int x, int y) {
  int fromX = std::min(x, 31 - x), fromY = std::min(y, 31 - y);
  // Cuts a diagonal off each corner: row 0 loses x = 0 to 3 and row 3 only x = 0, 10 pixels a
  // corner.
  return fromX + fromY < 4;
}

Bitmap DrawIcon() {
  Bitmap b = MakeBitmap(32, 32, kBody);
  Fill(b, 7, 5, 25, 19, kBlack);
  Fill(b, 8, 6, 24, 18, kScreen);
  Fill(b, 8, 14, 24, 18, kScreenDark);
  Fill(b, 4, 23, 11, 25, kGrey);
  Fill(b, 6, 21, 9, 28, kGrey);
  FillDisc(b, 21, 25, 2, kRed);
  FillDisc(b, 27, 22, 2, kBlue);
  // Runs last so that the white corners replace whatever was painted there.
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      if (OutsideIconOutline(x, y)) b.pixels[y * 32 + x] = kWhite;
    }
  }
  return b;
}

}  // namespace

const Bitmap& BackgroundBitmap() {
  static const Bitmap bitmap = DrawBackground();
  return bitmap;
}

const Bitmap& PauseBitmap() {
  static const Bitmap bitmap = DrawPause();
  return bitmap;
}

const Bitmap& IconBitmap() {
  static const Bitmap bitmap = DrawIcon();
  return bitmap;
}

bool IconPixelTransparent(int x, int y) { return OutsideIconOutline(x, y); }
