/*
 * Replaces a file through a synced temporary, and reads back a bounded prefix.
 */
#include "sega/save_file.h"

#include <cstdio>
#include <unistd.h>

bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, length, file) == length;
  written = std::fflush(file) == 0 && written;
  // fflush empties the library's buffer and fsync the system's, both before the rename exposes the
  // data. Each call precedes `&& written`, so it runs even after an earlier failure.
  written = fsync(fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data) {
  data->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  data->resize(maxBytes);
  const size_t got = std::fread(data->data(), 1, maxBytes, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A file shorter than maxBytes succeeds with fewer bytes.
  data->resize(got);
  return !failed;
}
