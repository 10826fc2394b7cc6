#include "shell/file_list.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/file_stem.h"

namespace fs = std::filesystem;

namespace {

// The filter table, in its order: files are gathered pattern by pattern.
const char* const kFilterExtensions[] = {".GG", ".SMS", ".GB", ".GBC", ".ZIP"};

int64_t WriteTimeOf(const fs::directory_entry& entry) {
  std::error_code error;
  auto stamp = entry.last_write_time(error);
  if (error) return 0;
  auto system = std::chrono::file_clock::to_sys(stamp);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  const std::string path = WithTrailingSlash(folder);
  if (path != "/") listing.folders.push_back("..");

  std::vector<FileEntry> byPattern[std::size(kFilterExtensions)];
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      // "." and ".." and any other dotted name of two characters or fewer.
      if (name.size() <= 2 && name[0] == '.') continue;
      listing.folders.push_back(name);
      continue;
    }
    for (size_t p = 0; p < std::size(kFilterExtensions); p++) {
      if (!EndsWithIgnoringCase(name, kFilterExtensions[p])) continue;
      std::error_code sizeError;
      uintmax_t size = it->file_size(sizeError);
      byPattern[p].push_back(FileEntry{name, sizeError ? 0 : static_cast<uint32_t>(size), WriteTimeOf(*it)});
      break;
    }
  }
  for (auto& files : byPattern) listing.files.insert(listing.files.end(), files.begin(), files.end());

  std::stable_sort(listing.folders.begin(), listing.folders.end(), LessIgnoringCase);
  std::stable_sort(listing.files.begin(), listing.files.end(),
                   [](const FileEntry& a, const FileEntry& b) { return LessIgnoringCase(a.name, b.name); });
  return listing;
}

std::string SizeText(uint32_t n) {
  char text[32];
  if (n == 0) return "0";
  if (n < 1024) {
    std::snprintf(text, sizeof text, "%uB", n);
  } else if (n > 1048575) {
    std::snprintf(text, sizeof text, "%u.%01uM", n / 1048576, (n % 1048576) / 102400);
  } else {
    // The tenths can reach 10 (2047 bytes reads "1.10K"), as the list has always shown.
    std::snprintf(text, sizeof text, "%u.%01uK", n / 1024, (n % 1024) / 100);
  }
  return text;
}

std::string DateText(int64_t writeTime) {
  std::time_t seconds = static_cast<std::time_t>(writeTime);
  std::tm fields{};
  if (!gmtime_r(&seconds, &fields)) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

std::string FolderLabel(const std::string& folder) {
  return folder.empty() || folder == "/" ? "My Device" : folder;
}

std::string WithTrailingSlash(const std::string& folder) {
  if (folder.empty()) return "/";
  return folder.back() == '/' ? folder : folder + "/";
}

std::string UpOneLevel(const std::string& folder) {
  std::string path = folder;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  path = slash == std::string::npos ? "" : path.substr(0, slash);
  return path.empty() ? "/" : path;
}
