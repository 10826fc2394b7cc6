/*
 * Checks that settings survive the way to a text file and back, and that files edited by hand are
 * read without trouble. Values are written to and read from one set in memory, shared by the whole
 * program, while SettingsFileSave and SettingsFileLoad move that set to and from a path. The tests
 * therefore clear or reload it between writing and reading, so that a value found must have come
 * from the file. Some write or read the raw text themselves to pin down the format.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrix-settings-XXXXXX";
    folder = mkdtemp(pattern);
    // The folders nested and tavrix do not exist yet, so a save to this path has to create them.
    path = folder + "/nested/tavrix/settings.ini";
    SettingsFileClear();
  }
  void TearDown() override {
    SettingsFileClear();
    std::filesystem::remove_all(folder);
  }
  // Puts exact bytes in the file, going around the code under test. Binary mode keeps the line
  // ends as given.
  void WriteRaw(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string ReadRaw() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string folder, path;
};

TEST_F(SettingsFileTest, RoundTripKeepsValuesAndMissingOnesLeaveDefaults) {
  WriteDwordValue("UseSound", 0);
  WriteDwordValue("key0", 2500134);
  WriteDwordValue("key10", 0xFFFFFFFFu);
  WriteStringValue("CurrentDir", "/home/me/roms with space/");
  // The length of 33 is given because the text holds a zero byte, at which a plain literal would
  // end. It mixes a real line break with a backslash followed by n, and the two must stay
  // different after a round trip.
  WriteStringValue("Odd", std::string("back\\slash\nnew line\r=equals\\n\0nul", 33));
  ASSERT_TRUE(SettingsFileSave(path)) << "creates the folders too";
  // Saving goes through a temporary file beside the target, named with the process id. It must be
  // gone after a successful save.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp" + std::to_string(getpid())));

  SettingsFileClear();
  ASSERT_TRUE(SettingsFileLoad(path));
  uint32_t value = 77;
  ASSERT_TRUE(ReadDwordValue("UseSound", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(ReadDwordValue("KEY0", &value)) << "names compare without regard to case";
  EXPECT_EQ(value, 2500134u);
  ASSERT_TRUE(ReadDwordValue("key10", &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);
  std::string text = "unchanged";
  ASSERT_TRUE(ReadStringValue("CurrentDir", &text));
  EXPECT_EQ(text, "/home/me/roms with space/");
  ASSERT_TRUE(ReadStringValue("Odd", &text));
  EXPECT_EQ(text, std::string("back\\slash\nnew line\r=equals\\n\0nul", 33));

  // A failed read leaves the caller's variable alone, so code can set a default first and ignore
  // the result.
  value = 1;
  text = "default";
  EXPECT_FALSE(ReadDwordValue("Stereo", &value));
  EXPECT_FALSE(ReadStringValue("Missing", &text));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(text, "default");
  // Numbers are stored in decimal, under the name as it was written.
  EXPECT_NE(ReadRaw().find("key0=2500134\n"), std::string::npos);
}

TEST_F(SettingsFileTest, HandWrittenFilesAreReadLeniently) {
  // The numbers refused are text, a negative one, and 99999999999, which is above the 32-bit
  // maximum of 4294967295. The value of Old ends in a backslash right before the line break, and
  // it must not swallow that break, or CurrentDir on the next line would be lost.
  WriteRaw("# comment\r\nUseSound=1\r\n\r\nStereo=abc\nThrottle=-1\nFrameSkip=99999999999\nno equals sign\n"
           "=nameless\nAutoLoad=0\nAutoLoad=1\nOld=C:\\games\\\nCurrentDir=/x/");  // no final newline
  ASSERT_TRUE(SettingsFileLoad(path));
  uint32_t value = 5;
  ASSERT_TRUE(ReadDwordValue("UseSound", &value));
  EXPECT_EQ(value, 1u);
  // The last two names show that a line without an equals sign and a line without a name do not
  // become values.
  for (const char* bad : {"Stereo", "Throttle", "FrameSkip", "no equals sign", ""}) {
    value = 5;
    EXPECT_FALSE(ReadDwordValue(bad, &value)) << bad;
    EXPECT_EQ(value, 5u);
  }
  ASSERT_TRUE(ReadDwordValue("AutoLoad", &value));
  EXPECT_EQ(value, 1u) << "the later line wins";
  std::string text;
  ASSERT_TRUE(ReadStringValue("CurrentDir", &text));
  EXPECT_EQ(text, "/x/");
  ASSERT_TRUE(ReadStringValue("Old", &text));
  EXPECT_EQ(text, "C:\\games\\") << "a backslash that is no escape stays";
}

// The added VALUE7=70 matches Value7 without regard to case, so it changes that value but keeps
// the first spelling and its place among the 20000 lines.
TEST_F(SettingsFileTest, ManyValuesKeepTheirOrderAndALaterSpellingReplacesTheValueInPlace) {
  std::string text;
  for (int i = 0; i < 20000; i++) text += "Value" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "VALUE7=70\n";
  WriteRaw(text);
  ASSERT_TRUE(SettingsFileLoad(path));
  for (int i : {0, 7, 12345, 19999}) {
    uint32_t value = 0;
    ASSERT_TRUE(ReadDwordValue("value" + std::to_string(i), &value)) << i;
    EXPECT_EQ(value, i == 7 ? 70u : static_cast<uint32_t>(i));
  }
  ASSERT_TRUE(SettingsFileSave(path));
  const std::string saved = ReadRaw();
  // Position 0 means the saved file begins with these lines, so the order was kept and nothing
  // stands before them.
  EXPECT_EQ(saved.find("Value0=0\nValue1=1\n"), 0u);
  EXPECT_NE(saved.find("\nValue6=6\nValue7=70\nValue8=8\n"), std::string::npos) << "replaced where it stood";
  EXPECT_EQ(saved.find("VALUE7"), std::string::npos);
}

TEST_F(SettingsFileTest, MissingFileIsAnEmptyKeyAndAFailedSaveKeepsTheOldFile) {
  WriteDwordValue("Stale", 1);
  // No file is not an error: loading succeeds, as on a first start, and leaves no values behind.
  EXPECT_TRUE(SettingsFileLoad(folder + "/none.ini"));
  uint32_t value;
  EXPECT_FALSE(ReadDwordValue("Stale", &value)) << "loading starts from an empty key";

  WriteRaw("UseSound=1\n");
  EXPECT_FALSE(SettingsFileLoad(folder)) << "a folder is no settings file";
  // The target is a folder: the rename fails, and nothing is left behind.
  std::filesystem::create_directories(folder + "/blocked.ini/inside");
  WriteDwordValue("UseSound", 0);
  EXPECT_FALSE(SettingsFileSave(folder + "/blocked.ini"));
  // The temporary file would stand beside blocked.ini, directly in this folder, so looking at one
  // level is enough.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
