// The last step of a VDP line: line-buffer bytes through colourLut into
// RGB565 display memory.
#pragma once

#include <cstdint>

// count is a multiple of 16 (the 160 and 256 pixel pictures). The colour of
// a line-buffer byte is in its low five bits (colourLut[b] equals
// colourLut[b + 128]).
void OutputLinePixels(uint8_t* destination, const uint8_t* source, int count, const uint16_t* colourLut);

// Where the processor has byte shuffles, 16 pixels go out per step; tests
// switch that off to compare with the plain path.
bool VectorOutputAvailable();
void UseVectorOutput(bool on);
