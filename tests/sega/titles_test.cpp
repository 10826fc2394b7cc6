#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/sega/titles.h"

namespace {

TEST(SegaCrc, MatchesTheReflectedIeeeTableWithoutFinalInversion) {
  BuildCrcTable();
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(ComputeRomCrc(abc, 3), 0xCA6598D0u);
  // One byte b gives table[b]: entries 1 and 128 of the reflected table.
  const uint8_t one[] = {1}, high[] = {128};
  EXPECT_EQ(ComputeRomCrc(one, 1), 0x77073096u);
  EXPECT_EQ(ComputeRomCrc(high, 1), 0xEDB88320u);
  const std::vector<uint8_t> zeros(16384, 0);
  EXPECT_EQ(ComputeRomCrc(zeros.data(), zeros.size()), 0u);
  EXPECT_EQ(ComputeRomCrc(nullptr, 0), 0u);
}

TEST(SegaTitles, TableHoldsEveryTitleOnceAndEndsWithAnEmptyEntry) {
  std::set<uint32_t> crcs;
  for (int i = 0; i < kTitleCount; i++) {
    ASSERT_NE(TitleTable[i].title, nullptr) << i;
    EXPECT_TRUE(crcs.insert(TitleTable[i].crc).second) << TitleTable[i].title;
  }
  EXPECT_EQ(TitleTable[kTitleCount].title, nullptr);
}

TEST(SegaTitles, NamesAndSaveStems) {
  struct Case {
    uint32_t crc;
    const char* name;
    const char* stem;
  };
  const Case cases[] = {
      {0xEC9B23E1, "Pac Attack", "Pac Attack"},
      {0xA6E908F8, "Itchy & Scratchy", "Itchy & Scratchy"},
      {0x3915B166, "Wonderboy 3 - Dragon's Trap", "Wonderboy 3 - Dragon's Trap"},
      {0xCF462BF1, "Back to the Future 3", "Back to the Future 3"},
      // Unlisted images keep the window title but get a file stem of their own.
      {0x00000000, "GameGear", "GameGear-00000000"},
      {0x0BADCAFE, "GameGear", "GameGear-0BADCAFE"},
      {0xFFFFFFFF, "GameGear", "GameGear-FFFFFFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegaGameName(c.crc), c.name);
    EXPECT_EQ(SegaSaveStem(c.crc), c.stem);
  }
  EXPECT_NE(SegaSaveStem(0x12345678), SegaSaveStem(0x12345679));
}

}  // namespace
