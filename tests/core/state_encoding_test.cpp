// The pieces of both machines' save states: little-endian fields and the
// zero-run encoding of the memory image.
#include "core/state_encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

#include "core/crc32.h"

namespace {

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
  const uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetStored32(high), 0xFFFFFFFFu);
}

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
    std::vector<uint8_t> back(c.image.size() + 8, 0x77);
    DecodeZeroRuns(encoded.data(), encoded.size(), back.data(), c.image.size());
    EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), back.begin()));
    EXPECT_EQ(back[c.image.size()], 0x77);  // nothing written past the image
  }
}

TEST(ZeroRuns, DecodingStopsAtTheEndOfInputOrImage) {
  std::vector<uint8_t> image(10, 0x55);
  const uint8_t runPastTheEnd[] = {0x00, 0xFF, 0x01, 0x02};
  DecodeZeroRuns(runPastTheEnd, sizeof runPastTheEnd, image.data(), image.size());
  EXPECT_EQ(image, std::vector<uint8_t>(10, 0));

  image.assign(10, 0x55);
  const uint8_t zeroWithoutCount[] = {0x09, 0x00};
  DecodeZeroRuns(zeroWithoutCount, sizeof zeroWithoutCount, image.data(), image.size());
  EXPECT_EQ(image, Zeros(0, {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  const uint8_t tooLong[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  DecodeZeroRuns(tooLong, sizeof tooLong, image.data(), image.size());
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace

TEST(StateFileCheck, IsZlibsCrc32) {
  BuildCrc32Table();
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(FileCrc32(abc, 3), 0x352441C2u);
  EXPECT_EQ(FileCrc32(nullptr, 0), 0u);
}

// A file of a header, an image and an extension block: the block is found
// after the image, read back field by field, and a damaged block refuses the
// file; an older block (fewer bytes) leaves the later fields as they were.
TEST(ExtensionBlock, FollowsTheImageAndReadsBack) {
  constexpr size_t kHeader = 4, kImage = 300;
  uint32_t first = 0x11223344, second = 0xA5;
  std::array<StoredField, 2> fields = {WordField(0, &first), WordField(4, &second)};
  std::vector<uint8_t> file(kHeader, 7);
  std::vector<uint8_t> image(kImage, 0);
  image[5] = 9;
  EncodeZeroRuns(image.data(), image.size(), &file);
  const size_t blockAt = file.size();
  AppendExtensionBlock(fields, 3, 8, &file);
  AppendStateCheck(&file);

  size_t payload = 0, extension = 0;
  ASSERT_EQ(CheckStateFile(file.data(), file.size(), kHeader, kImage, &payload, &extension), StateFault::None);
  EXPECT_EQ(extension, blockAt);
  EXPECT_EQ(payload, file.size() - kStateCheckBytes);
  first = second = 0;
  uint32_t version = 0;
  ASSERT_TRUE(ReadExtensionBlock(file.data() + extension, payload - extension, fields, &version));
  EXPECT_EQ(version, 3u);
  EXPECT_EQ(first, 0x11223344u);
  EXPECT_EQ(second, 0xA5u);

  // An older block of one field: the second keeps its value.
  std::vector<uint8_t> older;
  AppendExtensionBlock(std::span(fields).first(1), 1, 4, &older);
  second = 77;
  ASSERT_TRUE(ReadExtensionBlock(older.data(), older.size(), fields, nullptr));
  EXPECT_EQ(second, 77u);

  // Without a block the image ends the payload.
  std::vector<uint8_t> plain(file.begin(), file.begin() + blockAt);
  ASSERT_EQ(CheckStateFile(plain.data(), plain.size(), kHeader, kImage, &payload, &extension), StateFault::None);
  EXPECT_EQ(extension, payload);

  // Bytes after the image that are no block.
  std::vector<uint8_t> junk = plain;
  junk.insert(junk.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  EXPECT_EQ(CheckStateFile(junk.data(), junk.size(), kHeader, kImage, &payload), StateFault::NotThisLayout);
  // A block whose length disagrees with what is there.
  std::vector<uint8_t> cut(file.begin(), file.end() - kStateCheckBytes - 1);
  EXPECT_EQ(CheckStateFile(cut.data(), cut.size(), kHeader, kImage, &payload), StateFault::NotThisLayout);
}
