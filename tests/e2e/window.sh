#!/usr/bin/env bash
# The whole program in a real window: started under Xvfb and driven by key
# presses through Options > Settings, File > Open, a game, the pause screen,
# Quit Game and Exit. Checks the settings file, the save-state file and the
# window's screenshots. Run as: xvfb-run -a bash window.sh path/to/tavrix
set -u

e2e_name=window.sh
# Letters and digits only: the file browser is walked by typing names.
e2e_work=tavrixe2e
source "$(dirname "$0")/window_setup.sh"
work_name=$(basename "$work")

# The fixture folder: the demo cartridge (as the headless program writes
# it), a file the filter must leave out and a sub-folder.
"$tavrix" --headless --demo --frames 1 > /dev/null 2>&1 || fail "the headless demo run failed"
demo_image=$(find "$XDG_DATA_HOME" -name '*.gb' | head -1)
[ -n "$demo_image" ] || fail "the demo cartridge was not written"
mkdir -p "$work/roms/extra"
cp "$demo_image" "$work/roms/demo.gb"
cp "$demo_image" "$work/roms/notlisted.txt"
rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"

window=""
take_shot() { xwd -id "$window" -silent -out "$work/shots/now.xwd" 2> /dev/null; }
screen_is() {
  take_shot || return 1
  [ "$(python3 "$shot" classify "$work/shots/now.xwd")" = "$1" ]
}
# Waits for a screen, keeping its screenshot as NAME.png.
expect_screen() {
  local state=$1 name=${2:-}
  wait_for 30 screen_is "$state" || {
    python3 "$shot" png "$work/shots/now.xwd" "$work/shots/failed.png" 2> /dev/null
    fail "the window never showed the $state screen (last: $(python3 "$shot" classify "$work/shots/now.xwd"))"
  }
  if [ -n "$name" ]; then
    cp "$work/shots/now.xwd" "$work/shots/$name.xwd"
    python3 "$shot" png "$work/shots/$name.xwd" "$work/shots/$name.png"
  fi
}
keys() { xdotool key --delay 80 "$@"; }
type_name() { xdotool type --delay 40 "$1"; }
settings_file="$XDG_CONFIG_HOME/tavrix/settings.ini"
settings_has() { grep -qx "$1" "$settings_file" 2> /dev/null; }

"$tavrix" > "$work/tavrix.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Tavrix$' 2> /dev/null | head -1)
[ -n "$window" ] || fail "no window titled Tavrix appeared"
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
expect_screen idle idle

# A second start raises the first and ends at once with status 0.
timeout 30 "$tavrix" > /dev/null 2>&1
[ $? -eq 0 ] || fail "a second start did not end with status 0"
kill -0 "$pid" 2> /dev/null || fail "the second start ended the first"
xdotool windowfocus --sync "$window" 2> /dev/null

# The menus work with the mouse: a click on "File" opens its pop-up, a click
# on the display closes it.
xdotool mousemove --window "$window" 20 10 click 1
expect_screen menu
xdotool mousemove --window "$window" 264 500 click 1
expect_screen idle

# Options > Settings: tick "Skip every other frame" (the fourth box, off by
# default), then move down past "Scale to fit" to Done and press it.
keys F2
expect_screen menu
keys Return
expect_screen dialog
keys Down Down Down space Down Down Down Return
wait_for 30 settings_has "FrameSkip=1" || fail "Done did not store FrameSkip=1"
settings_has "UseSound=1" || fail "the other settings were not stored with their values"
expect_screen idle

# File > Open: the browser starts at "/" (My Device); walk into the fixture
# folder by typing the names, then pick the image.
keys F1
expect_screen menu
keys Return
expect_screen dialog
for folder in tmp "$work_name" roms; do
  type_name "$folder"
  keys Return
  sleep 0.3
done
type_name demo
keys Return
expect_screen game game

# Play: hold Right for a while, then pause with the Pause key (digit 0).
xdotool keydown Right
sleep 1
xdotool keyup Right
keys 0
expect_screen paused paused

# Quit Game from the pause (the Exit key, Escape): back to the idle screen
# with the state saved to slot 0.
keys Escape
expect_screen idle idle_after
save_file=$(find "$XDG_DATA_HOME/tavrix/SAVED_GAMES" -name '*.sv0' 2> /dev/null | head -1)
[ -n "$save_file" ] || fail "no save-state file after Quit Game"
[ -s "$save_file" ] || fail "the save-state file is empty"

# File > Exit (the last entry: Up from the first wraps to it).
keys F1
expect_screen menu
keys Up Return
wait_for 30 bash -c "! kill -0 $pid 2> /dev/null" || fail "Exit did not end the program"
wait "$pid"
status=$?
pid=""
[ $status -eq 0 ] || fail "the program ended with status $status"

settings_has "FrameSkip=1" || fail "FrameSkip=1 did not survive the exit"
settings_has "CurrentDir=$work/roms/demo.gb" || fail "CurrentDir is not the image last chosen: $(grep CurrentDir "$settings_file")"
for name in idle game paused; do
  [ -s "$work/shots/$name.png" ] || fail "no $name screenshot"
done
echo "window.sh: passed (settings, save state $(basename "$save_file"), screenshots idle, game, paused)"
