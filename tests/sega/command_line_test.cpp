// The program on fixture images written by the test: a Game Gear image and
// a Master System image in a ZIP archive, run headless with a screenshot, a
// WAV file and the debug console capture.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sega/sega_programs.h"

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

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile archive = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!archive) return false;
  bool ok = true;
  for (const ZipEntry& entry : entries) {
    ok = ok && zipOpenNewFileInZip(archive, entry.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(archive, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
    ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
  }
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

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = ProgramPath();
    if (program.empty()) GTEST_SKIP() << "the tavrix program is not built beside the tests";
    folder = testing::TempDir() + "sega_command_line_" + std::to_string(getpid()) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  // Runs the program headless on `rom`; returns its exit status.
  int Run(const std::string& rom, const std::string& extra = "") {
    const std::string command = "XDG_DATA_HOME='" + folder + "data' XDG_CONFIG_HOME='" + folder + "config' '" +
                                program + "' --headless --frames 600 --screenshot '" + folder + "out.png' --wav '" +
                                folder + "out.wav' --debug-console '" + folder + "console.txt' " + extra + " '" +
                                rom + "' 2>'" + folder + "stderr.txt'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string ErrorText() {
    const std::vector<uint8_t> text = ReadBytes(folder + "stderr.txt");
    return std::string(text.begin(), text.end());
  }
  // The WAV's samples after its 44-byte header.
  std::vector<uint8_t> Samples() {
    std::vector<uint8_t> wav = ReadBytes(folder + "out.wav");
    if (wav.size() < 44 || std::string(wav.begin(), wav.begin() + 4) != "RIFF") return {};
    return std::vector<uint8_t>(wav.begin() + 44, wav.end());
  }

  std::string program, folder;
};

TEST_F(CommandLineTest, GameGearImageShowsItsPictureAndPlaysItsTones) {
  const std::string rom = folder + "scene.gg";
  WriteBytes(rom, sega_programs::SceneImage(true, false));
  ASSERT_EQ(Run(rom), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 144);
  // The checkerboard's red and green, the white squares, the magenta rims.
  int red = 0, green = 0, white = 0, magenta = 0;
  for (int y = 0; y < 144; y++) {
    for (int x = 0; x < 160; x++) {
      const uint32_t c = picture.At(x, y);
      red += c == 0xFF0000;
      green += c == 0x00FF00;
      white += c == 0xFFFFFF;
      magenta += c == 0xFF00FF;
    }
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(green, 500);
  EXPECT_GT(white, 500);
  EXPECT_GT(magenta, 100);

  const std::vector<uint8_t> samples = Samples();
  ASSERT_GT(samples.size(), 600u * 700);
  // Two tones at attenuations 2 and 6: levels 0, 30, 51 and 81 above silence.
  int levels[256] = {};
  for (uint8_t s : samples) levels[s]++;
  for (int level : {0, 30, 51, 81}) EXPECT_GT(levels[level], 1000) << level;
  EXPECT_EQ(ReadBytes(folder + "console.txt"), std::vector<uint8_t>({'T', 'a', 'v', 'r', 'i', 'x', '\n'}));
  // The state of the run was saved under the image's own stem.
  bool saved = false;
  for (const auto& entry : fs::recursive_directory_iterator(folder + "data"))
    saved |= entry.path().filename().string().rfind("GameGear-", 0) == 0 && entry.path().extension() == ".sv0";
  EXPECT_TRUE(saved);
}

TEST_F(CommandLineTest, MasterSystemArchiveShowsTheWholePicture) {
  const std::string rom = folder + "scene.zip";
  // The ".sms" entry ahead of a ".gg" one: the file browser accepts the
  // archive for its Game Gear entry and the Sega loader takes the first.
  ASSERT_TRUE(WriteZip(rom, {{"scene.sms", sega_programs::SceneImage(false, false)},
                             {"other.gg", sega_programs::SceneImage(true, false)}}));
  ASSERT_EQ(Run(rom, "--stereo"), 0) << ErrorText();
  const Picture picture = ReadPng(folder + "out.png");
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 192);
  // The blank left column in the backdrop colour (sprite colour 16, dark blue).
  const uint32_t backdrop = picture.At(0, 0);
  EXPECT_EQ(backdrop, 0x0000A5u);
  for (int y = 0; y < 192; y++) {
    for (int x = 0; x < 8; x++) ASSERT_EQ(picture.At(x, y), backdrop) << x << "," << y;
  }
  int red = 0;
  for (int y = 0; y < 192; y++) {
    for (int x = 8; x < 256; x++) red += picture.At(x, y) == 0xFF0000;
  }
  EXPECT_GT(red, 1000);
  // Stereo: both sides carry the tones (the stereo register is 0xFF).
  const std::vector<uint8_t> samples = Samples();
  ASSERT_GT(samples.size(), 600u * 1400);
  int left = 0, right = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    left += samples[i] != 0;
    right += samples[i + 1] != 0;
  }
  EXPECT_GT(left, 10000);
  EXPECT_GT(right, 10000);
}

TEST_F(CommandLineTest, MissingImageExitsWithStatusOne) {
  EXPECT_EQ(Run(folder + "nothing.gg"), 1);
  EXPECT_FALSE(fs::exists(folder + "out.png"));
}

}  // namespace
