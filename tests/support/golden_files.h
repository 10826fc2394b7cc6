// Golden files: what fixture runs wrote once, committed under tests/golden/
// with a note beside each (<name>.txt) saying how it was made. A test
// compares a fresh run's output with its golden file byte for byte. Run
// with TAVRIX_UPDATE_GOLDEN=1 (scripts/update_golden.sh), the tests write
// the fresh outputs and their notes over the golden files instead: for a
// change to the sound or a file made on purpose (tests/golden/README.md).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

inline std::string GoldenPath(const std::string& name) { return std::string(TAVRIX_GOLDEN_DIR) + "/" + name; }

inline bool UpdatingGoldenFiles() {
  const char* value = std::getenv("TAVRIX_UPDATE_GOLDEN");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// The golden file's bytes; a failure when it is missing.
inline std::vector<uint8_t> ReadGolden(const std::string& name) {
  std::ifstream file(GoldenPath(name), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << "no golden file " << GoldenPath(name);
  return bytes;
}

inline void WriteGolden(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& note) {
  std::ofstream file(GoldenPath(name), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream text(GoldenPath(name + ".txt"), std::ios::trunc);
  text << note;
  EXPECT_TRUE(file.good() && text.good()) << "cannot write " << GoldenPath(name);
  std::printf("updated %s\n", GoldenPath(name).c_str());
}

// Where two byte strings first differ, and how many bytes differ.
inline std::string DescribeDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                                      size_t start, size_t unit, const char* what) {
  size_t first = SIZE_MAX, count = 0;
  for (size_t i = start; i < got.size() && i < want.size(); i++) {
    if (got[i] == want[i]) continue;
    if (first == SIZE_MAX) first = i;
    count++;
  }
  std::string text = std::to_string(got.size()) + " bytes written, " + std::to_string(want.size()) + " in the golden file";
  if (first != SIZE_MAX) {
    char line[160];
    std::snprintf(line, sizeof line, "; %zu bytes differ, the first at %s %zu (byte %zu: 0x%02X, golden 0x%02X)", count,
                  what, (first - start) / unit, first, got[first], want[first]);
    text += line;
  }
  return text;
}

// A file a fixture run wrote (state, battery RAM) against its golden file.
inline void ExpectGoldenFile(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& note) {
  if (UpdatingGoldenFiles()) return WriteGolden(name, bytes, note);
  const std::vector<uint8_t> golden = ReadGolden(name);
  EXPECT_TRUE(bytes == golden) << name << ": " << DescribeDifference(bytes, golden, 0, 1, "offset");
}

// A WAV file against its golden file: the 44-byte header, then sample for
// sample (two bytes a side; a stereo frame counts as one sample of four).
inline void ExpectGoldenWav(const std::string& name, const std::vector<uint8_t>& wav, int channels,
                            const std::string& note) {
  if (UpdatingGoldenFiles()) return WriteGolden(name, wav, note);
  const std::vector<uint8_t> golden = ReadGolden(name);
  ASSERT_GE(wav.size(), 44u) << name << " is no WAV file";
  ASSERT_GE(golden.size(), 44u) << "the golden " << name << " is no WAV file";
  EXPECT_TRUE(std::vector<uint8_t>(wav.begin(), wav.begin() + 44) ==
              std::vector<uint8_t>(golden.begin(), golden.begin() + 44))
      << name << ": the header differs: " << DescribeDifference(wav, golden, 0, 1, "header byte");
  EXPECT_TRUE(wav == golden) << name << ": "
                             << DescribeDifference(wav, golden, 44, static_cast<size_t>(2 * channels), "sample");
}

// The command line of a fixture run whose files are golden.
inline std::string GoldenRunArguments(int frames, bool stereo, const std::string& wav, const std::string& rom) {
  return "--headless --frames " + std::to_string(frames) + (stereo ? " --stereo" : "") + " --wav " + wav + " " +
         rom;
}

// The note beside a file of such a run: what the file is, the fixture, the
// command, and the test that makes it.
inline std::string GoldenRunNote(const std::string& what, const std::string& fixture, const std::string& name,
                                 const std::string& romName, int frames, bool stereo, const std::string& maker) {
  return what + " of " + fixture + ", written to " + romName + " and run headless for " + std::to_string(frames) +
         " frames (frames 0 to " + std::to_string(frames - 1) +
         "; the run ends after the last as Quit Game does):\n  XDG_DATA_HOME=data tavrix " +
         GoldenRunArguments(frames, stereo, name + ".wav", romName) +
         "\nThe slot file and the battery file are the data/tavrix/SAVED_GAMES/*.sv0 and *.sav that the run leaves.\n"
         "Made by " + maker + "; scripts/update_golden.sh makes it again.\n";
}

// The bytes of the one file in the folder with this extension.
inline std::vector<uint8_t> SavedFile(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) found.push_back(entry.path().string());
  EXPECT_EQ(found.size(), 1u) << "files ending " << extension << " in " << folder;
  if (found.empty()) return {};
  std::ifstream file(found[0], std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace test_support
