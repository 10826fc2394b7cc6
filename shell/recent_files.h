// File > Recent: the last eight games opened, newest first, kept in the
// settings file as "Recent0" to "Recent7".
#pragma once

#include <string>
#include <vector>

constexpr int kRecentFileCount = 8;

extern std::vector<std::string> recentFiles;

// Puts `path` first; an older entry of the same path goes, and the list
// keeps its newest kRecentFileCount entries.
void AddRecentFile(std::vector<std::string>* list, const std::string& path);

// recentFiles from the settings file, and back.
void LoadRecentFiles();
void StoreRecentFiles();

// A game has been opened: it goes first in the list, which is stored.
void RememberRecentFile(const std::string& path);

// A game that did not load: out of the list, which is stored.
void ForgetRecentFile(const std::string& path);

// Opens entry `index` as File > Open does. An entry whose file has gone is
// removed, with an on-screen notice; false then.
bool OpenRecentFile(int index);

// The menu's text for an entry: the file's name.
std::string RecentFileLabel(const std::string& path);
