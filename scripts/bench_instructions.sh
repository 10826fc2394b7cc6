#!/usr/bin/env bash
# Host instructions of the Sega benchmarks, counted by callgrind: each
# benchmark is run twice for an exact number of iterations (frames), and the
# difference of the two totals over the difference of the counts is the cost
# of one steady frame, without the start-up. The Z80 figure is that per
# emulated cycle (a frame is 262 x 228 cycles).
#   scripts/bench_instructions.sh [build folder] [short run] [long run]
set -euo pipefail

build="${1:-build}"
short="${2:-300}"
long="${3:-600}"
bench="$build/bench"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

# Total instructions of one run of a benchmark for a number of iterations.
instructions() {
  local program="$1" filter="$2" iterations="$3" out
  out="$(mktemp)"
  TAVRIX_BENCH_ITERATIONS="$iterations" valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$bench/$program" --benchmark_filter="$filter" >/dev/null 2>&1
  sed -n 's/^summary: *//p' "$out"
  rm -f "$out"
}

per_iteration() {
  local program="$1" filter="$2" a b
  a="$(instructions "$program" "$filter" "$short")"
  b="$(instructions "$program" "$filter" "$long")"
  echo $(( (b - a) / (long - short) ))
}

z80="$(per_iteration bench_z80 '^BM_Z80MixedProgram(/|$)')"
awk -v n="$z80" 'BEGIN { printf "bench_z80: %.3f host instructions per emulated cycle\n", n / 59736 }'
for case in MasterSystemFrames/0 GameGearFrames/0 MasterSystemFrames/1 GameGearFrames/1; do
  echo "bench_sega_machine $case: $(per_iteration bench_sega_machine "^BM_$case(/|\$)") host instructions per frame"
done
