// Arbitrary bytes as a Game Boy save state, loaded into a running colour
// game on a bank-switching cartridge with a clock (MBC3, 128 KB ROM, 32 KB
// RAM), so the state's clock and bank fields are read too, then 10 frames
// with sound. A damaged state must neither crash nor hang the machine.
// The first byte picks the form of the file (fuzz/state_input.h): a sealed
// state must load, a damaged one must be refused with the machine untouched.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/state_input.h"
#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_save_state.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "platform/platform.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

constexpr int kFrames = 10;

bool StartOnce() {
  static bool started = false;
  static bool tried = false;
  if (tried) return started;
  tried = true;
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  PlatformInit(options);
  char pattern[] = "/tmp/tavrix-fuzz-state-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  std::string folder = pattern;
  saveFolder = folder + "/";
  settings = Settings{};
  settings.throttle = 0;
  settings.frameSkip = 0;
  GbCartridge cart = BusyCartridge(true);
  cart.image.resize(8 * 0x4000, 0xFF);
  cart.image[0x147] = 0x10;  // MBC3 with clock, RAM and battery
  cart.image[0x148] = 0x02;  // 128 KB
  cart.image[0x149] = 0x03;  // 32 KB
  std::string path = folder + "/state.gbc";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fwrite(cart.image.data(), 1, cart.image.size(), file);
  std::fclose(file);
  started = StartGame(path);
  std::filesystem::remove(path);
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !StartOnce()) return 0;
  GbReset();
  const fuzz_state::Form form = fuzz_state::FormOf(data[0]);
  const std::vector<uint8_t> file =
      fuzz_state::Shape(form, data + 1, size - 1, kGbStateHeaderBytes, kGbStateImageBytes);
  std::vector<uint8_t> before;
  GbBuildState(&before);
  const StateFault fault = GbRestoreState(file.data(), file.size());
  if (form == fuzz_state::Form::Sealed && fault != StateFault::None) __builtin_trap();
  if (form == fuzz_state::Form::SealedThenDamaged || fault != StateFault::None) {
    std::vector<uint8_t> after;
    GbBuildState(&after);
    if (fault == StateFault::None || after != before) __builtin_trap();  // refused, and nothing changed
  }
  for (int frame = 0; frame < kFrames; frame++) RunGameFrame();
  return 0;
}
