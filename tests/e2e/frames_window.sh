#!/usr/bin/env bash
# The windowed program driven by the command line alone: --frames ends the
# game (its state saved) and then the program with status 0, --press holds
# buttons, and --screenshot and --stats are written at exit. Run as:
# xvfb-run -a bash frames_window.sh path/to/tavrix
set -u

tavrix=$(realpath "${1:?usage: frames_window.sh path/to/tavrix}")
if [ -z "${DISPLAY:-}" ]; then
  echo "frames_window.sh: no X display (xvfb-run is missing?); skipping"
  exit 0
fi

work=$(mktemp -d /tmp/tavrixframesXXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy

fail() {
  echo "frames_window.sh: FAIL: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && sed "s/^/  $(basename "$log"): /" "$log" >&2; done
  exit 1
}

# Bytes 16-23 of a PNG: the width and height of its IHDR chunk.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8})) x $((16#${hex:8:8}))"
}

# run NAME ARGS...: the windowed program with a time limit; its status.
run() {
  local name=$1
  shift
  timeout 120 "$tavrix" "$@" > "$work/$name.out" 2> "$work/$name.log"
}

run still --demo --frames 120 --screenshot "$work/still.png" --stats
status=$?
[ $status -eq 0 ] || fail "the run ended with status $status"
[ "$(png_size "$work/still.png")" = "160 x 144" ] || fail "screenshot: $(png_size "$work/still.png" || echo "no PNG")"
grep -qE "^frames=120 seconds=[0-9.]+ fps=[0-9.]+$" "$work/still.out" || fail "stats line: $(cat "$work/still.out")"
find "$XDG_DATA_HOME" -name '*.sv0' -size +0 | grep -q . || fail "no save state after the frames ran out"

# Right held from frame 10 on moves the ball: another picture.
run moved --demo --frames 120 --screenshot "$work/moved.png" --press 10-119:right
status=$?
[ $status -eq 0 ] || fail "the run with --press ended with status $status"
[ "$(png_size "$work/moved.png")" = "160 x 144" ] || fail "screenshot with --press: not a 160 x 144 PNG"
cmp -s "$work/still.png" "$work/moved.png" && fail "--press right left the picture as it was"

# A first start (no settings file) shows every frame: with the ball moving,
# the window's picture after an odd number of frames is the headless
# program's picture of the same frame, not the one before it.
rm -rf "$XDG_CONFIG_HOME/tavrix"
run odd --demo --frames 21 --press 1-20:right --screenshot "$work/odd_window.png"
status=$?
[ $status -eq 0 ] || fail "the odd-frame run ended with status $status"
"$tavrix" --headless --demo --frames 21 --press 1-20:right --screenshot "$work/odd_headless.png" > /dev/null 2>&1 ||
  fail "the headless odd-frame run failed"
"$tavrix" --headless --demo --frames 20 --press 1-20:right --screenshot "$work/even_headless.png" > /dev/null 2>&1 ||
  fail "the headless even-frame run failed"
cmp -s "$work/odd_headless.png" "$work/even_headless.png" && fail "the ball did not move between frames 19 and 20"
cmp -s "$work/odd_window.png" "$work/odd_headless.png" ||
  fail "after 21 frames the window shows another picture than the headless run (a frame skipped?)"

# ends PID: waits up to 10 seconds for the program to end; its status (99
# when it had to be killed).
ends() {
  local pid=$1
  for _ in $(seq 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    return 99
  fi
  wait "$pid"
}

# A ROM that does not load: with --frames the program ends at once with
# status 1 and the reason; without, it stays at its idle screen with the
# error box up, and a SIGTERM or SIGINT ends it.
run missing --frames 10 "$work/missing.gb"
status=$?
[ $status -eq 1 ] || fail "a ROM that did not load with --frames ended with status $status"
grep -qF "Unable to load game ROM image $work/missing.gb: No such file or directory" "$work/missing.log" ||
  fail "no reason on standard error: $(cat "$work/missing.log")"
# A name neither machine takes: the same reason as the headless run gives.
echo "not a game" > "$work/readme.txt"
run notgame --frames 10 "$work/readme.txt"
status=$?
[ $status -eq 1 ] || fail "a name no machine takes, with --frames, ended with status $status"
timeout 60 "$tavrix" --headless --frames 10 "$work/readme.txt" > /dev/null 2> "$work/notgame-headless.log"
told=$(grep -F "Unable to load game ROM image" "$work/notgame-headless.log")
grep -qF "$told" "$work/notgame.log" || fail "the window's reason differs from the headless one ($told)"
# Job control on: a script's background jobs would otherwise start with
# SIGINT ignored, as a shell without it gives them.
set -m
for signal in TERM INT; do
  "$tavrix" "$work/missing.gb" > /dev/null 2> "$work/box.log" &
  pid=$!
  sleep 2
  kill -0 "$pid" 2> /dev/null || fail "the program ended with the error box up ($signal)"
  kill -"$signal" "$pid"
  ends "$pid"
  [ $? -ne 99 ] || fail "SIG$signal did not end the program while the error box was up"
  grep -qF "Unable to load game ROM image $work/missing.gb" "$work/box.log" || fail "no message for the box ($signal)"
done
set +m

# A hang-up ends a game in the window as Quit Game does: the state is written.
rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
"$tavrix" --demo > /dev/null 2> "$work/hangup.log" &
pid=$!
sleep 2
kill -HUP "$pid"
ends "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended by SIGHUP with status $status"
find "$XDG_DATA_HOME" -name '*.sv0' -size +0 | grep -q . || fail "no save state after SIGHUP"

echo "frames_window.sh: passed (exit after --frames, screenshot, stats, --press, every frame shown by default, load failures, signals)"
