// Frames per second of the whole Game Gear / Master System machine:
// RunGame over a program that keeps the processor busy and draws tiles
// and 64 zoomed sprites on every line, throttle off, sound on, headless
// platform. The argument is the frame skip setting: 0 draws every frame,
// 1 (the program's default) every other one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench/fixed_iterations.h"
#include "host/app_state.h"
#include "platform/platform.h"
#include "host/loops/game_run.h"
#include "tests/sega/sega_programs.h"

namespace {

benchmark::State* running = nullptr;

void NextFrame() {
  if (!running->KeepRunning()) quitRequested = true;
}

void RunMachine(benchmark::State& state, bool gameGear) {
  // A folder of this process's own: two runs at once must not share it.
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/tavrix_bench_sega_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  const std::string path = folder + (gameGear ? "busy.gg" : "busy.sms");
  const std::vector<uint8_t> image = sega_programs::SceneImage(gameGear, true);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());

  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  PlatformInit(options);
  saveFolder = folder;
  settings = Settings{};
  settings.useSound = 1;
  settings.throttle = 0;
  settings.frameSkip = static_cast<uint32_t>(state.range(0));
  settings.autoLoad = 0;
  settings.rewind = 0;  // the machine alone: no history taken
  isGameGear = gameGear;

  running = &state;
  gameFrameHook = NextFrame;
  RunGame(path);
  gameFrameHook = nullptr;
  running = nullptr;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  PlatformShutdown();
  std::filesystem::remove_all(folder);
}

void BM_GameGearFrames(benchmark::State& state) { RunMachine(state, true); }
void BM_MasterSystemFrames(benchmark::State& state) { RunMachine(state, false); }

}  // namespace

BENCHMARK(BM_GameGearFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(FixedIterationsFromEnvironment);
BENCHMARK(BM_MasterSystemFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(FixedIterationsFromEnvironment);
BENCHMARK_MAIN();
