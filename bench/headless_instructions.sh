#!/usr/bin/env bash
# Host instructions per emulated frame of whole headless runs, counted by
# callgrind (load-free, repeatable): a run of LONG frames minus a run of
# SHORT frames, over LONG - SHORT, so the start-up drops out. Sound on, no
# throttle. The demo cartridges and two busy fixtures of the corpus.
#   bench/headless_instructions.sh BUILD_FOLDER [SHORT] [LONG]
set -euo pipefail

build="$(realpath "${1:?usage: headless_instructions.sh BUILD_FOLDER [SHORT] [LONG]}")"
short="${2:-600}"
long="${3:-1200}"
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy

"$build/tavrix" --headless --demo --frames 1 >/dev/null
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gb" "$work/demo.gb"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/demo.gg"
cp "$root/fuzz/corpus/gb_cart/busy_colour.gbc" "$work/busy.gbc"
cp "$root/fuzz/corpus/sega_rom/scene_trimmed" "$work/scene.gg"

instructions() {
  local game="$1" frames="$2" out="$work/callgrind.out"
  rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
  valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$build/tavrix" --headless --frames "$frames" "$work/$game" >/dev/null 2>&1
  sed -n 's/^summary: *//p' "$out"
}

for game in demo.gb busy.gbc demo.gg scene.gg; do
  a="$(instructions "$game" "$short")"
  b="$(instructions "$game" "$long")"
  echo "$game: $(( (b - a) / (long - short) )) host instructions per frame"
done
