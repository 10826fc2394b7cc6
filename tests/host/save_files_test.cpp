// The shared save-file service: the replacing write, the two reads, the file
// stem rule and the CRC-32 that names images.
#include "host/save_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "host/notices.h"
#include "core/state_encoding.h"
#include "platform/clock.h"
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

// The places a save file cannot be written to, each holding a previous file
// of that name.
enum class Unwritable { ReadOnlyFolder, FullFileSystem, FolderInItsPlace };

class ReportedWriteTest : public SaveFilesTest {
 protected:
  void TearDown() override {
    Release();
    SaveFilesTest::TearDown();
  }

  // Undoes what Prepare did to the place.
  void Release() {
    limit.reset();
    for (const std::string& at : mounted) umount(at.c_str());
    mounted.clear();
    for (const std::string& at : readOnly) chmod(at.c_str(), 0755);
    readOnly.clear();
  }

  // A small file system the test mounts (as root), where the machine allows.
  bool MountTmpfs(const std::string& at, const char* options) {
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) return false;
    mounted.push_back(at);
    return true;
  }

  // Makes `path` (in a folder of its own) unwritable in the given way, with
  // `old` as the file there (the folder itself for FolderInItsPlace). False
  // when this machine cannot build the case.
  bool Prepare(Unwritable how, std::string* path, const std::vector<uint8_t>& old) {
    const std::string place = folder + "/place" + std::to_string(static_cast<int>(how));
    std::filesystem::create_directory(place);
    *path = place + "/game.sv0";
    switch (how) {
      case Unwritable::ReadOnlyFolder:
        if (geteuid() == 0) {  // permissions do not stop root: a read-only mount does
          if (!MountTmpfs(place, "size=64k")) return false;
          if (!WriteFileAtomically(*path, old.data(), old.size())) return false;
          return mount("tmpfs", place.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
        }
        if (!WriteFileAtomically(*path, old.data(), old.size())) return false;
        readOnly.push_back(place);
        return chmod(place.c_str(), 0555) == 0;
      case Unwritable::FullFileSystem: {
        const bool small = MountTmpfs(place, "size=16k");
        if (!WriteFileAtomically(*path, old.data(), old.size())) return false;
        // No mount here: a file size limit stops the write part way instead.
        if (!small) limit = std::make_unique<test_support::FileSizeLimit>(64);
        return true;
      }
      case Unwritable::FolderInItsPlace:
        return std::filesystem::create_directory(*path);
    }
    return false;
  }

  std::vector<std::string> mounted, readOnly;
  std::unique_ptr<test_support::FileSizeLimit> limit;
};

TEST_F(ReportedWriteTest, EveryUnwritablePlaceIsReportedAndKeepsThePreviousFile) {
  struct Case {
    const char* name;
    Unwritable how;
    const char* reason;  // the system's words
  } cases[] = {
      {"read-only folder", Unwritable::ReadOnlyFolder, nullptr},
      {"full file system", Unwritable::FullFileSystem, nullptr},
      {"a folder in its place", Unwritable::FolderInItsPlace, "Is a directory"},
  };
  const std::vector<uint8_t> old = {1, 2, 3, 4};
  const std::vector<uint8_t> state(100000, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    if (!Prepare(c.how, &path, old)) {
      std::fprintf(stderr, "note: %s cannot be built on this machine\n", c.name);
      Release();
      continue;
    }
    ClearNotice();
    const int failuresBefore = SaveFailureCount();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSaveFile(path, state.data(), state.size()));
    const std::string error = testing::internal::GetCapturedStderr();
    limit.reset();  // before anything else is written
    EXPECT_EQ(SaveFailureCount(), failuresBefore + 1);
    const std::string notice = CurrentNotice(TickCount());
    EXPECT_NE(notice.find(path), std::string::npos) << notice;
    EXPECT_NE(error.find(notice), std::string::npos) << error;
    if (c.reason) {
      EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    }
    // The system's reason follows the name.
    EXPECT_GT(notice.size(), notice.find(path) + path.size() + 2) << notice;
    if (c.how == Unwritable::FolderInItsPlace) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(ReadWholeFile(path, &bytes));
      EXPECT_EQ(bytes, old);
    }
    Release();
  }
}

TEST_F(SaveFilesTest, StateFilesAreJudgedBeforeAnythingIsRestored) {
  constexpr size_t kHeader = 16, kImage = 1000;
  std::vector<uint8_t> valid(kHeader, 0x11);
  std::vector<uint8_t> image(kImage, 0);
  image[10] = 0x22;
  EncodeZeroRuns(image.data(), image.size(), &valid);
  std::vector<uint8_t> withoutCheck = valid;
  AppendStateCheck(&valid);

  std::vector<uint8_t> damaged = valid;
  damaged[kHeader + 3] ^= 0x40;
  std::vector<uint8_t> badCrc = valid;
  badCrc.back() ^= 1;
  std::vector<uint8_t> truncated(valid.begin(), valid.begin() + kHeader + 2);
  std::vector<uint8_t> oversized = withoutCheck;
  oversized.resize(LargestStateFile(kHeader, kImage) + 1, 0x33);
  std::vector<uint8_t> foreign(kHeader, 0);  // a state of a machine with a larger image
  std::vector<uint8_t> larger(2 * kImage, 0);
  EncodeZeroRuns(larger.data(), larger.size(), &foreign);
  AppendStateCheck(&foreign);

  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    StateFault fault;
    size_t payload;
  } cases[] = {
      {"valid", &valid, StateFault::None, withoutCheck.size()},
      {"valid without the check", &withoutCheck, StateFault::None, withoutCheck.size()},
      {"damaged byte", &damaged, StateFault::CheckFailed, 0},
      {"damaged check", &badCrc, StateFault::CheckFailed, 0},
      {"truncated", &truncated, StateFault::NotThisLayout, 0},
      {"shorter than the header", &image, StateFault::NotThisLayout, 0},
      {"oversized", &oversized, StateFault::TooLong, 0},
      {"foreign", &foreign, StateFault::NotThisLayout, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t payload = 99;
    const size_t length = c.file == &image ? kHeader - 1 : c.file->size();
    const StateFault expected = c.file == &image ? StateFault::TooShort : c.fault;
    EXPECT_EQ(CheckStateFile(c.file->data(), length, kHeader, kImage, &payload), expected);
    EXPECT_EQ(payload, c.payload);
  }
}

TEST_F(SaveFilesTest, RefusedStateFilesAreToldAndKeptAside) {
  constexpr size_t kHeader = 16, kImage = 1000;
  std::vector<uint8_t> valid(kHeader, 0x11);
  std::vector<uint8_t> image(kImage, 0);
  EncodeZeroRuns(image.data(), image.size(), &valid);
  AppendStateCheck(&valid);
  std::vector<uint8_t> damaged = valid;
  damaged[3] ^= 1;
  const std::vector<uint8_t> huge(LargestStateFile(kHeader, kImage) + 5000, 0x44);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool loads;
  } cases[] = {{"valid", valid, true}, {"damaged", damaged, false}, {"oversized", huge, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name + ".sv0";
    ASSERT_TRUE(WriteFileAtomically(path, c.file.data(), c.file.size()));
    ClearNotice();
    std::vector<uint8_t> file;
    size_t payload = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadStateFile(path, kHeader, kImage, &file, &payload), c.loads);
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string notice = CurrentNotice(TickCount());
    if (c.loads) {
      EXPECT_EQ(file, c.file);
      EXPECT_TRUE(notice.empty()) << notice;
      EXPECT_TRUE(std::filesystem::exists(path));
      continue;
    }
    EXPECT_TRUE(file.empty());
    EXPECT_NE(notice.find(path + " not loaded"), std::string::npos) << notice;
    EXPECT_NE(notice.find("kept as " + path + ".damaged"), std::string::npos) << notice;
    EXPECT_NE(error.find(notice), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(path + ".damaged", &kept));
    EXPECT_EQ(kept, c.file);
  }
  // A second refused file of the same name keeps the first one kept aside.
  {
    const std::string path = folder + "/again.sv0";
    std::vector<uint8_t> other = damaged;
    other[5] ^= 1;
    for (const std::vector<uint8_t>* bytes : {&damaged, &other}) {
      ASSERT_TRUE(WriteFileAtomically(path, bytes->data(), bytes->size()));
      std::vector<uint8_t> file;
      size_t payload = 0;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(ReadStateFile(path, kHeader, kImage, &file, &payload));
      testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(CurrentNotice(TickCount()).find("kept as " + path + ".damaged-2"), std::string::npos);
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(ReadWholeFile(path + ".damaged", &first));
    ASSERT_TRUE(ReadWholeFile(path + ".damaged-2", &second));
    EXPECT_EQ(first, damaged);
    EXPECT_EQ(second, other);
  }
  // A gigabyte named like a state (sparse: no disk) is judged from its start.
  const std::string gigabyte = folder + "/gigabyte.sv0";
  {
    FILE* sparse = std::fopen(gigabyte.c_str(), "wb");
    ASSERT_NE(sparse, nullptr);
    ASSERT_EQ(ftruncate(fileno(sparse), off_t{1} << 30), 0);
    std::fclose(sparse);
    std::vector<uint8_t> read;
    size_t payload = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadStateFile(gigabyte, kHeader, kImage, &read, &payload));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("longer than any state"), std::string::npos);
    EXPECT_LE(read.capacity(), LargestStateFile(kHeader, kImage) + 1) << "read past the largest state";
    EXPECT_TRUE(std::filesystem::exists(gigabyte + ".damaged"));
  }

  // No file: nothing to tell.
  ClearNotice();
  std::vector<uint8_t> file;
  size_t payload = 0;
  EXPECT_FALSE(ReadStateFile(folder + "/none.sv0", kHeader, kImage, &file, &payload));
  EXPECT_TRUE(CurrentNotice(TickCount()).empty());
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
