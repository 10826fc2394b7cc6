#include "host/save_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/notices.h"
#include "core/state_encoding.h"

namespace {

int saveFailures = 0;

// Moves a refused file to "<path>.damaged", or to "<path>.damaged-2" and on
// when an earlier one is there: a file kept aside is never replaced. The
// name it got, or empty (errno says why).
std::string KeepAside(const std::string& path) {
  std::string aside = path + ".damaged";
  for (int n = 2; n <= 100; n++) {
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    // A file system without the flag: the plain rename, as before.
    if (errno == EINVAL) return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : "";
    if (errno != EEXIST) return "";
    aside = path + ".damaged-" + std::to_string(n);
  }
  return "";
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length, int* error) {
  int failure = 0;
  // A unique name, so that a stale or foreign file of the same name cannot
  // block the write and two writers never share a temporary.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  size_t done = 0;
  while (!failure && done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    else if (n == 0) failure = ENOSPC;
    else done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; save files get the usual permissions.
  if (!failure && fchmod(fd, 0644) != 0) failure = errno;
  if (!failure && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && !failure) failure = errno;
  if (!failure && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure) unlink(temporary.c_str());
  if (error) *error = failure;
  return failure == 0;
}

bool WriteSaveFile(const std::string& path, const uint8_t* data, size_t length) {
  int error = 0;
  if (WriteFileAtomically(path, data, length, &error)) return true;
  saveFailures++;
  ReportFailure("Cannot write " + path + ": " + std::strerror(error));
  return false;
}

int SaveFailureCount() { return saveFailures; }

bool ReadLimitedStateFile(const std::string& path, size_t largest, std::vector<uint8_t>* file) {
  // One byte more than the largest state tells an oversized file from a
  // full one without reading the rest of it.
  if (!ReadFileStart(path, largest + 1, file)) {
    const int error = errno;
    file->clear();
    if (error == ENOENT) return false;
    // A folder of that name is not the player's state: it stays where it is.
    if (error == EISDIR) {
      ReportFailure("State " + path + " not loaded: " + std::strerror(error));
      return false;
    }
    RefuseStateFile(path, std::strerror(error));
    return false;
  }
  if (file->size() <= largest) return true;
  file->clear();
  RefuseStateFile(path, StateFaultText(StateFault::TooLong));
  return false;
}

void RefuseStateFile(const std::string& path, const std::string& why) {
  if (const std::string aside = KeepAside(path); !aside.empty()) {
    ReportFailure("State " + path + " not loaded (" + why + "); kept as " + aside);
  } else {
    ReportFailure("State " + path + " not loaded (" + why + "); it could not be kept aside: " + std::strerror(errno));
  }
}

bool ReadStateFile(const std::string& path, size_t headerBytes, size_t imageBytes, std::vector<uint8_t>* file,
                   size_t* payload) {
  if (!ReadLimitedStateFile(path, LargestStateFile(headerBytes, imageBytes), file)) return false;
  const StateFault fault = CheckStateFile(file->data(), file->size(), headerBytes, imageBytes, payload);
  if (fault == StateFault::None) return true;
  file->clear();
  RefuseStateFile(path, StateFaultText(fault));
  return false;
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data) {
  data->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  data->resize(maxBytes);
  const size_t got = std::fread(data->data(), 1, maxBytes, file);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  data->resize(got);
  errno = error;  // the read's reason, for the caller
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

