#!/usr/bin/env bash
# Host instructions per emulated frame of headless runs with the debugger's
# script on, counted by callgrind as bench/headless_instructions.sh counts
# them (a run of LONG frames minus one of SHORT, over LONG - SHORT): no
# script; a script of `continue` alone; a breakpoint that never stops; a
# watch on all of work RAM with a condition that never holds. On the busy
# Game Boy Color fixture of the corpus, the Game Gear demo cartridge and the
# Game Gear scene of the corpus.
#   bench/debugger_instructions.sh BUILD_FOLDER [SHORT] [LONG]
set -euo pipefail

bench_usage="debugger_instructions.sh BUILD_FOLDER [SHORT] [LONG]"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
short="${2:-600}"
long="${3:-1200}"
source "$(dirname "$0")/bench_setup.sh"
printf 'continue\n' >"$work/empty.txt"
printf 'break 3FFE\ncontinue\n' >"$work/break.txt"
printf 'watch C000-DFFF if A == 1FF\ncontinue\n' >"$work/watch.txt"

count() {  # GAME SCRIPT FRAMES
  local out="$work/callgrind.out" script=()
  [ "$2" = none ] || script=(--debug-script "$work/$2.txt")
  rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$build/tavrix" --headless --frames "$3" "${script[@]}" \
    "$work/$1" >"$work/output.txt" 2>&1 || { echo failed; return; }
  # A stop would make the figure another thing's: the points here never stop.
  if grep -q '^break ' "$work/output.txt"; then echo stopped; return; fi
  sed -n 's/^summary: *//p' "$out"
}

printf '%-10s %10s %10s %10s %10s\n' game none continue break watch
for game in busy.gbc demo.gg scene.gg; do
  figures=()
  for script in none empty break watch; do
    a="$(count "$game" "$script" "$short")"
    b="$(count "$game" "$script" "$long")"
    case "$a$b" in *[!0-9]*) figures+=("-") ;; *) figures+=("$(( (b - a) / (long - short) ))") ;; esac
  done
  printf '%-10s %10s %10s %10s %10s\n' "$game" "${figures[@]}"
done
