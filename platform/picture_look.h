// How the game's picture is drawn in the window: the colours as a
// handheld's screen showed them, and the scaling (sharp pixels, smooth, or
// an LCD grid between the pixels). Done on the picture as it leaves display
// memory; the machines and the screenshots keep the console's own colours.
#pragma once

#include <cstdint>
#include <vector>

enum PictureFilter : uint32_t { FilterSharp, FilterSmooth, FilterLcdGrid };

struct PictureLook {
  bool correctColours = false;  // the Game Boy Color's and Game Gear's screens
  PictureFilter filter = FilterSharp;
};

// An RGB565 colour as the handheld's LCD showed it, as 8-bit R, G, B: the
// weights that the community's colour references give for the Game Boy
// Color screen (each output channel a mix of the 5-bit inputs, capped at
// 960 before the last two bits are dropped).
void CorrectedColour(uint16_t rgb565, uint8_t rgb[3]);

// An RGB565 picture (pitch in pixels) as 8-bit RGB, `scale` times its size;
// with the grid the last row and column of each pixel's square are darker,
// as the gaps between an LCD's cells.
void LookedPicture(const uint16_t* pixels, int pitchPixels, int width, int height, const PictureLook& look,
                   int scale, std::vector<uint8_t>* rgb);
