// The sprite viewer's mark of the sprites the ten-a-line limit drops.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/debugger_viewers.h"

namespace {

TEST(DebuggerViewers, TheEleventhSpriteOnALineIsMarkedDropped) {
  uint8_t table[160] = {};  // Y 0: every sprite above the picture
  // Twelve sprites on lines 20-27 (Y + 16 = 36), then one on 24-31 that
  // meets ten of them from line 24, so it is dropped there too.
  for (int n = 0; n < 12; ++n) table[n * 4] = 36;
  table[12 * 4] = 40;
  const uint64_t dropped = GbSpritesDropped(table, false);
  EXPECT_EQ(dropped, (uint64_t{1} << 10) | (uint64_t{1} << 11) | (uint64_t{1} << 12));
  // Sprite 12 alone below line 28 for 8x8; at 8x16 the first twelve reach
  // line 35 and drop it all the same, and off the picture nothing counts.
  EXPECT_EQ(GbSpritesDropped(table, true), dropped);
  uint8_t offPicture[160] = {};
  for (int n = 0; n < 40; ++n) offPicture[n * 4] = 200;  // below line 143
  EXPECT_EQ(GbSpritesDropped(offPicture, false), 0u);
}

}  // namespace
