#!/usr/bin/env bash
# Rewind in a real window: the demo's ball moved with Right, then Backspace
# held runs the game back to its earliest frame (the picture of the first
# frame, which the headless program draws too) with the message over the
# bottom of the picture while the key is down; let go, the message goes and
# the game plays on from there (the still card with the ball where it starts).
# Run as: xvfb-run -a bash rewind_window.sh path/to/tavrix
set -u

e2e_name=rewind_window.sh
e2e_work=tavrixrewind
e2e_tools="openbox"
# Keys held when the test stops are let go.
e2e_undo() { xdotool keyup BackSpace Right 2> /dev/null; }
source "$(dirname "$0")/window_setup.sh"

openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5

# The first frame's picture, and one with the ball moved on.
"$tavrix" --headless --demo --frames 1 --screenshot "$work/first.png" > /dev/null 2>&1 || fail "the headless run failed"
"$tavrix" --headless --demo --frames 60 --press 1-59:right --screenshot "$work/moved.png" > /dev/null 2>&1 ||
  fail "the headless run with Right failed"
"$tavrix" --headless --demo --frames 200 --screenshot "$work/still.png" > /dev/null 2>&1 || fail "the still run failed"
cmp -s "$work/first.png" "$work/moved.png" && fail "Right does not move the demo's ball"
rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"

# compare SHOT.xwd PNG: "same" when the window's picture above the message
# band is the PNG's; then "message" when the band holds the message's white
# text where the PNG has none.
compare() {
  python3 - "$1" "$2" "$here" << 'PY'
import sys
sys.path.insert(0, sys.argv[3])
import window_shot as w
shot = w.Shot(sys.argv[1])
at = shot.sampler((160, 144))
width, height, rows = w.read_png(sys.argv[2])
near = lambda a, b: max(abs(x - y) for x, y in zip(a, b)) <= 12
same = all(near(at(x, y), rows[y][x]) for y in range(0, 120) for x in range(160))
left, top, shown_width, shown_height = shot.rect((160, 144))
# The message: a dark band along the bottom of the picture where the PNG is
# light, with white text inside it.
reference = lambda x, y: rows[(y - top) * 144 // shown_height][(x - left) * 160 // shown_width]
dark = [(x, y) for y in range(top + shown_height * 5 // 6, top + shown_height)
        for x in range(left, left + shown_width) if max(shot.pixel(x, y)) < 90 and min(reference(x, y)) > 150]
text = 0
if len(dark) > 300:
    x0, x1 = min(x for x, _ in dark), max(x for x, _ in dark)
    y0, y1 = min(y for _, y in dark), max(y for _, y in dark)
    text = sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if w.is_white(shot.pixel(x, y)))
print(("same" if same else "other") + (" message" if text > 20 else ""))
PY
}
take_shot() { xwd -id "$window" -silent -out "$work/shots/$1.xwd" 2> /dev/null; }

"$tavrix" --demo > "$work/window.out" 2> "$work/window.log" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^TAVRIX DEMO$' 2> /dev/null | head -1)
[ -n "$window" ] || fail "no window titled TAVRIX DEMO appeared"
started=$SECONDS
xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
sleep 1

xdotool keydown Right
sleep 1.5
xdotool keyup Right
sleep 0.3
take_shot moved
case "$(compare "$work/shots/moved.xwd" "$work/first.png")" in
  other*) ;;
  *) fail "after Right the window still shows the first frame" ;;
esac

# Held: back, one frame for each frame shown, to the earliest frame, where
# the game stays with the message over it (a slow machine takes longer).
held_at_first() {
  take_shot held || return 1
  [ "$(compare "$work/shots/held.xwd" "$work/first.png")" = "same message" ]
}
xdotool keydown BackSpace
wait_for $((SECONDS - started + 60)) held_at_first
result=$(compare "$work/shots/held.xwd" "$work/first.png")
sleep 1
take_shot still_held
xdotool keyup BackSpace
[ "$result" = "same message" ] || {
  python3 "$shot" png "$work/shots/held.xwd" "$work/shots/held.png" 2> /dev/null
  fail "with Backspace held the window shows: $result (the first frame with the message wanted)"
}
[ "$(compare "$work/shots/still_held.xwd" "$work/first.png")" = "same message" ] ||
  fail "held on at the earliest frame, the game did not stay there"

# Let go: the message goes (after its two seconds) and the game plays on
# from its first frame without a button: the still card, the ball where it
# starts.
sleep 3
take_shot after
result=$(compare "$work/shots/after.xwd" "$work/still.png")
[ "$result" = "same" ] || fail "after the key was let go the window shows: $result (the still card wanted)"
kill -0 "$pid" 2> /dev/null || fail "the program ended during the rewind"
echo "rewind_window.sh: ok"
