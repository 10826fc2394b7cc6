// What the Game Boy and the Game Gear demo cartridges both show: the test
// card's 20 x 18 tile layout (border, title, grey or colour bars, the key
// help), the font glyphs and the ball, in the same tile numbers on both.
#pragma once

#include <array>
#include <cstdint>

constexpr int kTestCardColumns = 20;
constexpr int kTestCardRows = 18;
using TestCardTiles = std::array<uint8_t, kTestCardColumns * kTestCardRows>;

constexpr uint8_t kDemoBallTile = 6;
constexpr int kDemoFirstGlyphTile = 8;
// The characters the test card uses, in tile order from kDemoFirstGlyphTile.
constexpr char kDemoGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:-.!";
constexpr int kDemoGlyphCount = sizeof kDemoGlyphs - 1;

// Eight rows of eight pixels, bit 7 leftmost.
constexpr uint8_t kCheckerMask[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
constexpr uint8_t kBallDiscMask[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};
constexpr uint8_t kBallRimMask[8] = {0x3C, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3C};

// The glyph of the font as an 8 x 8 mask, set two pixels in from the left.
void DemoGlyphMask(char c, uint8_t mask[8]);

// The layout, row by row: the checker border in `borderTile`, four bars of
// four tiles from `firstBarTile` on, glyph tiles for the text (tile 0 for
// spaces) and `toneLine` as the last line of help.
TestCardTiles LayOutTestCard(uint8_t borderTile, uint8_t firstBarTile, const char* toneLine);
