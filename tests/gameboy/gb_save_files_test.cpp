// The save-file stem, the CRC of untitled images and battery RAM kept in
// "<stem>.sav".
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_machine.h"
#include "core/crc32.h"
#include "core/gameboy/gb_names.h"
#include "host/notices.h"
#include "host/save_files.h"
#include "platform/clock.h"
#include "tests/gameboy/gb_machine_harness.h"

namespace {

std::vector<uint8_t> ImageWithTitle(std::initializer_list<uint8_t> title) {
  std::vector<uint8_t> image(0x8000, 0);
  std::copy(title.begin(), title.end(), image.begin() + 0x134);
  return image;
}

TEST(GbTitleStem, TitleBecomesASafeFileName) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string stem;
  } cases[] = {
      {"plain", ImageWithTitle({'T', 'E', 'T', 'R', 'I', 'S'}), "TETRIS"},
      {"cut to 11", ImageWithTitle({'P', 'O', 'K', 'E', 'M', 'O', 'N', ' ', 'S', 'I', 'L', 'V', 'E', 'R', 0x00, 0x80}),
       "POKEMON SIL"},
      {"slash", ImageWithTitle({'A', '/', 'B'}), "A_B"},
      {"control characters", ImageWithTitle({'A', 0x01, 0x1F, 0x7F, 'Z'}), "A___Z"},
      {"C1 controls", ImageWithTitle({'A', 0x80, 0x9F, 'Z'}), "A__Z"},
      {"stops at the first zero", ImageWithTitle({'A', 'B', 0x00, 'C'}), "AB"},
      {"Latin-1 above 0x9F", ImageWithTitle({'C', 0xE9}), "C\xC3\xA9"},
      {"dot dot stays inside the folder", ImageWithTitle({'.', '.'}), ".."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbTitleStem(c.image.data(), c.image.size()), c.stem);
  }
}

TEST(GbSaveStem, TitleAndImageCrcNameTheFiles) {
  BuildCrc32Table();
  std::vector<uint8_t> tetris = ImageWithTitle({'T', 'E', 'T', 'R', 'I', 'S'});
  std::vector<uint8_t> revision = tetris;
  revision[0x200] = 1;  // same title, another image
  std::vector<uint8_t> untitled = ImageWithTitle({});
  std::vector<uint8_t> untitledToo = untitled;
  untitledToo[0x200] = 1;
  auto crc = [](const std::vector<uint8_t>& image) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "-%08X", Crc32(image.data(), image.size()));
    return std::string(hex);
  };
  struct Case {
    const char* name;
    const std::vector<uint8_t>* image;
    std::string stem;
  } cases[] = {
      {"titled", &tetris, "TETRIS" + crc(tetris)},
      {"same title, another image", &revision, "TETRIS" + crc(revision)},
      {"untitled", &untitled, "GameBoy" + crc(untitled)},
      {"another untitled image", &untitledToo, "GameBoy" + crc(untitledToo)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = GbSaveStem(c.image->data(), c.image->size());
    EXPECT_EQ(stem, c.stem);
    const std::string digits = stem.substr(stem.size() - 8);
    for (char d : digits) EXPECT_TRUE((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F')) << stem;
  }
  EXPECT_NE(cases[0].stem, cases[1].stem);
  EXPECT_NE(cases[2].stem, cases[3].stem);
}

TEST(GbBattery, CartridgeTypesAndSizes) {
  struct Case { uint8_t type, ramCode; size_t bytes; } cases[] = {
      {0x03, 0x02, 0x2000},  {0x03, 0x03, 0x8000}, {0x1B, 0x04, 0x20000}, {0x1E, 0x05, 0x10000},
      {0x13, 0x01, 0x800},   {0x06, 0x00, 0x200},  {0x10, 0x03, 0x8000},  {0x0F, 0x00, 0},
      {0x09, 0x02, 0x2000},  {0x0D, 0x03, 0x8000}, {0xFF, 0x02, 0x2000},  {0x01, 0x03, 0},
      {0x02, 0x03, 0},       {0x05, 0x00, 0},      {0x1A, 0x04, 0},       {0x03, 0x09, 0x20000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbBatteryRamBytes(c.type, c.ramCode), c.bytes) << "type " << int(c.type) << " code " << int(c.ramCode);
  }
}

class BatteryTest : public GbMachineTest {
 protected:
  // A cartridge that enables its RAM and stores `value` at 0xA000 and
  // 0xBFFF, or (value 0) only spins.
  static GbCartridge RamCartridge(uint8_t type, uint8_t ramCode, uint8_t value) {
    GbCartridgeSpec spec;
    spec.title = "SAVER";
    spec.cartType = type;
    spec.ramSizeCode = ramCode;
    GbCartridge cart(spec);
    GbCode code;
    code.Di();
    if (value) code.LdA(0x0A).LdTo(0x0000).LdA(value).LdTo(0xA000).LdTo(0xBFFF);
    code.Spin();
    cart.Place(code);
    return cart;
  }
};

TEST_F(BatteryTest, BatteryRamIsWrittenAtTheEndAndReadBackAtTheStart) {
  const GbCartridge cart = RamCartridge(0x03, 0x02, 0x5A);
  ASSERT_TRUE(Start(cart));
  RunFrames(2);
  End();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + SaveStemOf("SAVER", cart.image) + ".sav", &bytes));
  ASSERT_EQ(bytes.size(), 0x2000u);
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(bytes[0x1FFF], 0x5A);

  ASSERT_TRUE(Start(cart));  // autoLoad off; no frame has run yet
  EXPECT_EQ(gb.cartRam[0], 0x5A);
  EXPECT_EQ(gb.cartRam[0x1FFF], 0x5A);
  GbReset();  // Reset Game keeps it
  EXPECT_EQ(gb.cartRam[0], 0x5A);
}

TEST_F(BatteryTest, Mbc2KeepsItsFiveHundredAndTwelveHalfBytes) {
  ASSERT_TRUE(Start(RamCartridge(0x06, 0x00, 0x21)));
  RunFrames(1);
  End();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + gameName + ".sav", &bytes));
  ASSERT_EQ(bytes.size(), 0x200u);
  EXPECT_EQ(bytes[0], 0xF1);      // 0xA000; stored as read, high nibble 1
  EXPECT_EQ(bytes[0x1FF], 0xF1);  // 0xBFFF is 0xA1FF repeated
  EXPECT_EQ(bytes[1], 0x00);
}

TEST_F(BatteryTest, Mbc2LoadsTheFirstHalfKilobyteOfAnEightKilobyteFile) {
  std::vector<uint8_t> old(0x2000);
  for (size_t i = 0; i < old.size(); i++) old[i] = static_cast<uint8_t>(i * 7 + 1);
  const GbCartridge cart = RamCartridge(0x06, 0x00, 0);
  ASSERT_TRUE(WriteFileAtomically(folder + "/" + SaveStemOf("SAVER", cart.image) + ".sav", old.data(), old.size()));
  ASSERT_TRUE(Start(cart));
  for (uint16_t i = 0; i < 0x200; i++) {
    ASSERT_EQ(GbReadByte(static_cast<uint16_t>(0xA000 + i)), 0xF0 | (old[i] & 0x0F)) << i;
    ASSERT_EQ(GbReadByte(static_cast<uint16_t>(0xBE00 + i)), 0xF0 | (old[i] & 0x0F)) << i;
  }
  End();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + gameName + ".sav", &bytes));
  EXPECT_EQ(bytes.size(), 0x200u);  // written back in the new length
}

TEST_F(BatteryTest, WithoutABatteryNothingIsKept) {
  ASSERT_TRUE(Start(RamCartridge(0x01, 0x02, 0x5A)));
  RunFrames(1);
  EXPECT_EQ(gb.cartRam[0], 0x5A);
  GbReset();
  EXPECT_EQ(gb.cartRam[0], 0);
  End();
  EXPECT_FALSE(Exists(gameName + ".sav"));
}

TEST_F(BatteryTest, AStateLoadStillRestoresTheRamItHolds) {
  const GbCartridge cart = RamCartridge(0x03, 0x02, 0x33);
  ASSERT_TRUE(Start(cart));
  RunFrames(1);
  End();  // state and battery both hold 0x33
  std::vector<uint8_t> battery(0x2000, 0x44);
  ASSERT_TRUE(WriteFileAtomically(folder + "/" + gameName + ".sav", battery.data(), battery.size()));
  settings.autoLoad = 1;
  ASSERT_TRUE(Start(cart));
  EXPECT_EQ(gb.cartRam[0], 0x33);  // the state's RAM replaces the battery file's, all of it
  EXPECT_EQ(gb.cartRam[1], 0x00);
}

TEST_F(BatteryTest, ShortBatteryFileFillsOnlyItsLength) {
  const GbCartridge cart = RamCartridge(0x03, 0x02, 0);
  std::vector<uint8_t> shortFile(100, 0x66);
  ASSERT_TRUE(WriteFileAtomically(folder + "/" + SaveStemOf("SAVER", cart.image) + ".sav", shortFile.data(),
                                  shortFile.size()));
  ASSERT_TRUE(Start(cart));
  EXPECT_EQ(gb.cartRam[99], 0x66);
  EXPECT_EQ(gb.cartRam[100], 0x00);
}

TEST_F(BatteryTest, GamesTitledAlikeKeepFilesOfTheirOwn) {
  const GbCartridge first = RamCartridge(0x03, 0x02, 0x11);
  const GbCartridge second = RamCartridge(0x03, 0x02, 0x22);
  ASSERT_TRUE(Start(first));
  RunFrames(1);
  End();
  ASSERT_TRUE(Start(second));
  EXPECT_EQ(gb.cartRam[0], 0x00) << "the other game's battery file was read";
  RunFrames(1);
  End();
  ASSERT_TRUE(Start(first));
  EXPECT_EQ(gb.cartRam[0], 0x11) << "the other game overwrote this one's battery file";
  End();
  for (const GbCartridge* cart : {&first, &second}) {
    EXPECT_TRUE(Exists(SaveStemOf("SAVER", cart->image) + ".sav"));
    EXPECT_TRUE(Exists(SaveStemOf("SAVER", cart->image) + ".sv0"));
  }
}

TEST_F(BatteryTest, FilesUnderTheTitleAloneAreTakenOverOnce) {
  const GbCartridge first = RamCartridge(0x03, 0x02, 0);
  const GbCartridge second = RamCartridge(0x03, 0x02, 0x22);
  const std::vector<uint8_t> oldBattery(0x2000, 0x66);
  ASSERT_TRUE(WriteFileAtomically(folder + "/SAVER.sav", oldBattery.data(), oldBattery.size()));
  ASSERT_TRUE(WriteFileAtomically(folder + "/SAVER.sv3", oldBattery.data(), 16));
  struct Step {
    const char* name;
    const GbCartridge* cart;
    uint8_t ramAtStart;
  } steps[] = {
      {"the first game of the title takes the old file", &first, 0x66},
      {"it keeps it in the next run", &first, 0x66},
      {"another game of that title finds none left", &second, 0x00},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(Start(*step.cart));
    EXPECT_EQ(gb.cartRam[0], step.ramAtStart);
    End();
    EXPECT_FALSE(Exists("SAVER.sav"));
  }
  EXPECT_TRUE(Exists(SaveStemOf("SAVER", first.image) + ".sv3"));
  EXPECT_FALSE(Exists("SAVER.sv3"));

  // An old file is not moved over a file of the new name.
  ASSERT_TRUE(WriteFileAtomically(folder + "/SAVER.sav", oldBattery.data(), 8));
  ASSERT_TRUE(Start(first));
  EXPECT_EQ(gb.cartRam[0], 0x66);
  EXPECT_EQ(gb.cartRam[0x100], 0x66) << "the old 8-byte file replaced the new one";
  End();
  EXPECT_TRUE(Exists("SAVER.sav"));
}

TEST_F(BatteryTest, NothingToTakeOverInAReadOnlyFolderIsSilent) {
  // Permissions do not stop root: a read-only mount does.
  const std::string place = folder + "/read-only";
  std::filesystem::create_directory(place);
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount("tmpfs", place.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    if (!mounted) GTEST_SKIP() << "no read-only folder can be made here";
  } else {
    ASSERT_EQ(chmod(place.c_str(), 0555), 0);
  }
  saveFolder = place + "/";
  ClearNotice();
  testing::internal::CaptureStderr();
  TakeOverTitleSaves("SAVER", "SAVER-12345678");
  const std::string error = testing::internal::GetCapturedStderr();
  if (mounted) umount(place.c_str());
  else chmod(place.c_str(), 0755);
  saveFolder = folder + "/";
  EXPECT_EQ(error, "");
  EXPECT_EQ(CurrentNotice(TickCount()), "");
}

TEST_F(BatteryTest, StateAndBatteryFilesThatCannotBeWrittenAreToldAndTheFoldersStay) {
  const GbCartridge cart = RamCartridge(0x03, 0x02, 0x5A);
  const std::string stem = SaveStemOf("SAVER", cart.image);
  // Folders where the game's two files go: neither can be replaced.
  for (const char* ending : {".sv0", ".sav"}) std::filesystem::create_directory(folder + "/" + stem + ending);
  ASSERT_TRUE(Start(cart));
  RunFrames(1);
  const int failures = SaveFailureCount();
  testing::internal::CaptureStderr();
  End();
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SaveFailureCount(), failures + 2);
  for (const char* ending : {".sv0", ".sav"}) {
    const std::string path = folder + "/" + stem + ending;
    EXPECT_NE(error.find("Cannot write " + path + ": Is a directory"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(path));
  }
}

TEST_F(BatteryTest, UntitledImagesGetSaveFilesOfTheirOwn) {
  GbCartridgeSpec spec;
  spec.title = "";
  spec.cartType = 0x03;
  spec.ramSizeCode = 0x02;
  GbCartridge cart(spec);
  cart.Place(GbCode().Di().Spin());
  ASSERT_TRUE(Start(cart));
  BuildCrc32Table();
  char expected[32];
  std::snprintf(expected, sizeof expected, "GameBoy-%08X", Crc32(cart.image.data(), cart.image.size()));
  EXPECT_EQ(gameName, expected);
  End();
  EXPECT_TRUE(Exists(std::string(expected) + ".sv0"));
  EXPECT_TRUE(Exists(std::string(expected) + ".sav"));
}

}  // namespace
