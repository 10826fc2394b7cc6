// The program on Game Boy fixture images written by the test: a monochrome
// and a colour image (the latter also inside a ZIP archive) run headless for
// 600 frames with a screenshot and a WAV file, and the serial capture.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

namespace fs = std::filesystem;

std::string ProgramPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  for (const fs::path& candidate : {self.parent_path().parent_path() / "tavrix", self.parent_path() / "tavrix"}) {
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool WriteZip(const std::string& path, const std::string& entry, const std::vector<uint8_t>& bytes) {
  zipFile archive = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!archive) return false;
  bool ok = zipOpenNewFileInZip(archive, entry.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
  ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
  return zipClose(archive, nullptr) == ZIP_OK && ok;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

Picture ReadPng(const std::string& path) {
  Picture picture;
  int channels = 0;
  uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (pixels) {
    picture.rgb.assign(pixels, pixels + 3 * picture.width * picture.height);
    stbi_image_free(pixels);
  }
  return picture;
}

class GbCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = ProgramPath();
    if (program.empty()) GTEST_SKIP() << "the tavrix program is not built beside the tests";
    folder = testing::TempDir() + "gb_command_line_" + std::to_string(getpid()) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  int Run(const std::string& rom, const std::string& extra = "") {
    const std::string command = "XDG_DATA_HOME='" + folder + "data' XDG_CONFIG_HOME='" + folder + "config' '" +
                                program + "' --headless --frames 600 --screenshot '" + folder + "out.png' --wav '" +
                                folder + "out.wav' " + extra + " '" + rom + "' 2>'" + folder + "stderr.txt'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string ErrorText() {
    const std::vector<uint8_t> text = ReadBytes(folder + "stderr.txt");
    return std::string(text.begin(), text.end());
  }
  std::vector<uint8_t> Samples() {
    std::vector<uint8_t> wav = ReadBytes(folder + "out.wav");
    if (wav.size() < 44 || std::string(wav.begin(), wav.begin() + 4) != "RIFF") return {};
    return std::vector<uint8_t>(wav.begin() + 44, wav.end());
  }
  bool Saved(const std::string& name) { return fs::exists(folder + "data/tavrix/SAVED_GAMES/" + name); }

  std::string program, folder;
};

TEST_F(GbCommandLineTest, MonochromeImageDrawsInFourGreysAndSounds) {
  const std::string rom = folder + "busy.gb";
  WriteBytes(rom, BusyCartridge(false).image);
  ASSERT_EQ(Run(rom), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  std::set<uint32_t> colours;
  for (int y = 0; y < 144; y++)
    for (int x = 0; x < 160; x++) colours.insert(picture.At(x, y));
  EXPECT_GE(colours.size(), 3u);
  EXPECT_LE(colours.size(), 4u);
  EXPECT_TRUE(colours.count(0x000000));
  // The window's top edge (frame tiles, colour 3: black) from column 80 on line 88.
  int black = 0;
  for (int x = 80; x < 160; x++) black += picture.At(x, 88) == 0x000000;
  EXPECT_GT(black, 60);

  const std::vector<uint8_t> samples = Samples();
  EXPECT_EQ(samples.size(), 600u * 744);
  int levels = 0, seen[256] = {};
  for (uint8_t s : samples) levels += seen[s]++ == 0;
  EXPECT_GT(levels, 10);
  EXPECT_TRUE(Saved("BUSY MONO.sv0"));
}

TEST_F(GbCommandLineTest, ColourImageFromAnArchivePlaysInStereo) {
  const std::string rom = folder + "busy.zip";
  ASSERT_TRUE(WriteZip(rom, "busy.gbc", BusyCartridge(true).image));
  ASSERT_EQ(Run(rom, "--stereo"), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  std::set<uint32_t> colours;
  for (int y = 0; y < 144; y++)
    for (int x = 0; x < 160; x++) colours.insert(picture.At(x, y));
  EXPECT_GT(colours.size(), 16u);

  const std::vector<uint8_t> samples = Samples();
  EXPECT_EQ(samples.size(), 600u * 1484);
  int left = 0, right = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    left += samples[i] != 0;
    right += samples[i + 1] != 0;
  }
  EXPECT_GT(left, 10000);
  EXPECT_GT(right, 10000);
  EXPECT_TRUE(Saved("BUSY COLOUR.sv0"));
}

TEST_F(GbCommandLineTest, SerialCaptureTakesEveryByteSent) {
  GbCartridge cart;
  GbCode code;
  code.Di();
  for (char c : std::string("Tavrix\n")) code.Io(0x01, static_cast<uint8_t>(c)).Io(0x02, 0x81);
  code.Io(0x01, 'X').Io(0x02, 0x01);  // no transfer started: not sent
  code.Spin();
  cart.Place(code);
  const std::string rom = folder + "serial.gb";
  WriteBytes(rom, cart.image);
  ASSERT_EQ(Run(rom, "--serial '" + folder + "serial.txt'"), 0) << ErrorText();
  EXPECT_EQ(ReadBytes(folder + "serial.txt"), std::vector<uint8_t>({'T', 'a', 'v', 'r', 'i', 'x', '\n'}));
}

TEST_F(GbCommandLineTest, MissingImageExitsWithStatusOne) {
  EXPECT_EQ(Run(folder + "nothing.gbc"), 1);
  EXPECT_NE(ErrorText().find("Unable to load game ROM image"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder + "out.png"));
}

}  // namespace
