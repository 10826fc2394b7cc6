#!/usr/bin/env bash
# The core in Debian's RetroArch: each game runs N frames under a virtual X
# server and a D-Bus session of its own, with a configuration file in a
# temporary folder; RetroArch's screenshot of the last frame must show the
# picture that `tavrix --headless` shows after the same frames, and the save
# RAM it writes must be the battery file that Tavrix writes.
#   retroarch.sh TAVRIX CORE
set -euo pipefail

tavrix="$(realpath "$1")"
core="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
unset XDG_RUNTIME_DIR
export SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$work/games" "$work/saves" "$work/states"

"$tavrix" --headless --demo --frames 1 >/dev/null
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gb" "$work/games/demo.gb"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/games/demo.gg"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/games/demo_ms.sms"
cp "$root/fuzz/corpus/gb_cart/busy_colour.gbc" "$work/games/busy.gbc"
cp "$root/fuzz/corpus/gb_cart/mbc1_battery.gb" "$work/games/battery.gb"
python3 - "$work/games/demo.gg" "$work/games/archive.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(sys.argv[1], "inside.gg")
PY

cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
audio_enable = "false"
video_driver = "gl"
video_vsync = "false"
video_gpu_screenshot = "false"
video_shader_enable = "false"
video_font_enable = "false"
menu_driver = "rgui"
input_joypad_driver = "null"
pause_nonactive = "false"
config_save_on_exit = "false"
savefile_directory = "$work/saves"
savestate_directory = "$work/states"
screenshot_directory = "$work"
system_directory = "$work"
libretro_info_path = "$work"
CFG

frames=100
failed=0
# The battery game twice: the second run starts from the save RAM (and the
# battery file) that the first left.
for game in demo.gb demo.gg demo_ms.sms busy.gbc battery.gb archive.zip battery.gb; do
  name="${game%.*}"
  shot="$work/$name.retroarch.png"
  rm -f "$shot"
  status=0
  timeout 120 dbus-run-session -- xvfb-run -a -s "-screen 0 640x480x24" \
    retroarch --config "$work/retroarch.cfg" -L "$core" "$work/games/$game" \
    --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$shot" >"$work/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$shot" ]; then
    echo "$game: RetroArch ended with status $status and no screenshot"
    tail -n 20 "$work/$name.log"
    failed=1
    continue
  fi
  rm -f "$XDG_DATA_HOME"/tavrix/SAVED_GAMES/*.sv0  # the slot is not loaded; the battery file is
  "$tavrix" --headless --frames "$frames" --screenshot "$work/$name.tavrix.png" "$work/games/$game" >/dev/null
  if ! result="$(python3 "$here/same_picture.py" "$shot" "$work/$name.tavrix.png")"; then
    echo "$game: the pictures after $frames frames differ: $result"
    failed=1
    continue
  fi
  echo "$game: the same picture after $frames frames"
  battery=("$XDG_DATA_HOME"/tavrix/SAVED_GAMES/*.sav)
  if [ "$name" = battery ]; then
    if ! cmp -s "${battery[0]}" "$work/saves/$name.srm"; then
      echo "$game: RetroArch's save RAM is not the battery file Tavrix writes"
      failed=1
    else
      echo "$game: the save RAM is the battery file"
    fi
  fi
done
exit "$failed"
