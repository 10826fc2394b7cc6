// The pieces of both machines' save states: little-endian fields and the
// zero-run encoding of the memory image.
#include "host/state_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds n zero bytes followed by the tail: Zeros(300, {0x41}) is 301 bytes long, and with n at 0
// only the tail is left.
std::vector<uint8_t> Zeros(size_t n, std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> v(n, 0);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST(StateFields, LittleEndianWhateverTheHost) {
  uint8_t bytes[6] = {};
  PutStored32(bytes, 0x12345678u);
  PutStored16(bytes + 4, 0xBEEF);
  const uint8_t want[6] = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE};
  EXPECT_TRUE(std::equal(bytes, bytes + 6, want));
  EXPECT_EQ(GetStored32(bytes), 0x12345678u);
  EXPECT_EQ(GetStored16(bytes + 4), 0xBEEF);
  // All bits set shows that the top byte comes back through bit 31 as an unsigned value.
  const uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetStored32(high), 0xFFFFFFFFu);
}

// A zero in the encoding is followed by the run's length less one, so 0xFF stands for 256 zeros.
// Longer runs are split: 300 is 256 + 44, giving 00 FF 00 2B.
TEST(ZeroRuns, EncodesRunsOfAtMost256AndDecodesBack) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image, encoded;
  } cases[] = {
      {"nothing", {}, {}},
      {"one zero", {0}, {0x00, 0x00}},
      {"non-zero bytes as they are", {0xAB, 0xFF}, {0xAB, 0xFF}},
      {"runs between bytes", {0x12, 0x00, 0x34, 0x00, 0x00}, {0x12, 0x00, 0x00, 0x34, 0x00, 0x01}},
      {"256 zeros", Zeros(256), {0x00, 0xFF}},
      {"257 zeros", Zeros(257), {0x00, 0xFF, 0x00, 0x00}},
      {"512 zeros", Zeros(512), {0x00, 0xFF, 0x00, 0xFF}},
      {"300 zeros then 0x41", Zeros(300, {0x41}), {0x00, 0xFF, 0x00, 0x2B, 0x41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> encoded;
    EncodeZeroRuns(c.image.data(), c.image.size(), &encoded);
    EXPECT_EQ(encoded, c.encoded);
    // The eight extra bytes of 0x77 stand guard past the image, and keep the guard check in range
    // for the empty image too.
    std::vector<uint8_t> back(c.image.size() + 8, 0x77);
    DecodeZeroRuns(encoded.data(), encoded.size(), back.data(), c.image.size());
    EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), back.begin()));
    EXPECT_EQ(back[c.image.size()], 0x77);  // nothing written past the image
  }
}

TEST(ZeroRuns, DecodingStopsAtTheEndOfInputOrImage) {
  std::vector<uint8_t> image(10, 0x55);
  // The run claims 256 zeros but the image holds 10, so it is cut there and the bytes 1 and 2 find
  // no room.
  const uint8_t runPastTheEnd[] = {0x00, 0xFF, 0x01, 0x02};
  DecodeZeroRuns(runPastTheEnd, sizeof runPastTheEnd, image.data(), image.size());
  EXPECT_EQ(image, std::vector<uint8_t>(10, 0));

  image.assign(10, 0x55);
  // The input ends on a zero with no count. The nine bytes after the 0x09 must all end up zero,
  // with none of the 0x55 filling left.
  const uint8_t zeroWithoutCount[] = {0x09, 0x00};
  DecodeZeroRuns(zeroWithoutCount, sizeof zeroWithoutCount, image.data(), image.size());
  EXPECT_EQ(image, Zeros(0, {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Twelve plain bytes for an image of ten: the last two are left out.
  const uint8_t tooLong[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  DecodeZeroRuns(tooLong, sizeof tooLong, image.data(), image.size());
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
