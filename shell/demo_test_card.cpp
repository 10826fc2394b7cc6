/*
 * Builds the picture both demo cartridges share, as tile numbers rather than pixels. The layout
 * starts with all cells at tile 0, then takes the border, the bars and centred text, while the
 * glyph masks supply the patterns those text tiles refer to.
 */
#include "shell/demo_test_card.h"

#include <cstring>
#include <string>

#include "shell/pixel_font.h"

void DemoGlyphMask(char c, uint8_t mask[8]) {
  const uint8_t* rows = GlyphRows(c);
  // Rows beyond the font's height are cleared, since the caller's buffer may be uninitialised.
  for (int row = 0; row < 8; row++) mask[row] = row < kGlyphHeight ? static_cast<uint8_t>(rows[row] << 2) : 0;
}

namespace {

uint8_t TileOf(char c) {
  const char* at = std::strchr(kDemoGlyphs, c);
  // 'A' gives tile 8 and '0' tile 34; a character outside the list becomes blank.
  return c == ' ' || !at ? 0 : static_cast<uint8_t>(kDemoFirstGlyphTile + (at - kDemoGlyphs));
}

}  // namespace

TestCardTiles LayOutTestCard(uint8_t borderTile, uint8_t firstBarTile, const char* toneLine) {
  TestCardTiles card{};
  auto put = [&](int column, int row, uint8_t tile) { card[row * kTestCardColumns + column] = tile; };
  auto text = [&](int row, const std::string& line) {
    int column = (kTestCardColumns - static_cast<int>(line.size())) / 2;
    for (char c : line) put(column++, row, TileOf(c));
  };
  for (int i = 0; i < kTestCardColumns; i++) put(i, 0, borderTile), put(i, kTestCardRows - 1, borderTile);
  for (int i = 0; i < kTestCardRows; i++) put(0, i, borderTile), put(kTestCardColumns - 1, i, borderTile);
  text(2, "TAVRIX");
  text(4, "DEMO CARTRIDGE");
  for (int row = 6; row < 11; row++) {
    // Columns 2 to 5 take the first bar, 14 to 17 the fourth.
    for (int column = 2; column < 18; column++) put(column, row, static_cast<uint8_t>(firstBarTile + (column - 2) / 4));
  }
  text(12, "ARROWS: MOVE");
  text(14, toneLine);
  return card;
}
