// A small libretro front end for speed counts: opens the core at CORE with
// dlopen, loads GAME (its bytes handed over as well as its path, as cores
// that read no files want), and runs FRAMES frames with the picture and the
// sound taken and dropped. Any core: Tavrix's own or a peer's, so the
// per-frame counts of bench/headless_instructions.sh compare side by side.
//   bench_libretro_runner CORE GAME FRAMES
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libretro/libretro_api.h"

namespace {

// Requests of the libretro environment, by number.
constexpr unsigned kCanDupe = 3, kSetPerformanceLevel = 8, kGetLogInterface = 27;

// The cores' messages go to standard error (why a game did not load).
void Log(int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}
struct LogInterface {
  void (*log)(int, const char*, ...);
};

// Any pixel format is taken (the picture is dropped) and frames may repeat;
// other requests are refused, which cores take as "not offered".
bool Environment(unsigned cmd, void* data) {
  switch (cmd) {
    case kRetroEnvironmentSetPixelFormat:
    case kSetPerformanceLevel:
      return true;
    case kCanDupe:
      *static_cast<bool*>(data) = true;
      return true;
    case kGetLogInterface:
      static_cast<LogInterface*>(data)->log = Log;
      return true;
    default:
      return false;
  }
}
void Video(const void*, unsigned, unsigned, size_t) {}
void Sample(int16_t, int16_t) {}
size_t Samples(const int16_t*, size_t frames) { return frames; }
void Poll() {}
int16_t Input(unsigned, unsigned, unsigned, unsigned) { return 0; }

template <typename Entry>
Entry Find(void* handle, const char* name) {
  return reinterpret_cast<Entry>(dlsym(handle, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CORE GAME FRAMES\n", argv[0]);
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cannot open the core: %s\n", dlerror());
    return 1;
  }
  auto setEnvironment = Find<decltype(&retro_set_environment)>(handle, "retro_set_environment");
  auto setVideo = Find<decltype(&retro_set_video_refresh)>(handle, "retro_set_video_refresh");
  auto setSample = Find<decltype(&retro_set_audio_sample)>(handle, "retro_set_audio_sample");
  auto setSamples = Find<decltype(&retro_set_audio_sample_batch)>(handle, "retro_set_audio_sample_batch");
  auto setPoll = Find<decltype(&retro_set_input_poll)>(handle, "retro_set_input_poll");
  auto setInput = Find<decltype(&retro_set_input_state)>(handle, "retro_set_input_state");
  auto init = Find<decltype(&retro_init)>(handle, "retro_init");
  auto load = Find<decltype(&retro_load_game)>(handle, "retro_load_game");
  auto run = Find<decltype(&retro_run)>(handle, "retro_run");
  auto unload = Find<decltype(&retro_unload_game)>(handle, "retro_unload_game");
  auto deinit = Find<decltype(&retro_deinit)>(handle, "retro_deinit");
  if (!setEnvironment || !setVideo || !setSample || !setSamples || !setPoll || !setInput || !init || !load || !run ||
      !unload || !deinit) {
    std::fprintf(stderr, "%s lacks a libretro entry point\n", argv[1]);
    return 1;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  setEnvironment(Environment);
  setVideo(Video);
  setSample(Sample);
  setSamples(Samples);
  setPoll(Poll);
  setInput(Input);
  init();
  const retro_game_info game{argv[2], bytes.data(), bytes.size(), nullptr};
  if (!load(&game)) {
    std::fprintf(stderr, "the core did not load %s\n", argv[2]);
    return 1;
  }
  const int frames = std::atoi(argv[3]);
  for (int frame = 0; frame < frames; frame++) run();
  unload();
  deinit();
  dlclose(handle);
  return 0;
}
