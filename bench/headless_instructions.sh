#!/usr/bin/env bash
# Host instructions per emulated frame of whole headless runs, counted by
# callgrind (load-free, repeatable): a run of LONG frames minus a run of
# SHORT frames, over LONG - SHORT, so the start-up drops out. Sound on, no
# throttle. The two programs of bench/speed_programs.h (a Game Boy loop over
# the processor's instruction set with the LCD on, printing to the screen
# and the serial port; a Master System scroll over a loop of INC (HL)), the
# demo cartridges and two busy fixtures of the corpus. Where peers' libretro
# cores are installed (Debian's libretro-gambatte and libretro-mgba; Genesis
# Plus GX where it is built, or any core named in PEER_CORES), their counts
# on the same images stand beside, run by bench_libretro_runner.
#   bench/headless_instructions.sh BUILD_FOLDER [SHORT] [LONG]
set -euo pipefail

bench_usage="headless_instructions.sh BUILD_FOLDER [SHORT] [LONG]"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
short="${2:-600}"
long="${3:-1200}"
source "$(dirname "$0")/bench_setup.sh"
"$build/bench/bench_speed_images" "$work"

# The peers: a name and a core file each, those present only.
cores="/usr/lib/x86_64-linux-gnu/libretro"
peers=()
for candidate in "gambatte:$cores/gambatte_libretro.so" "mgba:$cores/mgba_libretro.so" \
  "genesis_plus_gx:$cores/genesis_plus_gx_libretro.so" ${PEER_CORES:-}; do
  [ -f "${candidate#*:}" ] && peers+=("$candidate")
done
runner="$build/bench/bench_libretro_runner"
[ -x "$runner" ] || peers=()

count() {
  local out="$work/callgrind.out"
  rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1 || { echo failed; return; }
  sed -n 's/^summary: *//p' "$out"
}
per_frame() {  # COMMAND... with FRAMES in place of the frame count
  local a b
  a="$(count "${@//FRAMES/$short}")"
  b="$(count "${@//FRAMES/$long}")"
  if [ "$a" = failed ] || [ "$b" = failed ]; then echo "-"; else echo $(( (b - a) / (long - short) )); fi
}
# Which peers run which machine (mGBA and Gambatte the Game Boy, Genesis
# Plus GX the Sega machines; others all).
runs() {
  case "$1:$2" in
    gambatte:*.gg | gambatte:*.sms | mgba:*.gg | mgba:*.sms | genesis_plus_gx:*.gb | genesis_plus_gx:*.gbc) return 1 ;;
  esac
}

for game in instruction_loops.gb scroll_loop.sms demo.gb busy.gbc demo.gg scene.gg; do
  line="$(printf '%-22s tavrix %9s' "$game:" "$(per_frame "$build/tavrix" --headless --frames FRAMES "$work/$game")")"
  for peer in "${peers[@]}"; do
    name="${peer%%:*}"
    runs "$name" "$game" || continue
    line+="$(printf '   %s %9s' "$name" "$(per_frame "$runner" "${peer#*:}" "$work/$game" FRAMES)")"
  done
  echo "$line   (host instructions per frame)"
done
