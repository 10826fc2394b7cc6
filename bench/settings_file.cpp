// Reading the settings file: 100,000 lines of distinct values (a file grown
// by hand or by a runaway writer) must not hold the window back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/settings_file.h"

namespace {

std::string WriteSettingsFile(int lines) {
  char pattern[] = "/tmp/tavrix-bench-settings-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return "";
  FILE* file = fdopen(fd, "wb");
  for (int i = 0; i < lines; i++) std::fprintf(file, "Value%d=%d\n", i, i * 7);
  std::fclose(file);
  return pattern;
}

void BM_SettingsFileLoad(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string path = WriteSettingsFile(lines);
  for (auto _ : state) {
    if (!SettingsFileLoad(path)) state.SkipWithError("the settings file could not be read");
    uint32_t value = 0;
    benchmark::DoNotOptimize(ReadDwordValue("Value" + std::to_string(lines - 1), &value));
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::remove(path.c_str());
  SettingsFileClear();
}
BENCHMARK(BM_SettingsFileLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
