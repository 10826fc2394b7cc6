#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return WithSlash(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return WithSlash(entry->pw_dir);
  return "/tmp/";
}

// XDG base folders must be absolute; anything else is ignored.
std::string XdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  std::string base = value && value[0] == '/' ? WithSlash(value) : HomeFolder() + underHome;
  return base + "tavrix/";
}

}  // namespace

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config/"); }
std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share/"); }
std::string SaveGamesFolder() { return DataFolder() + "SAVED_GAMES/"; }
std::string SettingsFilePath() { return ConfigFolder() + "settings.ini"; }

bool MakeFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}
