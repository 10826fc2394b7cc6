#!/usr/bin/env bash
# The debugger window in a real window: started under Xvfb with the demo
# cartridge, F10 opens it, B sets a breakpoint on the line under the cursor,
# C lets the game go on until the breakpoint stops it and the window opens
# again; T shows the tiles, V the map and the sprites, L lets them follow the game; the console line runs a command; Escape
# closes the window with the game held at the stop until C. Then the Game
# Gear demo: F10, and the VDP's viewers one after the other. With TAVRIX_SHOTS=FOLDER the screenshots are kept there. Run as: xvfb-run -a bash debugger.sh path/to/tavrix
set -u

e2e_name=debugger.sh
e2e_work=tavrixdbg
source "$(dirname "$0")/window_setup.sh"

wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}

"$tavrix" --headless --demo --frames 1 > /dev/null 2>&1 || fail "the headless demo run failed"
demo_image=$(find "$XDG_DATA_HOME" -name '*.gb' | head -1)
[ -n "$demo_image" ] || fail "the demo cartridge was not written"
cp "$demo_image" "$work/demo.gb"

"$tavrix" "$work/demo.gb" > "$work/tavrix.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --name 'Tavrix' 2> /dev/null | head -1)
[ -n "$window" ] || fail "no window appeared"
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
sleep 2

shoot() {
  xwd -id "$window" -silent -out "$work/shots/$1.xwd" 2> /dev/null || fail "no screenshot"
  python3 "$shot" png "$work/shots/$1.xwd" "$work/shots/$1.png" || fail "the screenshot could not be converted"
}

# The dialogs' caption blue in the window: the debugger is open.
debugger_open() {
  xwd -id "$window" -silent -out "$work/shots/now.xwd" 2> /dev/null || return 1
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import window_shot
width, height, pixel = window_shot.read_xwd(sys.argv[2])
blue = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
           if abs(pixel(x, y)[0] - 140) < 24 and abs(pixel(x, y)[1] - 191) < 24 and pixel(x, y)[2] > 230)
sys.exit(0 if blue > 10 else 1)' "$here" "$work/shots/now.xwd"
}
# At least N lines of the log match a pattern.
at_least() { [ "$(grep -c "$2" "$work/tavrix.log")" -ge "$1" ]; }
# F10 until the debugger is open (a slow machine starts the game later).
shoot game_open
debugger_open && fail "the caption blue shows before F10"
opened() {
  xdotool key F10
  sleep 1
  debugger_open
}
wait_for 30 opened || fail "F10 did not open the debugger"
xdotool key b
sleep 0.5
shoot debugger
xdotool key c
wait_for 20 grep -q "^break 1 at " "$work/tavrix.log" || fail "the breakpoint never stopped the game"
sleep 1
debugger_open || fail "the debugger did not open at the stop"
shoot stopped
grep -A1 "^break 1 at " "$work/tavrix.log" | grep -q "PC:" || fail "the stop printed no registers"
# The window at the stop differs from the game's picture: the debugger is on it.
cmp -s "$work/shots/debugger.xwd" "$work/shots/stopped.xwd" && fail "the window did not change at the stop"
xdotool key t
sleep 0.5
shoot tiles
cmp -s "$work/shots/tiles.xwd" "$work/shots/stopped.xwd" && fail "T did not show the tiles"
xdotool key v
sleep 0.5
shoot maps
cmp -s "$work/shots/maps.xwd" "$work/shots/tiles.xwd" && fail "V did not show the next viewer"
xdotool key v
sleep 0.5
shoot sprites
xdotool key t
sleep 0.5
# The console line takes the scripts' commands; their output goes on to
# standard output as well.
xdotool key Return
sleep 0.3
xdotool type --delay 60 'set A=42'
xdotool key Return Return
xdotool type --delay 60 'print A+1'
xdotool key Return
wait_for 10 grep -qx "43" "$work/tavrix.log" || fail "the console line did not run its commands"
shoot console
# The memory page: go to DF00, type a byte there, and read it back from the
# console line.
xdotool key m g
xdotool type --delay 60 'df00'
xdotool key Return 5 a
sleep 0.5
shoot memory
xdotool key m Return
xdotool type --delay 60 'x df00 1'
xdotool key Return
wait_for 10 grep -q "DF00: 5A$" "$work/tavrix.log" || fail "the byte typed on the memory page was not written"
# Escape closes the window at the stop, and the game stays stopped there
# until C lets it go on (the breakpoint then stops it again).
xdotool key Escape
sleep 0.5
xdotool key Escape
sleep 2
debugger_open && fail "Escape did not close the debugger"
shoot held
[ "$(grep -c '^break 1 at ' "$work/tavrix.log")" = 1 ] || fail "the game went on when the window closed at a stop"
xdotool key c
wait_for 20 at_least 2 '^break 1 at ' || fail "C did not let the held game go on"
sleep 1
debugger_open || fail "the debugger did not open at the second stop"
# A live viewer: the game runs a frame at a time under it (the breakpoint,
# in a loop that runs many times a frame, deleted first).
xdotool key Return
xdotool type --delay 60 'delete 1'
xdotool key Return
sleep 0.3
xdotool key t l
wait_for 20 at_least 3 '^frame [0-9]* ends at ' || fail "the live viewer did not follow the game"
xdotool key l t
sleep 0.5
xdotool key c
sleep 0.5
kill -0 "$pid" 2> /dev/null || fail "tavrix ended"

# A Game Gear session: F10 pauses into the debugger, T shows the VDP's
# tiles (P: in the sprites' palette), V goes on to the name table with the
# picture's window drawn in red, the sprites, colour RAM and the registers.
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
gg_image=$(find "$XDG_DATA_HOME" -name '*.gg' | head -1)
[ -n "$gg_image" ] || fail "the Game Gear demo cartridge was not written"
cp "$gg_image" "$work/demo.gg"
"$tavrix" "$work/demo.gg" > "$work/tavrix-gg.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --name 'demo' 2> /dev/null | head -1)  # named after its file
[ -n "$window" ] || fail "no Game Gear window appeared"
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
sleep 2
wait_for 30 opened || fail "F10 did not open the debugger on the Game Gear"
shoot gg_debugger
previous=gg_debugger
for step in "t gg_tiles" "p gg_tiles_sprite_palette" "v gg_name_table" "v gg_sprites" "v gg_palettes" \
            "v gg_registers"; do
  set -- $step
  xdotool key "$1"
  sleep 0.5
  shoot "$2"
  cmp -s "$work/shots/$2.xwd" "$work/shots/$previous.xwd" && fail "${1^^} did not change the viewer for $2"
  previous=$2
done
# At least N pixels of a screenshot near a colour.
count_colour() {
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import window_shot
width, height, pixel = window_shot.read_xwd(sys.argv[2])
want = [int(v) for v in sys.argv[3:6]]
near = sum(1 for y in range(height) for x in range(width)
           if all(abs(pixel(x, y)[i] - want[i]) < 24 for i in range(3)))
sys.exit(0 if near >= int(sys.argv[6]) else 1)' "$here" "$work/shots/$1.xwd" "$2" "$3" "$4" "$5"
}
# The picture's window on the name table: its red edge is drawn. The demo's
# colour RAM red (0x32E: 238, 34, 51) in the tiles and among the palettes.
count_colour gg_name_table 255 64 64 300 || fail "the name table shows no picture window"
count_colour gg_tiles 238 34 51 20 || fail "the tiles are not in the colour RAM's colours"
count_colour gg_palettes 238 34 51 150 || fail "the palettes do not show colour RAM's red"
xdotool key t c
sleep 0.5
kill -0 "$pid" 2> /dev/null || fail "tavrix ended on the Game Gear"
if [ -n "${TAVRIX_SHOTS:-}" ]; then mkdir -p "$TAVRIX_SHOTS" && cp "$work"/shots/*.png "$TAVRIX_SHOTS/"; fi
echo "debugger.sh: passed"
