// What the rewind history costs: for 3,600 frames (60 seconds) of a game,
// the time each frame's state takes to be saved and put into the history
// (the iteration time), and the bytes the history holds at the end
// (counter "bytes"); of the time, the state's saving alone ("save_us"). Games: the two demo cartridges, a Game Boy Color game
// with 32 KB of cartridge RAM in use, and one with 128 KB (the largest
// cartridge RAM there is). Also the frames per second of whole frames of the
// busy fixtures without run-ahead and with run-ahead 1 (each frame run
// twice, a state saved and loaded).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "host/rewind/rewind_history.h"
#include "platform/platform.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/sega/sega_programs.h"

namespace {

constexpr int kFrames = 3600;

void PlatformUp() {
  static bool platformUp = false;
  if (!platformUp) {
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    platformUp = PlatformInit(options);
  }
}

void RunHistory(benchmark::State& state, const std::vector<uint8_t>& image, const std::string& name) {
  PlatformUp();
  char pattern[] = "/tmp/tavrix-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = pattern;
  saveFolder = folder + "/";
  settings = Settings{};
  settings.throttle = 0;
  const std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(image.data(), 1, image.size(), file);
  std::fclose(file);
  if (!StartGame(path)) {
    state.SkipWithError("the game did not load");
    return;
  }
  RewindHistory history;
  std::vector<uint8_t> saved;
  double saving = 0;
  for (auto _ : state) {
    RunGameFrame();
    const auto start = std::chrono::steady_clock::now();
    RunningFace()->saveState(&saved);
    const auto saveDone = std::chrono::steady_clock::now();
    RewindPush(&history, saved, 0);
    saving += std::chrono::duration<double>(saveDone - start).count();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["frames"] = static_cast<double>(RewindFrames(history));
  state.counters["bytes"] = static_cast<double>(RewindBytes(history));
  state.counters["save_us"] = saving * 1e6 / static_cast<double>(state.iterations());
  state.counters["state"] = static_cast<double>(saved.size());
  EndGame();
  std::filesystem::remove_all(folder);
}

void BM_GameBoyDemo(benchmark::State& state) { RunHistory(state, BuildDemoCartridge(), "demo.gb"); }
void BM_GameGearDemo(benchmark::State& state) { RunHistory(state, BuildGameGearDemo(), "demo.gg"); }
void BM_Colour32KCartRam(benchmark::State& state) { RunHistory(state, CartRamCartridge(4).image, "ram32.gbc"); }
void BM_Colour128KCartRam(benchmark::State& state) { RunHistory(state, CartRamCartridge(16).image, "ram128.gbc"); }

void RunAhead(benchmark::State& state, const std::vector<uint8_t>& image, const std::string& name) {
  PlatformUp();
  char pattern[] = "/tmp/tavrix-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = pattern;
  saveFolder = folder + "/";
  settings = Settings{};
  settings.throttle = 0;
  settings.rewind = 0;
  settings.runAhead = static_cast<uint32_t>(state.range(0));
  const std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(image.data(), 1, image.size(), file);
  std::fclose(file);
  if (!StartGame(path)) {
    state.SkipWithError("the game did not load");
    return;
  }
  for (auto _ : state) RunGameFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  EndGame();
  std::filesystem::remove_all(folder);
}

void BM_RunAheadGameBoy(benchmark::State& state) { RunAhead(state, BusyCartridge(false).image, "busy.gb"); }
void BM_RunAheadColour(benchmark::State& state) { RunAhead(state, BusyCartridge(true).image, "busy.gbc"); }
void BM_RunAheadGameGear(benchmark::State& state) { RunAhead(state, sega_programs::SceneImage(true, true), "busy.gg"); }
void BM_RunAheadMasterSystem(benchmark::State& state) { RunAhead(state, sega_programs::SceneImage(false, true), "busy.sms"); }

}  // namespace

BENCHMARK(BM_RunAheadGameBoy)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(BM_RunAheadColour)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(BM_RunAheadGameGear)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(BM_RunAheadMasterSystem)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(BM_GameBoyDemo)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameGearDemo)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Colour32KCartRam)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Colour128KCartRam)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
