/*
 * Keeps a list of opened game paths in memory and writes it back after each change made by
 * remembering, forgetting or finding a file gone. AddRecentFile works on any list it is given,
 * while the other functions share recentFiles, which LoadRecentFiles must fill first or the next
 * store would overwrite the saved entries.
 */
#include "shell/recent_files.h"

#include <algorithm>
#include <filesystem>

#include "host/notices.h"
#include "shell/settings_store.h"
#include "shell/window_proc.h"

std::vector<std::string> recentFiles;

void AddRecentFile(std::vector<std::string>* list, const std::string& path) {
  if (path.empty()) return;
  // Removing the path before inserting it turns a repeat into a move: adding c to a, b, c gives c,
  // a, b.
  list->erase(std::remove(list->begin(), list->end(), path), list->end());
  list->insert(list->begin(), path);
  if (list->size() > static_cast<size_t>(kRecentFileCount)) list->resize(kRecentFileCount);
}

void LoadRecentFiles() { recentFiles = LoadRecentFileList(kRecentFileCount); }

void StoreRecentFiles() { StoreRecentFileList(recentFiles, kRecentFileCount); }

void RememberRecentFile(const std::string& path) {
  AddRecentFile(&recentFiles, path);
  StoreRecentFiles();
}

void ForgetRecentFile(const std::string& path) {
  recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), path), recentFiles.end());
  StoreRecentFiles();
}

std::string RecentFileLabel(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool OpenRecentFile(int index) {
  if (index < 0 || index >= static_cast<int>(recentFiles.size())) return false;
  // A copy, because the erase below destroys the entry while its path is still needed for the
  // notice.
  const std::string path = recentFiles[index];
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    recentFiles.erase(recentFiles.begin() + index);
    StoreRecentFiles();
    ShowNotice(RecentFileLabel(path) + " is gone: removed from Recent");
    return false;
  }
  return StartImage(path);
}
