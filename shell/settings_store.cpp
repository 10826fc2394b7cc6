#include "shell/settings_store.h"

#include <cstdio>
#include <string>

#include "host/cheat_list.h"
#include "host/launch.h"
#include "host/notices.h"
#include "platform/folders.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/settings_file.h"
#include "shell/key_names.h"
#include "shell/options.h"

namespace {

struct Switch {
  const char* name;
  uint32_t Settings::*field;
  uint32_t largest = 1;  // a stored value above it is out of range: the default stays
};
// Read and write orders differ, as they always have; neither matters to the
// file, but the two lists keep each order in one place.
const Switch kReadOrder[] = {{"AutoLoad", &Settings::autoLoad}, {"Stereo", &Settings::stereo},
                             {"Throttle", &Settings::throttle}, {"FrameSkip", &Settings::frameSkip},
                             {"UseSound", &Settings::useSound}, {"ScaleToFit", &Settings::scaleToFit}};
const Switch kWriteOrder[] = {{"Stereo", &Settings::stereo},     {"AutoLoad", &Settings::autoLoad},
                              {"Throttle", &Settings::throttle}, {"UseSound", &Settings::useSound},
                              {"FrameSkip", &Settings::frameSkip}, {"ScaleToFit", &Settings::scaleToFit}};
// The values beyond the switches, read and written in one order.
const Switch kChoices[] = {{"GbModel", &Settings::gbModel, 2},
                           {"MonoPalette", &Settings::monoPalette, 2},
                           {"ColourCorrection", &Settings::colourCorrection},
                           {"Volume", &Settings::volume, 100},
                           {"MutedGameBoy", &Settings::mutedGameBoy, 15},
                           {"MutedSoundGenerator", &Settings::mutedSoundGenerator, 15},
                           {"PictureFilter", &Settings::pictureFilter, 2},
                           {"NoSpriteLimit", &Settings::noSpriteLimit},
                           {"Rewind", &Settings::rewind},
                           {"RewindSeconds", &Settings::rewindSeconds, 300},
                           {"RunAhead", &Settings::runAhead, 4}};

std::string ShadeValueName(int index) { return "MonoShade" + std::to_string(index); }

// What the file held for each switch, and which switches the command line
// forced for this run.
Settings storedSettings;
Settings forced;  // 1 where forced
Settings forcedValue;

bool fileLoaded = false;

void EnsureLoaded() {
  if (fileLoaded) return;
  fileLoaded = true;
  if (!SettingsFileLoad(SettingsFilePath())) {
    std::fprintf(stderr, "tavrix: cannot read %s; using the default settings\n", SettingsFilePath().c_str());
  }
}

std::string KeyValueName(int index) { return "key" + std::to_string(index); }

// The key fields that earlier versions wrote for bindings nobody changed:
// the buttons on the digits 1-4. Such a value is a default, not a choice,
// and gives way to today's default; a key the player defined is stored bare
// (0x31) and stays.
bool IsEarlierDefault(int index, uint32_t value) {
  static const uint32_t kEarlierDefaults[] = {0x313131, 0x323232, 0x333333, 0x343434};
  return index >= BindA && index <= BindStart && value == kEarlierDefaults[index - BindA];
}

// A key of this keyboard, or one of the handheld's named keys that stored
// bindings may hold (the key-name table).
bool StoredKeyIsUsable(uint32_t code) { return KeyCodeIsProduced(code) || KeyName(code) != nullptr; }

// A settings file that cannot be written is told on screen and on standard
// error, as every file the player keeps.
void SaveFile() {
  if (!MakeFolders(ConfigFolder()) || !SettingsFileSave(SettingsFilePath()))
    ReportFailure("Cannot write the settings file " + SettingsFilePath());
}

std::string RecentValueName(int index) { return "Recent" + std::to_string(index); }

}  // namespace

void LoadSettings() {
  settings = Settings{};
  fileLoaded = false;
  EnsureLoaded();
  for (int i = 0; keyBindings[i].name; i++) {
    uint32_t value;
    // Only the low byte is the key; the field's upper bytes stay. A code no
    // key produces (0, 0xFF, a hand-edited value) would leave the function
    // without a key: the binding keeps its default.
    if (ReadDwordValue(KeyValueName(i), &value) && StoredKeyIsUsable(value & 0xFF) && !IsEarlierDefault(i, value)) {
      keyBindings[i].key = (keyBindings[i].key & ~0xFFu) | (value & 0xFF);
    }
  }
  for (const Switch& s : kReadOrder) {
    uint32_t value;
    if (ReadDwordValue(s.name, &value)) settings.*s.field = value ? 1 : 0;
  }
  for (const Switch& s : kChoices) {
    uint32_t value;
    if (ReadDwordValue(s.name, &value) && value <= s.largest) settings.*s.field = value;
  }
  for (int i = 0; i < 4; i++) {
    uint32_t value;
    if (ReadDwordValue(ShadeValueName(i), &value)) settings.monoShade[i] = value & 0xFFFFFF;
  }
  storedSettings = settings;
  ClearSettingsOverrides();
}

void SaveSettings() {
  EnsureLoaded();
  for (int i = 0; keyBindings[i].name; i++) WriteDwordValue(KeyValueName(i), keyBindings[i].key);
  for (const Switch& s : kWriteOrder) {
    uint32_t value = settings.*s.field;
    if (forced.*s.field && value == forcedValue.*s.field) value = storedSettings.*s.field;
    WriteDwordValue(s.name, value);
    storedSettings.*s.field = value;
  }
  for (const Switch& s : kChoices) {
    uint32_t value = settings.*s.field;
    if (forced.*s.field && value == forcedValue.*s.field) value = storedSettings.*s.field;
    WriteDwordValue(s.name, value);
    storedSettings.*s.field = value;
  }
  for (int i = 0; i < 4; i++) WriteDwordValue(ShadeValueName(i), settings.monoShade[i]);
  SaveFile();
}

void ClearSettingsOverrides() {
  for (const Switch& s : kReadOrder) forced.*s.field = 0;
  for (const Switch& s : kChoices) forced.*s.field = 0;
  forcedValue = Settings{};
}

void ApplySettingsOverrides(const Options& options) {
  auto force = [](uint32_t Settings::*field, bool on, uint32_t value) {
    if (!on) return;
    forced.*field = 1;
    forcedValue.*field = value;
    settings.*field = value;
  };
  force(&Settings::stereo, options.stereo, 1);
  force(&Settings::frameSkip, options.frameSkip, 1);
  force(&Settings::throttle, options.throttle, 1);
  force(&Settings::autoLoad, options.autoLoad, 1);
  force(&Settings::useSound, options.noSound, 0);
  force(&Settings::gbModel, options.model >= 0, static_cast<uint32_t>(options.model));
  force(&Settings::noSpriteLimit, options.noSpriteLimit, 1);
  force(&Settings::rewind, options.rewind, 1);
  force(&Settings::runAhead, options.runAhead >= 0, static_cast<uint32_t>(options.runAhead));
  commandLineCheats = options.cheats;
}

std::string CutBackToFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() != '/') folder.pop_back();
  return folder;
}

std::string LoadCurrentDir() {
  EnsureLoaded();
  std::string value;
  if (!ReadStringValue("CurrentDir", &value) || value.empty()) return "/";
  return CutBackToFolder(value);
}

void StoreCurrentDir(const std::string& path) {
  EnsureLoaded();
  WriteStringValue("CurrentDir", path);
  SaveFile();
}

bool LoadWindowPlacement(WindowPlacement* placement) {
  EnsureLoaded();
  uint32_t x, y, width, height;
  if (!ReadDwordValue("WindowX", &x) || !ReadDwordValue("WindowY", &y) || !ReadDwordValue("WindowWidth", &width) ||
      !ReadDwordValue("WindowHeight", &height) || width == 0 || height == 0 || width > 65535 || height > 65535)
    return false;
  // The place is signed: a window may start left of or above the screen.
  placement->x = static_cast<int32_t>(x);
  placement->y = static_cast<int32_t>(y);
  placement->width = static_cast<int>(width);
  placement->height = static_cast<int>(height);
  return true;
}

void StoreWindowPlacement(const WindowPlacement& placement) {
  EnsureLoaded();
  WriteDwordValue("WindowX", static_cast<uint32_t>(placement.x));
  WriteDwordValue("WindowY", static_cast<uint32_t>(placement.y));
  WriteDwordValue("WindowWidth", static_cast<uint32_t>(placement.width));
  WriteDwordValue("WindowHeight", static_cast<uint32_t>(placement.height));
  SaveFile();
}

std::vector<std::string> LoadRecentFileList(int count) {
  EnsureLoaded();
  std::vector<std::string> list;
  for (int i = 0; i < count; i++) {
    std::string path;
    if (ReadStringValue(RecentValueName(i), &path) && !path.empty()) list.push_back(path);
  }
  return list;
}

void StoreRecentFileList(const std::vector<std::string>& list, int count) {
  EnsureLoaded();
  for (int i = 0; i < count; i++) WriteStringValue(RecentValueName(i), i < static_cast<int>(list.size()) ? list[i] : "");
  SaveFile();
}
