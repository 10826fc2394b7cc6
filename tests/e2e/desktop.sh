#!/usr/bin/env bash
# The desktop program in a real window under a window manager: the window
# opens at 4x the Game Boy picture and then where it was left; the picture is
# the largest whole multiple that fits, centred, when the window is resized
# and in full screen (F11); F1 opens the menu and pauses; F5 / F6 / F8 write
# and load slot files and bring the picture back; F12 writes a PNG equal to
# the picture; Tab runs faster than 59 frames per second; a dropped file and
# a second start's ROM open in the first window; plain .sms images open on
# the Master System from the browser and the command line, without changing
# the window's size; "Scale to fit" keeps the aspect ratio; File > Recent
# keeps the games opened.
# Run as: xvfb-run -a bash desktop.sh path/to/tavrix (with TAVRIX_XDND_DROP
# naming the drop sender built beside the tests).
set -u

e2e_name=desktop.sh
e2e_work=tavrixdesk
e2e_tools="openbox xdg-user-dir"
source "$(dirname "$0")/window_setup.sh"
drop=${TAVRIX_XDND_DROP:-}
[ -x "$drop" ] || fail "the drop sender is not built (TAVRIX_XDND_DROP)"

# The window manager that makes full screen possible.
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5

# The fixtures: both demo cartridges (as the headless program writes them),
# the Game Gear one also as Master System images.
"$tavrix" --headless --demo --frames 1 > /dev/null 2>&1 || fail "the headless demo run failed"
demo=$XDG_DATA_HOME/tavrix/demo
[ -f "$demo/tavrix-demo.gb" ] && [ -f "$demo/tavrix-demo.gg" ] || fail "the demo cartridges were not written"
mkdir -p "$work/roms"
cp "$demo/tavrix-demo.gb" "$work/roms/demo.gb"
cp "$demo/tavrix-demo.gg" "$work/roms/other.gg"
cp "$demo/tavrix-demo.gg" "$work/roms/alex.sms"
cp "$demo/tavrix-demo.gg" "$work/roms/mark.sms"
rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
pictures="$HOME/Pictures/Tavrix"
saves="$XDG_DATA_HOME/tavrix/SAVED_GAMES"
settings_file="$XDG_CONFIG_HOME/tavrix/settings.ini"

window=""
take_shot() { xwd -id "$window" -silent -out "$work/shots/now.xwd" 2> /dev/null; }
keep_shot() { cp "$work/shots/now.xwd" "$work/shots/$1.xwd" && python3 "$shot" png "$work/shots/$1.xwd" "$work/shots/$1.png"; }
screen_is() {
  take_shot || return 1
  [ "$(python3 "$shot" classify "$work/shots/now.xwd" "${2:-160x144}")" = "$1" ]
}
expect_screen() {
  wait_for 30 screen_is "$1" "${2:-160x144}" || {
    python3 "$shot" png "$work/shots/now.xwd" "$work/shots/failed.png" 2> /dev/null
    fail "the window never showed the $1 screen (last: $(python3 "$shot" classify "$work/shots/now.xwd" "${2:-160x144}"))"
  }
}
# The window shows this PNG's picture where the scaling rule puts it (by
# whole multiples, or scaled to fit with a third argument "fit").
picture_is() {
  take_shot || return 1
  [ "$(python3 "$shot" picture "$work/shots/now.xwd" "$1" ${2:-})" = "ok" ]
}
expect_picture() {
  wait_for 30 picture_is "$1" ${3:-} || fail "$2: $(python3 "$shot" picture "$work/shots/now.xwd" "$1" ${3:-})"
}
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}'; }
geometry_is() { [ "$(geometry)" = "$1" ]; }
position() { xdotool getwindowgeometry "$window" | awk '/Position/ {print $2}'; }
keys() { xdotool key --delay 80 "$@"; }
title_is() { [ "$(xdotool getwindowname "$window" 2> /dev/null)" = "$1" ]; }
find_window() {
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | head -1)
  [ -n "$window" ] || fail "no window titled $1 appeared"
  xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
}
# The newest screenshot F12 wrote, once there are `count` of them.
screenshot_count() { find "$pictures" -name '*.png' 2> /dev/null | wc -l; }
newest_screenshot() { ls -t "$pictures"/*.png 2> /dev/null | head -1; }
# Bytes 16-23 of a PNG: width x height.
png_size() {
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}
take_screenshot() {
  local before
  before=$(screenshot_count)
  keys F12
  wait_for 30 bash -c "[ \$(find '$pictures' -name '*.png' 2> /dev/null | wc -l) -gt $before ]" ||
    fail "F12 wrote no PNG in $pictures"
}

# 1. The first start: a window of 4x the Game Boy picture below the menu bar.
# Tab held: the game runs unthrottled, well past the 59.7 frames a second of
# the console, so 600 frames end in a few seconds.
"$tavrix" --demo --frames 600 --stats > "$work/tab.out" 2> "$work/tab.log" &
pid=$!
find_window '^TAVRIX DEMO$'
first_place=$(position)
read -r width height bar < <(take_shot && python3 "$shot" size "$work/shots/now.xwd")
[ "$width" = 640 ] && [ $((height - bar)) = 576 ] || fail "the first window is ${width}x${height} with a ${bar}-pixel menu bar"
xdotool keydown Tab
wait "$pid"
status=$?
pid=""
xdotool keyup Tab
[ $status -eq 0 ] || fail "the --frames run ended with status $status"
fps=$(sed -n 's/.*fps=\([0-9.]*\).*/\1/p' "$work/tab.out")
python3 -c "import sys; sys.exit(0 if float('$fps') > 90 else 1)" || fail "Tab ran the game at $fps frames a second"
grep -q "^WindowWidth=640$" "$settings_file" || fail "the window's size was not stored"

# 2. The next start opens where the window was left, and a ROM on the
# command line starts at once.
"$tavrix" "$work/roms/demo.gb" > "$work/first.log" 2>&1 &
pid=$!
find_window '^TAVRIX DEMO$'
[ "$(geometry)" = "640x$height" ] || fail "the window opened at $(geometry), not where it was left (640x$height)"
[ "$(position)" = "$first_place" ] || fail "the window opened at $(position), not at $first_place where it was"
expect_screen game
keep_shot window-4x

# 3. F12: a PNG of the picture at its own size in the pictures folder, named
# after the game; the notice names it, then the picture is the PNG's.
take_screenshot
png=$(newest_screenshot)
[ "$(png_size "$png")" = "160x144" ] || fail "the screenshot is $(png_size "$png")"
case "$(basename "$png")" in
  "TAVRIX DEMO-"*-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].png) ;;
  *) fail "the screenshot is named $(basename "$png")" ;;
esac
take_shot && keep_shot notice
cp "$png" "$work/shots/picture.png"
expect_picture "$work/shots/picture.png" "the 4x window does not show the picture F12 wrote"

# 4. Resized, the picture is the largest whole multiple that fits, centred;
# at the smallest size, 1x.
xdotool windowsize "$window" 500 400
wait_for 10 geometry_is 500x400 || fail "the window did not take 500x400 ($(geometry))"
expect_picture "$png" "at 500x400 (2x)"
[ "$(python3 "$shot" rect "$work/shots/now.xwd" 160x144)" = "90 $((bar + (400 - bar - 288) / 2)) 320 288" ] ||
  fail "at 500x400 the picture is at $(python3 "$shot" rect "$work/shots/now.xwd" 160x144)"
xdotool windowsize "$window" 100 100
wait_for 10 bash -c "xdotool getwindowgeometry $window | grep -q 'Geometry: 256x$((220 + bar))'" ||
  fail "the smallest window is $(geometry), not 256x$((220 + bar))"
expect_picture "$png" "at the smallest size (1x)"
keep_shot window-1x
xdotool windowsize "$window" 640 "$height"
wait_for 10 geometry_is "640x$height" || fail "the window did not go back to 640x$height"

# 5. F11: the desktop's full screen, the picture by whole multiples (5x on
# 1024 x 768); F11 again: the window as it was.
keys F11
wait_for 10 geometry_is 1024x768 || fail "F11 did not make the window full screen ($(geometry))"
expect_picture "$png" "in full screen"
keep_shot fullscreen
keys F11
wait_for 10 geometry_is "640x$height" || fail "F11 did not bring the window back ($(geometry))"
expect_picture "$png" "back in the window"

# 6. F1 during play opens File and holds the game behind it; closing the
# menu plays on. A pause of the player's own (0) stays through a menu.
keys F1
expect_screen menu
keys Escape
expect_picture "$png" "play did not go on after the menu closed"
keys 0
expect_screen paused
keys F1
expect_screen menu
keys Escape
expect_screen paused
keep_shot paused-keys
keys 0
expect_picture "$png" "resumed"
# A click on "File" does the same as F1.
xdotool mousemove --window "$window" 20 $((bar / 2)) click 1
expect_screen menu
keys Escape
expect_picture "$png" "play did not go on after the clicked menu closed"

# 7. Slots: F5 writes slot 1 ("<stem>.sv1" beside the automatic .sv0); the
# ball moved, F8 brings the saved picture back. F6 chooses slot 9 (round
# from 1), F5 writes it.
keys F5
wait_for 10 bash -c "ls '$saves'/*.sv1 > /dev/null 2>&1" || fail "F5 wrote no slot 1 file"
xdotool keydown Right
sleep 1
xdotool keyup Right
take_shot
[ "$(python3 "$shot" picture "$work/shots/now.xwd" "$png")" != "ok" ] || fail "holding Right did not move the ball"
keys F8
expect_picture "$png" "F8 did not bring the saved picture back"
keys F6 F5
wait_for 10 bash -c "ls '$saves'/*.sv9 > /dev/null 2>&1" || fail "F6 then F5 wrote no slot 9 file"

# 8. A file dropped on the window ends the game and starts the dropped one;
# its title is the image's file name (the title table does not know it).
"$drop" "$window" "$work/roms/other.gg" || fail "the drop was not taken"
wait_for 30 title_is other || fail "the dropped game did not start (title: $(xdotool getwindowname "$window"))"
expect_screen game

# 9. A second start with a ROM hands it over and ends at once; the first
# window opens it: a Master System picture of 256 x 192.
timeout 30 "$tavrix" "$work/roms/alex.sms" > "$work/second.log" 2>&1
[ $? -eq 0 ] || fail "the second start did not end with status 0"
kill -0 "$pid" 2> /dev/null || fail "the second start ended the first"
wait_for 30 title_is alex || fail "the handed ROM did not start (title: $(xdotool getwindowname "$window"))"
take_screenshot
[ "$(png_size "$(newest_screenshot)")" = "256x192" ] || fail "alex.sms did not run on the Master System"
expect_picture "$(newest_screenshot)" "the Master System picture"
geometry_is "640x$height" || fail "the Master System game changed the window's size to $(geometry)"

# 10. File > Open (in the folder of the last game) lists plain .sms images
# and starts them on the Master System.
keys F1
expect_screen menu
keys Return
wait_for 30 screen_is dialog || fail "File > Open did not open the browser"
xdotool type --delay 40 mark
keys Return
wait_for 30 title_is mark || fail "mark.sms did not start from the browser (title: $(xdotool getwindowname "$window"))"
take_screenshot
[ "$(png_size "$(newest_screenshot)")" = "256x192" ] || fail "mark.sms did not run on the Master System"

# Options > Settings > "Scale to fit" (the last box: Up three times from the
# first, round past Cancel and Done): the Master System picture takes the
# window's width, 640 x 480, rather than 2x.
keys F2
expect_screen menu
keys Return
wait_for 30 screen_is dialog || fail "Options > Settings did not open"
keys Up Up Up space F1
wait_for 10 grep -qx "ScaleToFit=1" "$settings_file" || fail "Done did not store ScaleToFit=1"
expect_picture "$(newest_screenshot)" "scaled to fit" fit
[ "$(python3 "$shot" rect "$work/shots/now.xwd" 256x192 fit)" = "0 $((bar + (height - bar - 480) / 2)) 640 480" ] ||
  fail "scaled to fit, the picture is at $(python3 "$shot" rect "$work/shots/now.xwd" 256x192 fit)"

# File > Recent lists the games opened, newest first.
for entry in "Recent0=$work/roms/mark.sms" "Recent1=$work/roms/alex.sms" "Recent2=$work/roms/other.gg"; do
  wait_for 10 grep -qxF "$entry" "$settings_file" || fail "the settings file lacks $entry"
done

kill "$pid"
wait "$pid"
pid=""
echo "desktop.sh: passed (4x window kept, resize, 1x, full screen, F1, slots, F12, Tab at $fps fps, drop, hand-over, .sms)"
