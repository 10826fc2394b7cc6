// The XDG folders that replace the program folder and "SAVED_GAMES\".
// Each returned folder ends with "/".
#pragma once

#include <string>

std::string ConfigFolder();     // $XDG_CONFIG_HOME/tavrix/ (~/.config/tavrix/)
std::string DataFolder();       // $XDG_DATA_HOME/tavrix/ (~/.local/share/tavrix/)
std::string SaveGamesFolder();  // DataFolder() + "SAVED_GAMES/"
std::string SettingsFilePath(); // ConfigFolder() + "settings.ini"
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);
