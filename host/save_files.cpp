#include "host/save_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length) {
  // A unique name, so that a stale or foreign file of the same name cannot
  // block the write and two writers never share a temporary.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = true;
  size_t done = 0;
  while (written && done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n <= 0) written = false;
    else done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; save files get the usual permissions.
  if (written) written = fchmod(fd, 0644) == 0;
  if (written) written = fsync(fd) == 0;
  if (close(fd) != 0) written = false;
  if (written) written = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) unlink(temporary.c_str());
  return written;
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data) {
  data->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  data->resize(maxBytes);
  const size_t got = std::fread(data->data(), 1, maxBytes, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  data->resize(got);
  return !failed;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
  data->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data->insert(data->end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

std::string SanitizeFileStem(const std::string& name) {
  std::string stem;
  stem.reserve(name.size());
  for (size_t i = 0; i < name.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool c1Control = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0 &&
                           static_cast<unsigned char>(name[i + 1]) >= 0x80;
    if (c1Control) {
      stem += '_';
      i++;  // both bytes of the two-byte sequence
    } else if (c == '/' || c < 0x20 || c == 0x7F) {
      stem += '_';
    } else {
      stem += name[i];
    }
  }
  return stem;
}
