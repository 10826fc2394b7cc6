// Arbitrary bytes as a Game Boy cartridge image, run through the whole
// machine: the frame loop's start-up (header, controller, battery RAM, the
// save-file stem), 10 frames with sound, and the end of the run that writes
// slot 0 and the battery file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/gameboy/gb_frame_loop.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxImageBytes = 1 << 20;  // every controller's bank bits
constexpr int kFrames = 10;

std::string folder;

void SetUpOnce() {
  if (!folder.empty()) return;
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  PlatformInit(options);
  char pattern[] = "/tmp/tavrix-fuzz-cart-XXXXXX";
  if (mkdtemp(pattern)) folder = pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxImageBytes) return 0;
  SetUpOnce();
  if (folder.empty()) return 0;
  std::filesystem::create_directories(folder);
  saveFolder = folder + "/";
  settings = Settings{};
  settings.throttle = 0;
  settings.frameSkip = 0;
  settings.stereo = size & 1;
  std::string path = folder + "/image.gb";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  if (StartGame(path)) {
    for (int frame = 0; frame < kFrames; frame++) RunGameFrame();
    EndGame();
  }
  std::filesystem::remove_all(folder);  // the slot and battery files of this image
  return 0;
}
