// The file browser's listing of one folder: its sub-folders and the ROM
// images the filter table admits (".GG", ".SMS", ".GB", ".GBC", ".ZIP", without
// regard to case), each sorted by name without regard to
// case, with the size and date texts of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileEntry {
  std::string name;
  uint32_t size = 0;     // low 32 bits of the size in bytes
  int64_t writeTime = 0; // last write, seconds since 1970 (UTC)
};

struct FolderListing {
  std::vector<std::string> folders;  // ".." first in the sort's order, except at "/"
  std::vector<FileEntry> files;
};

// Lists `folder` (a "/" is appended when missing). An unreadable folder
// lists as empty (keeping "..").
FolderListing ListFolder(const std::string& folder);

bool LessIgnoringCase(const std::string& a, const std::string& b);

std::string SizeText(uint32_t bytes);
std::string DateText(int64_t writeTime);

// The folder label: "My Device" at "/" (or an empty path), else the path.
std::string FolderLabel(const std::string& folder);
std::string WithTrailingSlash(const std::string& folder);
// One level up: "/Storage" -> "/", "/Storage/Games/" -> "/Storage".
std::string UpOneLevel(const std::string& folder);
