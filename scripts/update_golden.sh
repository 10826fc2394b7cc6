#!/usr/bin/env bash
# Makes the golden files of tests/golden again with this build: the runs
# of the golden tests write their outputs and notes over the committed
# files instead of comparing. Only for a change to the sound, the battery
# files or the state files made on purpose; read tests/golden/README.md
# first (an older state layout keeps its file). Then look at the diff and
# commit the new files with the reason in the message.
#   scripts/update_golden.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j 4 --target tavrix test_sega test_gameboy test_shell
export TAVRIX_UPDATE_GOLDEN=1 SDL_AUDIODRIVER=dummy
"$build/tests/test_sega" --gtest_filter='*Golden*'
"$build/tests/test_gameboy" --gtest_filter='*Golden*'
"$build/tests/test_shell" --gtest_filter='PictureLook*'
git -C "$root" status --short -- tests/golden
