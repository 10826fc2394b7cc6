#include "host/rom_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app_state.h"
#include "core/blocks.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + seed);
  return bytes;
}

struct Entry {
  std::string name;
  std::vector<uint8_t> bytes;
  // Raw stored entries may lie about their size or checksum.
  bool raw = false;
  uint64_t claimedSize = 0;
  bool badCrc = false;
};

class RomLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrix-rom-XXXXXX";
    folder = mkdtemp(pattern);
    folder += "/";
  }
  void TearDown() override {
    FreeBlock(RomImage);
    FreeBlock(GbRomImage);
    RomImage = GbRomImage = nullptr;
    std::filesystem::remove_all(folder);
  }

  std::string WritePlain(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = folder + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }

  std::string WriteZip(const std::string& name, const std::vector<Entry>& entries) {
    std::string path = folder + name;
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const Entry& entry : entries) {
      zip_fileinfo info{};
      if (entry.raw) {
        zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1, 1);
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        uLong crc = crc32(0, entry.bytes.data(), static_cast<uInt>(entry.bytes.size()));
        zipCloseFileInZipRaw64(zip, entry.claimedSize, entry.badCrc ? crc ^ 1 : crc);
      } else {
        zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        zipCloseFileInZip(zip);
      }
    }
    zipClose(zip, nullptr);
    return path;
  }

  std::string folder;
};

// Plain files are judged by name alone and never opened; ".gg" and ".sms"
// both go to the Sega machine (isGameGear set), whose loader tells them apart.
TEST_F(RomLoaderTest, ChoosesPlainFilesByExtensionWithoutRegardToCase) {
  struct Case {
    const char* name;
    bool accepted;
    bool gameGear;
  } cases[] = {
      {"SONIC.GG", true, true},   {"sonic.Gg", true, true},     {"sonic.gg", true, true},
      {"tetris.gb", true, false}, {"TETRIS.GB", true, false},   {"zelda.gbc", true, false},
      {"Zelda.GbC", true, false}, {"sonic.sms", true, true},    {"ALEX.SMS", true, true},
      {"notes.txt", false, false}, {"gg", false, false},        {"sonic.gg.bak", false, false},
      {"sonic.sms.bak", false, false},
  };
  for (const Case& c : cases) {
    isGameGear = !c.gameGear;
    EXPECT_EQ(ChooseRomImage(folder + "absent/" + c.name), c.accepted) << c.name;
    EXPECT_EQ(isGameGear, c.gameGear) << c.name;
  }
}

TEST_F(RomLoaderTest, ArchivesAreScannedInDirectoryOrderForEachOperation) {
  auto gb = Pattern(32768, 1), gg = Pattern(16384, 2), sms = Pattern(16384, 3);
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    bool accepted;
    bool chosenGameGear;
    size_t segaBytes;          // 0: nothing loaded
    uint8_t segaSeed;
    bool segaGameGear;
    bool gameBoyLoads;
    uint8_t gameBoySeed;
  } cases[] = {
      {"a.gb before b.gg", {{"a.gb", gb}, {"b.gg", gg}}, true, false, 16384, 2, true, true, 1},
      {"a.sms before b.gg", {{"a.sms", sms}, {"b.gg", gg}}, true, true, 16384, 3, false, false, 0},
      {"b.gg before a.sms", {{"b.gg", gg}, {"a.sms", sms}}, true, true, 16384, 2, true, false, 0},
      {"upper-case entries", {{"README.TXT", sms}, {"GAME.GBC", gb}}, true, false, 0, 0, false, true, 1},
      {"only a.sms", {{"a.sms", sms}}, true, true, 16384, 3, false, false, 0},
      {"a.sms before c.gb", {{"a.sms", sms}, {"c.gb", gb}}, true, true, 16384, 3, false, true, 1},
      {"folder path in entry", {{"roms/x.GG", gg}}, true, true, 16384, 2, true, false, 0},
      {"nothing matching", {{"readme.txt", gb}}, false, false, 0, 0, false, false, 0},
  };
  int archive = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    archive++;
    std::string path = WriteZip("game" + std::to_string(archive) + (archive % 2 ? ".zip" : ".ZIP"), c.entries);
    EXPECT_EQ(ChooseRomImage(path), c.accepted);
    EXPECT_EQ(isGameGear, c.chosenGameGear);

    int messages = ErrorMessageCount();
    int32_t size = LoadSegaRom(path);
    EXPECT_EQ(size, static_cast<int32_t>(c.segaBytes));
    EXPECT_EQ(romSize, size);
    EXPECT_EQ(isGameGear, c.segaGameGear);
    if (c.segaBytes) {
      ASSERT_NE(RomImage, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(RomImage, RomImage + size), Pattern(c.segaBytes, c.segaSeed));
    }
    EXPECT_EQ(ErrorMessageCount(), messages + (c.segaBytes ? 0 : 1)) << "every failure is told";
    FreeBlock(RomImage);
    RomImage = nullptr;

    messages = ErrorMessageCount();
    EXPECT_EQ(LoadGameBoyRom(path), c.gameBoyLoads ? 0 : 1);
    if (c.gameBoyLoads) {
      ASSERT_NE(GbRomImage, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(GbRomImage, GbRomImage + gbRomSize), Pattern(32768, c.gameBoySeed));
    }
    EXPECT_EQ(ErrorMessageCount(), messages + (c.gameBoyLoads ? 0 : 1));
    FreeBlock(GbRomImage);
    GbRomImage = nullptr;
  }
}

TEST_F(RomLoaderTest, PlainFilesLoadWhateverTheirName) {
  auto bytes = Pattern(20000, 9);
  for (const char* name : {"game.bin", "game.sms", "GAME.GG", "game.gb"}) {
    SCOPED_TRACE(name);
    std::string path = WritePlain(name, bytes);
    ASSERT_EQ(LoadSegaRom(path), 20000);
    EXPECT_EQ(isGameGear, std::string(name) == "GAME.GG");
    EXPECT_EQ(std::vector<uint8_t>(RomImage, RomImage + romSize), bytes);
    FreeBlock(RomImage);
    RomImage = nullptr;
    ASSERT_EQ(LoadGameBoyRom(path), 0);
    EXPECT_EQ(gbRomSize, 20000);
    EXPECT_EQ(std::vector<uint8_t>(GbRomImage, GbRomImage + gbRomSize), bytes);
    FreeBlock(GbRomImage);
    GbRomImage = nullptr;
  }
}

// Sega images of 512 bytes past whole 16 KB banks carry a copier header.
TEST_F(RomLoaderTest, HeaderRuleDropsTheFirst512BytesOfSegaImagesOnly) {
  struct Case {
    size_t fileBytes;
    int32_t segaBytes;
    size_t skipped;
  } cases[] = {{262656, 262144, 512}, {262144, 262144, 0}, {262145, 262145, 0}, {16384 + 512, 16384, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    auto bytes = Pattern(c.fileBytes, 5);
    std::vector<uint8_t> expected(bytes.begin() + static_cast<long>(c.skipped), bytes.end());
    for (bool archived : {false, true}) {
      std::string path = archived ? WriteZip("h.zip", {{"h.gg", bytes}}) : WritePlain("h.gg", bytes);
      ASSERT_EQ(LoadSegaRom(path), c.segaBytes);
      EXPECT_EQ(std::vector<uint8_t>(RomImage, RomImage + romSize), expected);
      FreeBlock(RomImage);
      RomImage = nullptr;
    }
    std::string path = WritePlain("h.gb", bytes);
    ASSERT_EQ(LoadGameBoyRom(path), 0);
    EXPECT_EQ(gbRomSize, static_cast<int32_t>(c.fileBytes));
    EXPECT_EQ(std::vector<uint8_t>(GbRomImage, GbRomImage + gbRomSize), bytes);
    FreeBlock(GbRomImage);
    GbRomImage = nullptr;
  }
}

TEST_F(RomLoaderTest, EveryFailureIsToldWithThePathAndTheReason) {
  auto rom = Pattern(16384, 4);
  auto notZip = WritePlain("names.ZIP", Pattern(300, 1));
  auto noMatch = WriteZip("nomatch.zip", {{"readme.txt", rom}, {"game.sms.txt", rom}});
  auto oversized = WriteZip("big.zip", {{"big.gg", Pattern(100, 1), true, 64u << 20}, {"big.gb", Pattern(100, 1), true, 64u << 20}});
  std::vector<uint8_t> tooLarge(static_cast<size_t>(kMaxRomImageBytes) + 1);
  auto largeEntry = WriteZip("large.zip", {{"large.gg", tooLarge}, {"large.gb", tooLarge}});
  auto truncated = WriteZip("cut.zip", {{"cut.gg", Pattern(500, 1), true, 1000}, {"cut.gb", Pattern(500, 1), true, 1000}});
  auto damaged = WriteZip("crc.zip", {{"crc.gg", rom, true, rom.size(), true}, {"crc.gb", rom, true, rom.size(), true}});
  auto emptyEntry = WriteZip("void.zip", {{"void.gg", {}}, {"void.gb", {}}});
  std::string hugeFile = folder + "huge.gg";
  FILE* file = std::fopen(hugeFile.c_str(), "wb");
  ASSERT_EQ(ftruncate(fileno(file), kMaxRomImageBytes + 1), 0);  // sparse: costs no disk
  std::fclose(file);
  std::filesystem::create_directory(folder + "dir.gg");
  auto empty = WritePlain("empty.gb", {});
  auto headerOnly = WritePlain("header.gg", Pattern(512, 1));

  struct Case {
    const char* label;
    std::string path;
    const char* segaReason;  // nullptr: the same as the Game Boy loader's
    const char* gameBoyReason;
  } cases[] = {
      {"missing plain file", folder + "missing.gg", nullptr, "No such file or directory"},
      {"a folder, not a file", folder + "dir.gg", nullptr, "a folder, not a file"},
      {"an empty file", empty, nullptr, "an empty file"},
      {"nothing but a copier header", headerOnly, "nothing but a 512-byte copier header", nullptr},
      {"plain file over 8 MiB", hugeFile, nullptr, "larger than 8 MiB (8388609 bytes)"},
      {"missing archive", folder + "missing.zip", nullptr, "No such file or directory"},
      {"ZIP path that is no archive", notZip, nullptr, "not a ZIP archive, or a damaged one"},
      {"archive without a matching entry", noMatch, "the archive holds no game image (.gg or .sms)",
       "the archive holds no game image (.gb or .gbc)"},
      {"entry claiming 64 MiB", oversized, "big.gg is larger than 8 MiB (67108864 bytes)",
       "big.gb is larger than 8 MiB (67108864 bytes)"},
      {"entry of 8 MiB + 1 bytes", largeEntry, "large.gg is larger than 8 MiB (8388609 bytes)",
       "large.gb is larger than 8 MiB (8388609 bytes)"},
      {"empty entry", emptyEntry, "void.gg is an empty file", "void.gb is an empty file"},
      {"truncated entry", truncated, "a damaged archive: ", "a damaged archive: "},
      {"entry with a bad checksum", damaged, "a damaged archive: CRC error", "a damaged archive: CRC error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string told = "tavrix: Unable to load game ROM image " + c.path + ": ";
    for (bool sega : {true, false}) {
      SCOPED_TRACE(sega ? "Sega loader" : "Game Boy loader");
      if (!sega && !c.gameBoyReason) continue;  // a rule of the Sega loader only
      const std::string reason = sega && c.segaReason ? c.segaReason : c.gameBoyReason ? c.gameBoyReason : "";
      const int messages = ErrorMessageCount();
      testing::internal::CaptureStderr();
      if (sega) {
        EXPECT_EQ(LoadSegaRom(c.path), 0);
        EXPECT_EQ(RomImage, nullptr);
      } else {
        EXPECT_EQ(LoadGameBoyRom(c.path), 1);
        EXPECT_EQ(GbRomImage, nullptr);
      }
      const std::string error = testing::internal::GetCapturedStderr();
      EXPECT_EQ(ErrorMessageCount(), messages + 1);
      EXPECT_EQ(error.rfind(told + reason, 0), 0u) << error;
      EXPECT_EQ(error.back(), '\n');
      EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
    }
  }
}

TEST_F(RomLoaderTest, AnUnreadableFileIsToldAsPermissionDenied) {
  // Root reads any file: the load runs in a child that is not root.
  const std::string path = WritePlain("locked.gb", Pattern(16384, 1));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeEnds[1], 2);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(LoadGameBoyRom(path) == 1 ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the load did not fail: " << error;
  EXPECT_EQ(error, "tavrix: Unable to load game ROM image " + path + ": Permission denied\n");
}

TEST_F(RomLoaderTest, ImagesOfExactlyTheLargestCartridgeSizeLoad) {
  std::vector<uint8_t> largest(static_cast<size_t>(kMaxRomImageBytes));
  largest.back() = 0xA5;
  std::string plain = WritePlain("largest.gb", largest);
  std::string zipped = WriteZip("largest.zip", {{"largest.gg", largest}});
  ASSERT_EQ(LoadGameBoyRom(plain), 0);
  EXPECT_EQ(gbRomSize, kMaxRomImageBytes);
  EXPECT_EQ(GbRomImage[kMaxRomImageBytes - 1], 0xA5);
  ASSERT_EQ(LoadSegaRom(zipped), kMaxRomImageBytes);
  EXPECT_EQ(RomImage[kMaxRomImageBytes - 1], 0xA5);
}

TEST_F(RomLoaderTest, MissingGameGearFileStillMarksTheGameGear) {
  isGameGear = false;
  EXPECT_EQ(LoadSegaRom(folder + "missing.GG"), 0);
  EXPECT_TRUE(isGameGear);
  EXPECT_EQ(LoadSegaRom(folder + "missing.sms"), 0);
  EXPECT_FALSE(isGameGear);
}

TEST_F(RomLoaderTest, LongPathsLoad) {
  std::string deep = folder;
  for (int i = 0; i < 12; i++) deep += std::string(40, static_cast<char>('a' + i)) + "/";
  std::filesystem::create_directories(deep);
  std::string saved = folder;
  folder = deep;
  auto bytes = Pattern(16384, 8);
  std::string plain = WritePlain("long.gg", bytes);
  std::string zipped = WriteZip("long.zip", {{std::string(300, 'n') + ".gb", bytes}});
  folder = saved;
  ASSERT_GT(plain.size(), 256u);
  EXPECT_EQ(LoadSegaRom(plain), 16384);
  EXPECT_TRUE(ChooseRomImage(zipped));
  EXPECT_EQ(LoadGameBoyRom(zipped), 0);
  EXPECT_EQ(gbRomSize, 16384);
}

}  // namespace

namespace {

// A Game Boy image whose header check at 0x14D is right.
std::vector<uint8_t> GameBoyWithHeader(size_t size) {
  std::vector<uint8_t> bytes = Pattern(size, 3);
  uint8_t check = 0;
  for (size_t i = 0x134; i <= 0x14C; i++) check = static_cast<uint8_t>(check - bytes[i] - 1);
  bytes[0x14D] = check;
  return bytes;
}

TEST(ImageWarningTest, AWrongGameBoyHeaderOrAnOddSegaSizeIsToldWithTheFileName) {
  std::vector<uint8_t> wrongCheck = GameBoyWithHeader(32768);
  wrongCheck[0x14D] ^= 0x01;
  std::vector<uint8_t> titleChanged = GameBoyWithHeader(32768);
  titleChanged[0x140] ^= 0x20;  // a byte the check covers
  std::vector<uint8_t> afterHeaderChanged = GameBoyWithHeader(32768);
  afterHeaderChanged[0x150] ^= 0xFF;  // one it does not
  const struct {
    const char* what;
    Console console;
    std::vector<uint8_t> bytes;
    const char* word;  // nullptr: no warning
  } cases[] = {
      {"Game Boy, right check", Console::GameBoy, GameBoyWithHeader(32768), nullptr},
      {"Game Boy, code after the header changed", Console::GameBoy, afterHeaderChanged, nullptr},
      {"Game Boy, wrong check", Console::GameBoy, wrongCheck, "header"},
      {"Game Boy, a header byte changed", Console::GameBoy, titleChanged, "header"},
      {"Game Boy, too short for a header", Console::GameBoy, Pattern(0x14F, 1), "header"},
      {"Game Gear, 32 KB", Console::GameGear, Pattern(32768, 2), nullptr},
      {"Master System, 8 KB", Console::MasterSystem, Pattern(8192, 2), nullptr},
      {"Game Gear, 32 KB and 100 bytes", Console::GameGear, Pattern(32868, 2), "size"},
      {"Master System, 1000 bytes", Console::MasterSystem, Pattern(1000, 2), "size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RomFile rom;
    rom.console = c.console;
    rom.bytes = c.bytes;
    const std::string warning = ImageWarning("/games/some/game.bin", rom);
    if (!c.word) {
      EXPECT_EQ(warning, "");
      continue;
    }
    EXPECT_NE(warning.find(c.word), std::string::npos) << warning;
    EXPECT_EQ(warning.rfind("game.bin ", 0), 0u) << "the file's name first: " << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
  }
}

}  // namespace
