// ROM images from plain files and ZIP archives. The console is told by the
// name's extension alone; Sega images lose a 512-byte copier header.
//
// Unlike the handheld's loader, nothing a file claims is trusted: an image
// larger than any cartridge, a short read, or an entry minizip reports as
// damaged is a load failure, never a partly filled image.
#include "host/rom_loader.h"

#include <strings.h>
#include <sys/stat.h>
#include <unzip.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/app_state.h"
#include "platform/blocks.h"
#include "platform/platform.h"

uint8_t* RomImage = nullptr;
int32_t romSize = 0;
uint8_t* GbRomImage = nullptr;
int32_t gbRomSize = 0;

namespace {

bool EndsWith(const std::string& name, const char* suffix) {
  size_t length = std::strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

bool IsArchivePath(const std::string& path) { return EndsWith(path, ".zip"); }

void ShowLoadFailure(const std::string& path) { ShowErrorMessage("Unable to load game ROM image", path); }

// The current entry's name, whatever its length; false when minizip cannot
// read the entry's information.
bool CurrentEntryName(unzFile archive, std::string* name, uint64_t* size) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::string buffer(info.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(archive, &info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0, nullptr,
                              0) != UNZ_OK)
    return false;
  buffer.resize(info.size_filename);
  *name = buffer;
  if (size) *size = info.uncompressed_size;
  return true;
}

enum class LoadResult { Loaded, NoArchive, NoEntry, EntryNotOpened, Damaged };

// Walks the archive from its first entry and takes the first entry that
// `wanted` accepts; its image goes into a fresh zero-filled block.
template <typename Wanted>
LoadResult LoadFromArchive(const std::string& path, Wanted wanted, uint8_t** image, int32_t* size) {
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) return LoadResult::NoArchive;
  std::string name;
  uint64_t claimed = 0;
  bool found = false;
  for (int step = unzGoToFirstFile(archive); step == UNZ_OK; step = unzGoToNextFile(archive)) {
    if (!CurrentEntryName(archive, &name, &claimed)) break;
    if (wanted(name)) {
      found = true;
      break;
    }
  }
  if (!found) {
    unzClose(archive);
    return LoadResult::NoEntry;
  }
  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    unzClose(archive);
    return LoadResult::EntryNotOpened;
  }
  LoadResult result = LoadResult::Damaged;
  uint8_t* block = claimed <= static_cast<uint64_t>(kMaxRomImageBytes) ? static_cast<uint8_t*>(AllocBlock(claimed))
                                                                        : nullptr;
  if (block) {
    uint64_t got = 0;
    while (got < claimed) {
      int read = unzReadCurrentFile(archive, block + got, static_cast<unsigned>(claimed - got));
      if (read <= 0) break;
      got += static_cast<uint64_t>(read);
    }
    // Closing checks the CRC once the whole entry has been read.
    int closed = unzCloseCurrentFile(archive);
    if (got == claimed && closed == UNZ_OK) {
      *image = block;
      *size = static_cast<int32_t>(claimed);
      result = LoadResult::Loaded;
    } else {
      FreeBlock(block);
    }
  } else {
    unzCloseCurrentFile(archive);
  }
  unzClose(archive);
  return result;
}

// A plain file read whole; false when it cannot be opened, is not a regular
// file, is larger than any cartridge or cannot be read to its end.
bool LoadPlainFile(const std::string& path, uint8_t** image, int32_t* size) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat status;
  bool ok = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
            status.st_size <= kMaxRomImageBytes;
  uint8_t* block = nullptr;
  size_t length = ok ? static_cast<size_t>(status.st_size) : 0;
  if (ok) block = static_cast<uint8_t*>(AllocBlock(length));
  ok = block && std::fread(block, 1, length, file) == length;
  std::fclose(file);
  if (!ok) {
    FreeBlock(block);
    return false;
  }
  *image = block;
  *size = static_cast<int32_t>(length);
  return true;
}

bool SegaEntry(const std::string& name) { return EndsWith(name, ".gg") || EndsWith(name, ".sms"); }
bool GameBoyEntry(const std::string& name) { return EndsWith(name, ".gb") || EndsWith(name, ".gbc"); }

}  // namespace

bool ChooseRomImage(const std::string& path) {
  isGameGear = false;
  if (!IsArchivePath(path)) {
    if (EndsWith(path, ".gg")) {
      isGameGear = true;
      return true;
    }
    return GameBoyEntry(path);
  }
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) return false;
  bool found = false;
  std::string name;
  for (int step = unzGoToFirstFile(archive); step == UNZ_OK && !found; step = unzGoToNextFile(archive)) {
    if (!CurrentEntryName(archive, &name, nullptr)) break;
    if (EndsWith(name, ".gg")) {
      isGameGear = true;
      found = true;
    } else if (GameBoyEntry(name)) {
      found = true;
    }
  }
  unzClose(archive);
  return found;
}

int32_t LoadSegaRom(const std::string& path) {
  isGameGear = false;
  RomImage = nullptr;
  romSize = 0;
  uint8_t* image = nullptr;
  int32_t size = 0;
  if (IsArchivePath(path)) {
    std::string taken;
    auto wanted = [&taken](const std::string& name) {
      if (!SegaEntry(name)) return false;
      taken = name;
      return true;
    };
    LoadResult result = LoadFromArchive(path, wanted, &image, &size);
    if (result == LoadResult::Damaged) ShowLoadFailure(path);
    if (result != LoadResult::Loaded) return 0;
    isGameGear = EndsWith(taken, ".gg");
  } else {
    isGameGear = EndsWith(path, ".gg");  // whether or not the file opens
    if (!LoadPlainFile(path, &image, &size)) {
      ShowLoadFailure(path);
      return 0;
    }
  }
  // A copier's 512-byte header ahead of whole 16 KB banks.
  if (size % 16384 == 512) {
    std::memmove(image, image + 512, static_cast<size_t>(size - 512));
    size -= 512;
  }
  if (size == 0) {  // nothing to run: say so rather than start nothing silently
    FreeBlock(image);
    ShowLoadFailure(path);
    return 0;
  }
  RomImage = image;
  romSize = size;
  return size;
}

int LoadGameBoyRom(const std::string& path) {
  GbRomImage = nullptr;
  gbRomSize = 0;
  uint8_t* image = nullptr;
  int32_t size = 0;
  bool loaded = IsArchivePath(path) ? LoadFromArchive(path, GameBoyEntry, &image, &size) == LoadResult::Loaded
                                    : LoadPlainFile(path, &image, &size);
  if (!loaded) {
    ShowLoadFailure(path);
    return 1;
  }
  GbRomImage = image;
  gbRomSize = size;
  return 0;
}
