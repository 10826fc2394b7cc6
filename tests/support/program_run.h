// Running the tavrix program from a test, on fixture files the test writes,
// and reading back what it wrote: PNG screenshots and WAV samples.
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// The tavrix program of this build: beside the test or one folder up.
inline std::string ProgramPath() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  for (const fs::path& candidate : {self.parent_path().parent_path() / "tavrix", self.parent_path() / "tavrix"}) {
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A deflated archive holding the entries in this order.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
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
  std::set<uint32_t> Colours() const {
    std::set<uint32_t> colours;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) colours.insert(At(x, y));
    return colours;
  }
};

// An empty picture when the file is missing or not an image.
inline Picture ReadPng(const std::string& path) {
  Picture picture;
  int channels = 0;
  uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (pixels) {
    picture.rgb.assign(pixels, pixels + 3 * picture.width * picture.height);
    stbi_image_free(pixels);
  }
  return picture;
}

// The signed 16-bit samples after the 44-byte header; empty when the file
// is no 16-bit WAV.
inline std::vector<int16_t> WavSamples(const std::string& path) {
  const std::vector<uint8_t> wav = ReadBytes(path);
  if (wav.size() < 44 || std::string(wav.begin(), wav.begin() + 4) != "RIFF" || (wav[34] | wav[35] << 8) != 16)
    return {};
  std::vector<int16_t> samples((wav.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = static_cast<int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
  return samples;
}

// How many samples of each side of an interleaved stereo stream (left
// first) are not silent.
struct SoundingSamples {
  int left = 0, right = 0;
};
inline SoundingSamples CountSoundingSamples(const std::vector<int16_t>& stereo) {
  SoundingSamples count;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    count.left += stereo[i] != 0;
    count.right += stereo[i + 1] != 0;
  }
  return count;
}

// A path or argument in single quotes for the shell.
inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A fixture folder of its own for each test and the program run with its
// data and settings kept inside it. Skips when the program is not built.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(const std::string& name) : name_(name) {}
  void SetUp() override {
    program = ProgramPath();
    if (program.empty()) GTEST_SKIP() << "the tavrix program is not built beside the tests";
    folder = testing::TempDir() + name_ + "_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  // Runs the program with the arguments (already quoted); returns its exit
  // status. Its error output goes to ErrorText.
  int RunProgram(const std::string& arguments) {
    const std::string command = "XDG_DATA_HOME=" + Quote(folder + "data") + " XDG_CONFIG_HOME=" +
                                Quote(folder + "config") + " " + Quote(program) + " " + arguments + " 2>" +
                                Quote(folder + "stderr.txt");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string ErrorText() const {
    const std::vector<uint8_t> text = ReadBytes(folder + "stderr.txt");
    return std::string(text.begin(), text.end());
  }

  std::string program, folder;

 private:
  std::string name_;
};

}  // namespace test_support
