// The last step of a VDP line: line-buffer bytes through colourLut into
// RGB565 display memory.
#pragma once

#include <cstdint>

// count is a multiple of 16 (the 160 and 256 pixel pictures). The colour of
// a line-buffer byte is in its low five bits (colourLut[b] equals
// colourLut[b + 128]).
void OutputLinePixels(uint8_t* destination, const uint8_t* source, int count, const uint16_t* colourLut);

// How a line goes out: through a table of pixel pairs on any processor, or
// with byte shuffles, 16 pixels per step (SSSE3) or 32 (AVX2), where the
// processor has them. The best available one is used; tests pick each in
// turn to compare them with the pairs.
enum class OutputPath { Pairs, Shuffle16, Shuffle32 };
bool OutputPathAvailable(OutputPath path);
void UseOutputPath(OutputPath path);
