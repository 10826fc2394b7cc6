// ROM images from plain files and ZIP archives, for every front end: the
// console is told by the name's extension alone; Sega images lose a 512-byte
// copier header.
//
// Nothing a file claims is trusted: an empty image, one larger than any
// cartridge, a short read, or an entry minizip reports as damaged is a
// failure with its reason, never a partly filled image.
#include "roms/rom_files.h"

#include <strings.h>
#include <sys/stat.h>
#include <unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/file_stem.h"

namespace {

bool IsArchivePath(const std::string& path) { return EndsWithIgnoringCase(path, ".zip"); }

std::string TooLarge(uint64_t bytes) {
  return "larger than 8 MiB (" + std::to_string(bytes) + " bytes)";
}

// minizip's codes, in its own words where zlib has none.
std::string MinizipReason(int code) {
  switch (code) {
    case UNZ_ERRNO: return std::strerror(errno);
    case UNZ_EOF: return "unexpected end of the archive";
    case UNZ_PARAMERROR: return "bad parameter";
    case UNZ_BADZIPFILE: return "bad zip file";
    case UNZ_INTERNALERROR: return "internal error";
    case UNZ_CRCERROR: return "CRC error";
    default: return zError(code);
  }
}

// Why a path names nothing that can be read as a file; empty when it can.
std::string PathProblem(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "a folder, not a file";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  return "";
}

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

// Walks the archive from its first entry and takes the first entry that
// `wanted` accepts; its image goes into a fresh zero-filled block. Returns
// why it could not, or an empty text when it did.
template <typename Wanted>
std::string LoadFromArchive(const std::string& path, Wanted wanted, const char* images, std::vector<uint8_t>* image) {
  if (std::string problem = PathProblem(path); !problem.empty()) return problem;
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) return "not a ZIP archive, or a damaged one";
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
    return std::string("the archive holds no game image (") + images + ")";
  }
  std::string reason;
  if (int opened = unzOpenCurrentFile(archive); opened != UNZ_OK) {
    reason = "a damaged archive: " + MinizipReason(opened);
  } else if (claimed > static_cast<uint64_t>(kMaxRomImageBytes)) {
    reason = name + " is " + TooLarge(claimed);
    unzCloseCurrentFile(archive);
  } else if (claimed == 0) {
    reason = name + " is an empty file";
    unzCloseCurrentFile(archive);
  } else {
    std::vector<uint8_t> block(claimed);
    uint64_t got = 0;
    int read = 0;
    while (got < claimed) {
      read = unzReadCurrentFile(archive, block.data() + got, static_cast<unsigned>(claimed - got));
      if (read <= 0) break;
      got += static_cast<uint64_t>(read);
    }
    // Closing checks the CRC once the whole entry has been read.
    int closed = unzCloseCurrentFile(archive);
    if (read < 0) reason = "a damaged archive: " + MinizipReason(read);
    else if (got < claimed) reason = "a damaged archive: " + name + " ends early";
    else if (closed != UNZ_OK) reason = "a damaged archive: " + MinizipReason(closed);
    if (reason.empty()) *image = std::move(block);
  }
  unzClose(archive);
  return reason;
}

// A plain file read whole; returns why it could not (it is missing, not a
// regular file, empty, larger than any cartridge or cannot be read to its
// end), or an empty text when it was.
std::string LoadPlainFile(const std::string& path, std::vector<uint8_t>* image) {
  // Judged before opening, so that a pipe or device never blocks the open.
  if (std::string problem = PathProblem(path); !problem.empty()) return problem;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::strerror(errno);
  struct stat status;
  std::string reason;
  if (fstat(fileno(file), &status) != 0) reason = std::strerror(errno);
  else if (!S_ISREG(status.st_mode)) reason = "not a regular file";
  else if (status.st_size == 0) reason = "an empty file";
  else if (status.st_size > kMaxRomImageBytes) reason = TooLarge(static_cast<uint64_t>(status.st_size));
  const size_t length = reason.empty() ? static_cast<size_t>(status.st_size) : 0;
  std::vector<uint8_t> block(length);
  if (reason.empty() && std::fread(block.data(), 1, length, file) != length)
    reason = std::ferror(file) ? std::strerror(errno) : "the file ended while it was read";
  std::fclose(file);
  if (!reason.empty()) return reason;
  *image = std::move(block);
  return "";
}

bool SegaEntry(const std::string& name) { return EndsWithIgnoringCase(name, ".gg") || EndsWithIgnoringCase(name, ".sms"); }
bool GameBoyEntry(const std::string& name) { return EndsWithIgnoringCase(name, ".gb") || EndsWithIgnoringCase(name, ".gbc"); }

}  // namespace

// A Master System image is a Sega one: ".sms" files and archives whose first
// image entry is ".sms" run on the Sega machine, whose reading then tells the
// Master System from the Game Gear.
bool PickMachineByName(const std::string& path, bool* sega) {
  *sega = false;
  if (!IsArchivePath(path)) {
    *sega = SegaEntry(path);
    return *sega || GameBoyEntry(path);
  }
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) return false;
  bool found = false;
  std::string name;
  for (int step = unzGoToFirstFile(archive); step == UNZ_OK && !found; step = unzGoToNextFile(archive)) {
    if (!CurrentEntryName(archive, &name, nullptr)) break;
    *sega = SegaEntry(name);
    found = *sega || GameBoyEntry(name);
  }
  unzClose(archive);
  return found;
}

std::string ReadSegaImage(const std::string& path, RomFile* rom) {
  rom->bytes.clear();
  std::string reason;
  if (IsArchivePath(path)) {
    std::string taken;
    auto wanted = [&taken](const std::string& name) {
      if (!SegaEntry(name)) return false;
      taken = name;
      return true;
    };
    reason = LoadFromArchive(path, wanted, ".gg or .sms", &rom->bytes);
    rom->console = EndsWithIgnoringCase(taken, ".gg") ? Console::GameGear : Console::MasterSystem;
  } else {
    rom->console = EndsWithIgnoringCase(path, ".gg") ? Console::GameGear : Console::MasterSystem;  // whether or not it opens
    reason = LoadPlainFile(path, &rom->bytes);
  }
  if (!reason.empty()) {
    rom->bytes.clear();
    return reason;
  }
  // A copier's 512-byte header ahead of whole 16 KB banks.
  if (rom->bytes.size() % 16384 == 512) rom->bytes.erase(rom->bytes.begin(), rom->bytes.begin() + 512);
  // Nothing to run: say so rather than start nothing silently.
  if (rom->bytes.empty()) return "nothing but a 512-byte copier header";
  return "";
}

std::string ReadGameBoyImage(const std::string& path, RomFile* rom) {
  rom->console = Console::GameBoy;
  rom->bytes.clear();
  std::string reason = IsArchivePath(path) ? LoadFromArchive(path, GameBoyEntry, ".gb or .gbc", &rom->bytes)
                                           : LoadPlainFile(path, &rom->bytes);
  if (!reason.empty()) rom->bytes.clear();
  return reason;
}

std::string ReadRomImage(const std::string& path, bool sega, RomFile* rom) {
  return sega ? ReadSegaImage(path, rom) : ReadGameBoyImage(path, rom);
}

std::string ImageWarning(const std::string& path, const RomFile& rom) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::vector<uint8_t>& bytes = rom.bytes;
  char text[160];
  if (rom.console == Console::GameBoy) {
    // The boot program refuses a cartridge whose header bytes 0x134-0x14C
    // do not give the check at 0x14D.
    if (bytes.size() < 0x150) {
      std::snprintf(text, sizeof text, "%s is too short for a Game Boy header (%zu bytes); it may not be a game",
                    name.c_str(), bytes.size());
      return text;
    }
    uint8_t check = 0;
    for (size_t i = 0x134; i <= 0x14C; i++) check = static_cast<uint8_t>(check - bytes[i] - 1);
    if (check == bytes[0x14D]) return "";
    std::snprintf(text, sizeof text, "%s has a wrong header checksum (0x%02X, its header gives 0x%02X); it may not be a game",
                  name.c_str(), bytes[0x14D], check);
    return text;
  }
  // Sega cartridges hold whole 8 KB blocks of ROM.
  if (bytes.size() % 8192 == 0) return "";
  std::snprintf(text, sizeof text, "%s has an odd size (%zu bytes, not a whole number of 8 KB); it may not be a game",
                name.c_str(), bytes.size());
  return text;
}
