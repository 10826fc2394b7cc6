// Measuring a benchmark in host instructions (callgrind): with
// TAVRIX_BENCH_ITERATIONS=N in the environment every benchmark of the program
// runs exactly N iterations, so the totals of two runs with different N can
// be subtracted (scripts/bench_instructions.sh). Unset, the library picks
// the count as usual.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void FixedIterationsFromEnvironment(benchmark::internal::Benchmark* bench) {
  const char* text = std::getenv("TAVRIX_BENCH_ITERATIONS");
  if (!text) return;
  const long long count = std::atoll(text);
  if (count > 0) bench->Iterations(count);
}

// The same, for a benchmark that otherwise runs for at least `seconds` (a
// fixed count and a minimum time cannot both be asked of the library).
inline void FixedIterationsOrMinTime(benchmark::internal::Benchmark* bench, double seconds) {
  const char* text = std::getenv("TAVRIX_BENCH_ITERATIONS");
  if (text && std::atoll(text) > 0) {
    bench->Iterations(std::atoll(text));
  } else {
    bench->MinTime(seconds);
  }
}

inline void FixedIterationsOrTwoSeconds(benchmark::internal::Benchmark* bench) {
  FixedIterationsOrMinTime(bench, 2.0);
}
