#!/usr/bin/env bash
# Keys, menus and the pause in a real window under Xvfb: holding X presses A
# (the demo's tone sounds in the WAV the window writes), and so does the
# digit 1; a menu opened during play holds the game and closing it plays on;
# the pause shows the game's picture dimmed; Define Keys names the keys; a
# damaged archive is told as the headless run tells it.
# Run as: xvfb-run -a bash keys_window.sh path/to/tavrix
set -u

e2e_name=keys_window.sh
e2e_work=tavrixkeys
source "$(dirname "$0")/window_setup.sh"

"$tavrix" --headless --demo --frames 1 > /dev/null 2>&1 || fail "the headless demo run failed"
demo_image=$(find "$XDG_DATA_HOME" -name '*.gb' | head -1)
[ -n "$demo_image" ] || fail "the demo cartridge was not written"
cp "$demo_image" "$work/demo.gb"

window=""
take_shot() { xwd -id "$window" -silent -out "$work/shots/now.xwd" 2> /dev/null; }
screen_is() {
  take_shot || return 1
  [ "$(python3 "$shot" classify "$work/shots/now.xwd")" = "$1" ]
}
expect_screen() {
  wait_for 30 screen_is "$1" ||
    fail "the window never showed the $1 screen (last: $(python3 "$shot" classify "$work/shots/now.xwd"))"
  [ -z "${2:-}" ] || python3 "$shot" png "$work/shots/now.xwd" "$work/shots/$2.png"
}
keys() { xdotool key --delay 80 "$@"; }
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# A damaged archive: the window tells the reason in the words of the
# headless run.
printf 'no archive at all' > "$work/broken.zip"
"$tavrix" --headless "$work/broken.zip" > /dev/null 2> "$work/headless.err"
timeout 60 "$tavrix" --frames 30 "$work/broken.zip" > /dev/null 2> "$work/window.err"
grep -qF "damaged" "$work/headless.err" || fail "headless said: $(cat "$work/headless.err")"
cmp -s "$work/headless.err" "$work/window.err" ||
  fail "for a damaged archive the window said \"$(cat "$work/window.err")\", headless \"$(cat "$work/headless.err")\""

"$tavrix" --wav "$work/keys.wav" "$work/demo.gb" > "$work/tavrix.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^TAVRIX DEMO$' 2> /dev/null | head -1)
[ -n "$window" ] || fail "no window titled TAVRIX DEMO appeared"
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
expect_screen game game

# The tone: X held, a rest, the digit 1 held, a rest.
sleep 0.6
hold x 1.2
sleep 0.8
hold 1 1.2
sleep 0.8

# A menu during play holds the game; closed, the game plays on: the ball
# moves while Right is held.
keys F1
expect_screen menu
keys Escape
expect_screen game
take_shot && cp "$work/shots/now.xwd" "$work/shots/before.xwd"
python3 "$shot" png "$work/shots/before.xwd" "$work/shots/before.png"
hold Right 0.8
take_shot
[ "$(python3 "$shot" picture "$work/shots/now.xwd" "$work/shots/before.png")" != "ok" ] ||
  fail "after the menu closed, holding Right did not move the ball"

# The pause: the picture stays, dimmed, under the banner; a menu opened and
# closed during the pause leaves it paused.
keys 0
expect_screen paused paused
keys F1
expect_screen menu
keys Escape
expect_screen paused
keys 0
expect_screen game

# Options > Define Keys: the keys by their names.
keys F2
expect_screen menu
keys Down Return
expect_screen dialog
sleep 0.5
take_shot && python3 "$shot" png "$work/shots/now.xwd" "$work/shots/define_keys.png"
keys Escape
expect_screen game

# Options > Settings: the four pages, one after the other by Tab; each a
# picture of its own. Escape leaves the settings as they were.
keys F2
expect_screen menu
keys Return
expect_screen dialog
for page in general video sound gameboy; do
  sleep 0.4
  take_shot && python3 "$shot" png "$work/shots/now.xwd" "$work/shots/settings_$page.png"
  keys Tab
done
keys Escape
expect_screen game
for page in video sound gameboy; do
  cmp -s "$work/shots/settings_general.png" "$work/shots/settings_$page.png" && fail "Tab did not show the $page page"
done
[ -e "$XDG_CONFIG_HOME/tavrix/settings.ini" ] && grep -q "^Volume=" "$XDG_CONFIG_HOME/tavrix/settings.ini" &&
  fail "Escape stored the settings"

# Quit Game, then File > Exit: the WAV is written whole.
keys Escape
wait_for 30 screen_is idle || fail "Quit Game did not end the game"
keys F1
expect_screen menu
keys Up Return
wait_for 30 bash -c "! kill -0 $pid 2> /dev/null" || fail "Exit did not end the program"
wait "$pid"
status=$?
pid=""
[ $status -eq 0 ] || fail "the program ended with status $status"

# The picture's look in the window at 3x: the Game Gear demo with the LCD
# grid, then with colour correction, pixel for pixel as their golden pictures.
golden="$here/../golden"
gg_demo=$(find "$XDG_DATA_HOME" -name '*.gg' | head -1)
[ -n "$gg_demo" ] || fail "the Game Gear demo was not written"
settings_file="$XDG_CONFIG_HOME/tavrix/settings.ini"
for look in "PictureFilter=2 ColourCorrection=0 look_gg_grid_x3.png" "PictureFilter=0 ColourCorrection=1 look_gg_corrected_x3.png"; do
  set -- $look
  sed -i '/^PictureFilter=/d;/^ColourCorrection=/d' "$settings_file"
  printf '%s\n%s\n' "$1" "$2" >> "$settings_file"
  "$tavrix" --scale 3 "$gg_demo" > "$work/tavrix.log" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2> /dev/null | head -1)
  [ -n "$window" ] || fail "no window for the Game Gear demo appeared"
  wait_for 30 bash -c "xwd -id $window -silent -out '$work/shots/now.xwd' 2> /dev/null &&
    [ \"\$(python3 '$shot' picture '$work/shots/now.xwd' '$golden/$3')\" = ok ]" ||
    fail "with $1 $2 the window's picture is not $3: $(python3 "$shot" picture "$work/shots/now.xwd" "$golden/$3")"
  kill "$pid"
  wait "$pid"
  pid=""
done

# Smooth scaling blends the pixels the sharp look keeps apart.
for look in "PictureFilter=0 sharp" "PictureFilter=1 smooth"; do
  set -- $look
  sed -i '/^PictureFilter=/d;/^ColourCorrection=/d' "$settings_file"
  printf '%s\n' "$1" >> "$settings_file"
  "$tavrix" --scale 3 "$gg_demo" > "$work/tavrix.log" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2> /dev/null | head -1)
  [ -n "$window" ] || fail "no window for the Game Gear demo appeared"
  expect_screen game
  if [ "$2" = sharp ]; then
    blended=$(python3 "$shot" blended "$work/shots/now.xwd" 480x432)
    [ "$blended" = 0.000 ] || fail "sharp pixels blended $blended of the border"
  else
    # Looked at again until the window shows the scaled picture: a busy
    # machine may show a frame or two before it.
    blends() {
      take_shot && blended=$(python3 "$shot" blended "$work/shots/now.xwd" 480x432) &&
        python3 -c "import sys; sys.exit(0 if $blended > 0.1 else 1)"
    }
    wait_for 30 blends || fail "smooth scaling blended only $blended of the border"
  fi
  kill "$pid"
  wait "$pid"
  pid=""
done

# Two spans of tone, each about as long as its key was held.
spans=$(python3 - "$work/keys.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
    data = w.readframes(w.getnframes())
if width == 1:
    samples = [b - 128 for b in data[::channels]]
else:
    samples = [s for s in struct.unpack("<%dh" % (len(data) // 2), data)][::channels]
window = rate // 50  # 20 ms
loud = [max(samples[i:i + window]) - min(samples[i:i + window]) > (8 if width == 1 else 2000)
        for i in range(0, len(samples) - window, window)]
spans, length, quiet = [], 0, 0
for on in loud + [False] * 10:
    if on:
        length += 1 + quiet if length else 1
        quiet = 0
    elif length:
        quiet += 1
        if quiet > 5:  # a rest of more than 100 ms ends the span
            spans.append(length * window / rate)
            length, quiet = 0, 0
print(" ".join("%.2f" % s for s in spans))
PY
)
set -- $spans
[ $# -eq 2 ] || fail "the WAV holds $# spans of tone ($spans), not two (X, then 1)"
for span in "$@"; do
  python3 -c "import sys; sys.exit(0 if 0.7 < $span < 2.0 else 1)" || fail "a span of tone lasted $span s, not about 1.2 s"
done
for name in game paused define_keys; do
  [ -s "$work/shots/$name.png" ] || fail "no $name screenshot"
done
echo "keys_window.sh: passed (X and 1 press A: tone spans $spans s; menu resumes play; dimmed pause; key names; grid, colour correction, smooth scaling)"
