#!/usr/bin/env bash
# Records what the program writes for a set of cartridges, so that a change
# meant to keep behaviour can be checked file for file:
#   scripts/identity_record.sh build/tavrix OUT_BEFORE   (before the change)
#   scripts/identity_record.sh build/tavrix OUT_AFTER    (after it)
#   diff -r OUT_BEFORE OUT_AFTER
# Per cartridge: the picture of every frame 1-40 and of a few later ones, a
# run with buttons held (PNG, WAV, serial or debug console text, slot and
# battery files), and a second run that loads that slot and battery file.
set -euo pipefail

tavrix="$(realpath "$1")"
out="$(realpath -m "$2")"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out" "$work/carts"

export SDL_AUDIODRIVER=dummy
# Each run gets a data folder of its own: battery files must not carry over.
fresh_home() {
  rm -rf "$work/home"
  mkdir -p "$work/home"
  export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
}

fresh_home
"$tavrix" --headless --demo --frames 1 >/dev/null
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gb" "$work/carts/demo.gb"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/carts/demo.gg"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/carts/demo_as_ms.sms"
for image in "$root"/fuzz/corpus/gb_cart/*; do cp "$image" "$work/carts/"; done
for image in "$root"/fuzz/corpus/sega_rom/*; do
  name="$(basename "$image")"
  cp "$image" "$work/carts/$name.gg"
  cp "$image" "$work/carts/$name.sms"
done

for cart in "$work"/carts/*; do
  name="$(basename "$cart")"
  dest="$out/$name"
  mkdir -p "$dest"
  case "$name" in
    *.gb | *.gbc) capture=(--serial "$work/text") ;;
    *) capture=(--debug-console "$work/text") ;;
  esac
  for frames in $(seq 1 40) 60 100 150; do
    fresh_home
    status=0
    "$tavrix" --headless --frames "$frames" --no-sound --screenshot "$work/shot.png" "$cart" >/dev/null 2>&1 || status=$?
    if [ -f "$work/shot.png" ]; then
      echo "$frames $status $(sha256sum <"$work/shot.png" | cut -d' ' -f1)" >>"$dest/frames.txt"
      rm -f "$work/shot.png"
    else
      echo "$frames $status none" >>"$dest/frames.txt"
    fi
  done
  for stereo in mono stereo; do
    flags=()
    [ "$stereo" = stereo ] && flags=(--stereo)
    fresh_home
    rm -f "$work/text"
    status=0
    "$tavrix" --headless --frames 150 "${flags[@]}" --press 20-40:right,a --press 50-80:start,b --press 90-95:up,select \
      --wav "$dest/$stereo.wav" --screenshot "$dest/$stereo.png" "${capture[@]}" "$cart" >/dev/null 2>&1 || status=$?
    echo "$status" >"$dest/$stereo.status"
    [ -f "$work/text" ] && cp "$work/text" "$dest/$stereo.text"
    mkdir -p "$dest/$stereo.saves"
    cp -r "$XDG_DATA_HOME/tavrix/SAVED_GAMES/." "$dest/$stereo.saves/" 2>/dev/null || true
    # Again from the slot and battery file just written.
    status=0
    "$tavrix" --headless --frames 60 --autoload "${flags[@]}" --press 5-25:down,b \
      --wav "$dest/$stereo.again.wav" --screenshot "$dest/$stereo.again.png" "$cart" >/dev/null 2>&1 || status=$?
    echo "$status" >"$dest/$stereo.again.status"
    mkdir -p "$dest/$stereo.again.saves"
    cp -r "$XDG_DATA_HOME/tavrix/SAVED_GAMES/." "$dest/$stereo.again.saves/" 2>/dev/null || true
  done
done
echo "identity record in $out"
