#!/usr/bin/env bash
# Every test: the normal build with its test suites and end-to-end scripts,
# the browser page in headless Chromium,
# the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target over its committed corpus plus a bounded run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${TAVRIX_FUZZ_SECONDS:-20}"
# The three build folders go here (the source tree unless asked otherwise).
out="${TAVRIX_BUILD_ROOT:-$root}"
cd "$root"

echo "== normal build and tests"
cmake -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$out/build" -j "$jobs"
ctest --test-dir "$out/build" --output-on-failure --timeout 600 -j "$jobs"

echo "== browser page"
# The page in WebAssembly, driven in headless Chromium against the program
# just built; without Emscripten (the set-up installs it) there is nothing
# to drive.
if command -v em++ >/dev/null; then
  make --no-print-directory -j "$jobs" web-files WEB_OUT="$out/build-web" WEB_OBJ="$out/build-web-obj"
  node tests/web/page_test.mjs "$out/build-web" "$out/build/tavrix"
else
  echo "browser page tests skipped: em++ (Debian's emscripten) is not installed; scripts/setup.sh installs it"
fi

echo "== sanitizer build and tests"
cmake -S . -B "$out/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIX_SANITIZE=ON
cmake --build "$out/build-asan" -j "$jobs"
ctest --test-dir "$out/build-asan" --output-on-failure --timeout 900 -j "$jobs"

echo "== fuzz targets"
cmake -S . -B "$out/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIX_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build "$out/build-fuzz" -j "$jobs"
mkdir -p "$out/build-fuzz/artifacts"
for target in "$out"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  name="${name#fuzz_}"
  # The committed corpus is copied: the run adds what it finds to its copy.
  work="$out/build-fuzz/corpus/$name"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/"
  fi
  log="$out/build-fuzz/fuzz_$name.log"
  echo "-- fuzz_$name (log in $log)"
  if ! "$target" "$work" -max_total_time="$fuzz_seconds" -timeout=30 -artifact_prefix="$out/build-fuzz/artifacts/" \
    -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz_$name failed; the input is in $out/build-fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E "^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|Done )" "$log" || true
done
echo "== all tests passed"
