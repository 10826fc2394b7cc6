#include "platform/picture_look.h"

#include <algorithm>

namespace {

uint8_t Widened(uint32_t value, int bits) {
  return static_cast<uint8_t>(bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4));
}

// The gaps between LCD cells let through this much of the cell's light.
uint8_t GridDarkened(uint8_t value) { return static_cast<uint8_t>(value * 5 / 8); }

}  // namespace

void CorrectedColour(uint16_t rgb565, uint8_t rgb[3]) {
  const uint32_t r = rgb565 >> 11, g = (rgb565 >> 6) & 0x1F, b = rgb565 & 0x1F;
  rgb[0] = static_cast<uint8_t>(std::min<uint32_t>(960, r * 26 + g * 4 + b * 2) >> 2);
  rgb[1] = static_cast<uint8_t>(std::min<uint32_t>(960, g * 24 + b * 8) >> 2);
  rgb[2] = static_cast<uint8_t>(std::min<uint32_t>(960, r * 6 + g * 4 + b * 22) >> 2);
}

void LookedPicture(const uint16_t* pixels, int pitchPixels, int width, int height, const PictureLook& look,
                   int scale, std::vector<uint8_t>* rgb) {
  scale = std::max(scale, 1);
  const int outWidth = width * scale;
  rgb->assign(static_cast<size_t>(outWidth) * height * scale * 3, 0);
  const bool grid = look.filter == FilterLcdGrid && scale >= 2;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const uint16_t pixel = pixels[y * pitchPixels + x];
      uint8_t colour[3];
      if (look.correctColours) {
        CorrectedColour(pixel, colour);
      } else {
        colour[0] = Widened(pixel >> 11, 5);
        colour[1] = Widened((pixel >> 5) & 0x3F, 6);
        colour[2] = Widened(pixel & 0x1F, 5);
      }
      const uint8_t dark[3] = {GridDarkened(colour[0]), GridDarkened(colour[1]), GridDarkened(colour[2])};
      for (int dy = 0; dy < scale; dy++) {
        uint8_t* out = rgb->data() + ((static_cast<size_t>(y) * scale + dy) * outWidth + static_cast<size_t>(x) * scale) * 3;
        for (int dx = 0; dx < scale; dx++, out += 3) {
          const uint8_t* c = grid && (dx == scale - 1 || dy == scale - 1) ? dark : colour;
          out[0] = c[0];
          out[1] = c[1];
          out[2] = c[2];
        }
      }
    }
  }
}
