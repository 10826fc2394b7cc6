// The shared save-file service: the replacing write, the two reads, the file
// stem rule and the CRC-32 that names images.
#include "host/save_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/crc32.h"
#include "tests/support/file_size_limit.h"

namespace {

class SaveFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrix-save-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  int Entries() const {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      (void)entry;
      entries++;
    }
    return entries;
  }

  std::string folder;
};

TEST_F(SaveFilesTest, WriteReplacesTheFileWhole) {
  const uint8_t first[] = {1, 2, 3};
  const uint8_t second[] = {4, 5};
  ASSERT_TRUE(WriteFileAtomically(folder + "/a.sav", first, 3));
  ASSERT_TRUE(WriteFileAtomically(folder + "/a.sav", second, 2));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/a.sav", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(std::filesystem::status(folder + "/a.sav").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  ASSERT_TRUE(WriteFileAtomically(folder + "/empty.sav", nullptr, 0));
  ASSERT_TRUE(ReadWholeFile(folder + "/empty.sav", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Entries(), 2);
}

TEST_F(SaveFilesTest, FailedWriteKeepsWhatWasThereAndLeavesNoTemporary) {
  const uint8_t bytes[] = {1, 2, 3};
  // A target that cannot be replaced: a folder of that name.
  std::filesystem::create_directory(folder + "/b.sav");
  EXPECT_FALSE(WriteFileAtomically(folder + "/b.sav", bytes, 3));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/b.sav"));
  EXPECT_FALSE(WriteFileAtomically(folder + "/missing/c.sav", bytes, 3));
  // Something already named like a temporary does not block the write.
  std::filesystem::create_directory(folder + "/d.sav.tmp");
  EXPECT_TRUE(WriteFileAtomically(folder + "/d.sav", bytes, 3));
  EXPECT_EQ(Entries(), 3);  // b.sav, d.sav.tmp and d.sav
}

TEST_F(SaveFilesTest, WriteCutShortByAFullDiskKeepsTheOldFile) {
  const std::vector<uint8_t> old = {9, 8, 7};
  ASSERT_TRUE(WriteFileAtomically(folder + "/e.sav", old.data(), old.size()));
  // A file size limit stands in for a full disk: the write stops part way.
  const std::vector<uint8_t> large(1000, 0x55);
  bool written = true;
  {
    test_support::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    written = WriteFileAtomically(folder + "/e.sav", large.data(), large.size());
  }
  EXPECT_FALSE(written);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/e.sav", &bytes));
  EXPECT_EQ(bytes, old);
  EXPECT_EQ(Entries(), 1);
}

TEST_F(SaveFilesTest, ReadsTheWholeFileOrItsStart) {
  std::vector<uint8_t> large(200000);
  for (size_t i = 0; i < large.size(); i++) large[i] = static_cast<uint8_t>(i * 13 + i / 256);
  ASSERT_TRUE(WriteFileAtomically(folder + "/f.bin", large.data(), large.size()));
  std::vector<uint8_t> bytes = {1};
  ASSERT_TRUE(ReadWholeFile(folder + "/f.bin", &bytes));
  EXPECT_EQ(bytes, large);
  struct Case {
    size_t maxBytes, got;
  } cases[] = {{0, 0}, {10, 10}, {199999, 199999}, {200000, 200000}, {300000, 200000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ReadFileStart(folder + "/f.bin", c.maxBytes, &bytes)) << c.maxBytes;
    ASSERT_EQ(bytes.size(), c.got);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), large.begin())) << c.maxBytes;
  }
  bytes = {1};
  EXPECT_FALSE(ReadWholeFile(folder + "/none", &bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = {1};
  EXPECT_FALSE(ReadFileStart(folder + "/none", 10, &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(SanitizeFileStem, SlashesAndControlCharactersBecomeUnderscores) {
  struct Case {
    std::string name, stem;
  } cases[] = {
      {"a/b\\c", "a_b\\c"},
      {std::string("x\ny\tz\x7F", 6), "x_y_z_"},
      {"../up", ".._up"},
      {"Sonic & Tails", "Sonic & Tails"},
      {"C\xC2\x80" "D\xC2\x9F", "C_D_"},  // C1 controls, one "_" each
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},  // printable Latin-1 stays
      {"end\xC2", "end\xC2"},                    // a cut sequence is left alone
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeFileStem(c.name), c.stem) << c.name;
}

TEST(Crc32, ReflectedIeeeTableWithoutFinalInversion) {
  BuildCrc32Table();
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Crc32(abc, 3), 0xCA6598D0u);
  EXPECT_EQ(Crc32(abc, 0), 0u);
  const uint8_t one[] = {1}, high[] = {128};
  EXPECT_EQ(Crc32(one, 1), 0x77073096u);   // table entry 1
  EXPECT_EQ(Crc32(high, 1), 0xEDB88320u);  // table entry 128
  const std::vector<uint8_t> zeros(64, 0);
  EXPECT_EQ(Crc32(zeros.data(), zeros.size()), 0u);
}

}  // namespace
