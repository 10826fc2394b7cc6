// Arbitrary bytes through the ROM loaders, once as a ZIP archive and once as
// a plain image. Nothing may crash, leak or read out of bounds, and a loaded
// image is never larger than any cartridge. The loaders' failure messages go
// to standard error, as in a headless run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/rom_loader.h"
#include "core/blocks.h"

namespace {

std::string FilePath(const char* name) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tavrix-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    static std::string created = made;
    std::atexit([] { std::filesystem::remove_all(created); });
    return created + "/";
  }();
  return folder + name;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"input.zip", "input.gg", "input.gb"}) {
    std::string path = FilePath(name);
    WriteFile(path, data, size);
    ChooseRomImage(path);

    int32_t loaded = LoadSegaRom(path);
    Check(loaded >= 0 && loaded <= kMaxRomImageBytes && loaded == romSize);
    if (loaded) {
      Check(RomImage != nullptr);
      volatile uint8_t last = RomImage[loaded - 1];  // the whole image is there
      (void)last;
    }
    FreeBlock(RomImage);
    RomImage = nullptr;

    if (LoadGameBoyRom(path) == 0) {
      Check(GbRomImage != nullptr && gbRomSize >= 0 && gbRomSize <= kMaxRomImageBytes);
      if (gbRomSize) {
        volatile uint8_t last = GbRomImage[gbRomSize - 1];
        (void)last;
      }
    }
    FreeBlock(GbRomImage);
    GbRomImage = nullptr;
  }
  return 0;
}
