// A 5 x 7 pixel font for the artwork drawn into display memory.
#pragma once

#include <cstdint>
#include <string>

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Seven rows of five bits (bit 4 is the leftmost pixel) for an upper-case
// letter, digit or one of " :-./!"; other characters draw as blanks.
const uint8_t* GlyphRows(char c);

// Draws text with each font pixel as a scale x scale block into an RGB565
// image of the given width; pixels outside the image are dropped.
void DrawPixelText(uint16_t* image, int width, int height, int x, int y, const std::string& text, int scale,
                   uint16_t colour);
int PixelTextWidth(const std::string& text, int scale);
