// Arbitrary bytes as the settings file. Loading never fails on content, and
// whatever was read survives a save and a second load unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_file.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tavrix-fuzz-settings-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    static std::string created = made;
    std::atexit([] { std::filesystem::remove_all(created); });
    return created + "/";
  }();
  return folder;
}

// The names the program reads, and a few that hand-edited files may hold.
const char* const kNames[] = {"UseSound", "Stereo", "Throttle", "FrameSkip", "AutoLoad", "key0",
                              "key10",    "CurrentDir", "usesound", "", "a=b", "#x"};

struct Reading {
  bool hasDword, hasString;
  uint32_t dword;
  std::string text;
  bool operator==(const Reading&) const = default;
};

std::vector<Reading> ReadAll() {
  std::vector<Reading> readings;
  for (const char* name : kNames) {
    Reading reading{};
    reading.hasDword = ReadDwordValue(name, &reading.dword);
    reading.hasString = ReadStringValue(name, &reading.text);
    readings.push_back(reading);
  }
  return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "settings.ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  if (!SettingsFileLoad(path)) std::abort();
  std::vector<Reading> first = ReadAll();
  if (!SettingsFileSave(path)) std::abort();
  if (!SettingsFileLoad(path)) std::abort();
  if (ReadAll() != first) std::abort();
  return 0;
}
