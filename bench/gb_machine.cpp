// Frames per second of the whole Game Boy machine: the busy fixture
// cartridge (processor never idle; background, window and 40 sprites on
// every line; all four sound channels) run through the frame loop with
// throttle off, sound on and the headless platform, monochrome and colour;
// and the processor-bound cartridge (a still background, the processor in a
// loop of ALU, load, stack and CB instructions).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/fixed_iterations.h"
#include "core/gameboy/gb_frame_loop.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "platform/platform.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

void RunMachine(benchmark::State& state, const GbCartridge& cart, const std::string& name) {
  static bool platformUp = false;
  if (!platformUp) {
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    platformUp = PlatformInit(options);
  }
  char pattern[] = "/tmp/tavrix-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string folder = pattern;
  saveFolder = folder + "/";
  settings = Settings{};
  settings.throttle = 0;
  settings.frameSkip = 0;
  settings.useSound = 1;
  settings.rewind = 0;  // the machine alone: no history taken
  std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(cart.image.data(), 1, cart.image.size(), file);
  std::fclose(file);
  if (!StartGame(path)) {
    state.SkipWithError("the fixture did not load");
    return;
  }
  for (int i = 0; i < 10; i++) RunGameFrame();  // past the set-up
  for (auto _ : state) RunGameFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  EndGame();
  std::filesystem::remove_all(folder);
}

void BM_GameBoyMono(benchmark::State& state) { RunMachine(state, BusyCartridge(false), "busy.gb"); }
void BM_GameBoyColour(benchmark::State& state) { RunMachine(state, BusyCartridge(true), "busy.gbc"); }
void BM_GameBoyCpuBound(benchmark::State& state) { RunMachine(state, CpuBoundCartridge(), "cpu_bound.gb"); }

}  // namespace

BENCHMARK(BM_GameBoyMono)->Apply(FixedIterationsOrTwoSeconds);
BENCHMARK(BM_GameBoyColour)->Apply(FixedIterationsOrTwoSeconds);
BENCHMARK(BM_GameBoyCpuBound)->Apply(FixedIterationsOrTwoSeconds);
BENCHMARK_MAIN();
