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
