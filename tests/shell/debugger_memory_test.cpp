// The memory page's search: the bytes typed and where they are found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/debugger_memory.h"

namespace {

TEST(DebuggerMemory, TypedHexBytesAreReadOrRefused) {
  struct Case {
    const char* text;
    bool read;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"3E 20", true, {0x3E, 0x20}}, {"3e20", true, {0x3E, 0x20}}, {"$C3 $50,$01", true, {0xC3, 0x50, 0x01}},
      {"3E 2", false, {}},           {"3 E", false, {}},           {"3G", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ParseHexBytes(c.text, &bytes), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(DebuggerMemory, ASearchGoesOnFromTheCursorAndRoundPastTheEnd) {
  const std::vector<uint8_t> block = {0x3E, 0x20, 0x00, 0x3E, 0x20, 0x00, 0x3E};
  const auto read = [&](uint32_t at) { return block.at(at); };
  const std::vector<uint8_t> pattern = {0x3E, 0x20};
  EXPECT_EQ(SearchBytes(read, 7, 0, pattern), 0);
  EXPECT_EQ(SearchBytes(read, 7, 1, pattern), 3);
  EXPECT_EQ(SearchBytes(read, 7, 4, pattern), 0);  // the 3E at the very end has no 20 after it
  EXPECT_EQ(SearchBytes(read, 7, 0, {0x20, 0x3E}), -1);
  EXPECT_EQ(SearchBytes(read, 7, 0, {0x00, 0x3E}), 2);
}

}  // namespace
