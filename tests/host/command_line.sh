#!/usr/bin/env bash
# The tavrix command line: usage, exit statuses, and a headless run of the
# demo cartridge with every output it can write.
set -uo pipefail
tavrix="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# expect STATUS STREAM TEXT -- ARGS...: runs tavrix, checks status and output.
expect() {
  local status="$1" stream="$2" text="$3"
  shift 4
  "$tavrix" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$status" ] || fail "tavrix $* exited $got, not $status"
  if [ -n "$text" ] && ! grep -qF -- "$text" "$work/$stream"; then
    fail "tavrix $*: \"$text\" missing from standard ${stream/err/error}"
    cat "$work/out" "$work/err" >&2
  fi
}

expect 0 out "usage: tavrix [options] [ROM]" -- --help
expect 0 out "3 when the game ran but an output was lost" -- --help
expect 0 out "--debug-console FILE" -- --stereo --help
# A usage error: its own line and where the help is, not the whole help.
expect 2 err "Try 'tavrix --help'." -- --no-such-option
grep -qF -- "--no-such-option" "$work/err" || fail "the usage error does not name the option: $(cat "$work/err")"
[ "$(wc -l < "$work/err")" -eq 2 ] || fail "a usage error printed $(wc -l < "$work/err") lines, not 2"
expect 2 err "--model wants auto, dmg or cgb, not \"gbc\"" -- --model gbc
expect 2 err "Try 'tavrix --help'." -- --model
for model in auto dmg cgb; do expect 0 out "" -- --headless --demo --frames 1 --model "$model"; done
expect 0 out "--fullscreen" -- --help
"$tavrix" --version > "$work/out" 2> "$work/err" || fail "--version failed"
grep -qxE "tavrix [0-9]+\.[0-9]+\.[0-9]+" "$work/out" || fail "--version printed: $(cat "$work/out")"
expect 2 err "--scale wants a whole number from 1 to 16" -- --scale 0
expect 2 err "--scale wants a whole number from 1 to 16" -- --scale 17
expect 2 err "--scale" -- --scale
expect 2 err "--headless needs a ROM image or --demo" -- --headless
expect 2 err "--debug-script, --trace and --ly need --headless" -- --trace t.txt game.gb
expect 2 err "--ly wants a number from 0 to 255" -- --headless --demo --ly 0x100
expect 2 err "cannot read the debug script" -- --headless --demo --debug-script "$work/no-such-script"
expect 2 err "--frames" -- --headless --demo --frames
expect 2 err "--frames" -- --headless --demo --frames 0
expect 2 err "--frames" -- --headless --demo --frames 12x
expect 2 err "unknown button" -- --headless --demo --press 1-2:jump
expect 2 err "--press" -- --headless --demo --press 5-2:a
expect 2 err "only one ROM" -- --headless a.gb b.gb
expect 2 err "takes no value" -- --stats=1 --headless --demo
expect 1 err "Unable to load game ROM image" -- --headless missing.gb
expect 1 err "Unable to load game ROM image" -- --headless missing.gg
expect 1 err "Unable to load game ROM image" -- --headless missing.zip
expect 1 err "Unable to load game ROM image" -- --headless readme.txt
# The reason follows the path, on one line.
: > "$work/empty.gb"
mkdir -p "$work/folder.gg"
expect 1 err "Unable to load game ROM image missing.gb: No such file or directory" -- --headless missing.gb
expect 1 err "Unable to load game ROM image $work/empty.gb: an empty file" -- --headless "$work/empty.gb"
expect 1 err "Unable to load game ROM image $work/folder.gg: a folder, not a file" -- --headless "$work/folder.gg"
[ -d "$work/data/tavrix/SAVED_GAMES" ] && find "$work/data/tavrix/SAVED_GAMES" -name 'GameBoy-*' | grep -q . &&
  fail "an empty image ran and wrote save files"
[ -e "$work/config/tavrix/settings.ini" ] && fail "a headless run wrote the settings file"

# Without a display: one line that names --headless, nothing from the
# video or sound libraries.
env -u DISPLAY -u WAYLAND_DISPLAY "$tavrix" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "tavrix without a display exited $status, not 1"
[ "$(wc -l < "$work/err")" -eq 1 ] && grep -q -- "--headless" "$work/err" ||
  fail "tavrix without a display printed: $(cat "$work/err")"

# A file that is not a game still runs, with one line that says why it may
# not be one; the demo (a right header) gets none.
head -c 32768 /dev/zero > "$work/blank.gb"
# (Their save files go to a folder of their own.)
XDG_DATA_HOME="$work/blank-data" expect 0 err "blank.gb has a wrong header checksum" -- --headless --frames 2 "$work/blank.gb"
[ "$(grep -c header "$work/err")" -eq 1 ] || fail "the header line was not told once: $(cat "$work/err")"
head -c 20000 /dev/zero > "$work/blank.gg"
XDG_DATA_HOME="$work/blank-data" expect 0 err "blank.gg has an odd size" -- --headless --frames 2 "$work/blank.gg"
expect 0 err "" -- --headless --demo --frames 1
[ -s "$work/err" ] && fail "the demo run wrote to standard error: $(cat "$work/err")"

# A game for the Color alone (0xC0 at 0x143) is not started on the original
# Game Boy; on the Color, chosen or automatic, it runs.
head -c 32768 /dev/zero > "$work/colour.gbc"
printf '\xc0' | dd of="$work/colour.gbc" bs=1 seek=$((0x143)) conv=notrunc status=none
XDG_DATA_HOME="$work/blank-data" expect 1 err \
  "Unable to load game ROM image $work/colour.gbc: a Game Boy Color game, which does not run on the Game Boy" -- \
  --headless --frames 2 --model dmg "$work/colour.gbc"
for model in auto cgb; do
  XDG_DATA_HOME="$work/blank-data" expect 0 out "" -- --headless --frames 2 --model "$model" "$work/colour.gbc"
done
XDG_DATA_HOME="$work/blank-data" expect 0 out "" -- --headless --frames 2 --model dmg "$work/blank.gb"

# The demo cartridge, with every output.
expect 0 out "frames=30 " -- --headless --demo --frames 30 --stats --screenshot "$work/shot.png" \
  --wav "$work/sound.wav" --press 5-20:right,a
grep -qE "^frames=30 seconds=[0-9.]+ fps=[0-9.]+$" "$work/out" || fail "stats line: $(cat "$work/out")"
[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "no PNG written"
# 160 x 144 in the PNG header (IHDR width and height, big-endian).
[ "$(dd if="$work/shot.png" bs=1 skip=16 count=8 2>/dev/null | od -An -tx1 | tr -d ' ')" = "000000a000000090" ] ||
  fail "the screenshot is not 160 x 144"
[ "$(head -c 4 "$work/sound.wav")" = "RIFF" ] || fail "no WAV written"
size=$(stat -c %s "$work/sound.wav")
riff=$(od -An -tu4 -j4 -N4 "$work/sound.wav" | tr -d ' ')
[ "$riff" -eq $((size - 8)) ] || fail "RIFF size $riff for a file of $size bytes"
[ -d "$work/data/tavrix/SAVED_GAMES" ] || fail "the save folder was not created"
# An output that cannot be written whole: the game ran, exit status 3, the
# reason on standard error.
mkdir -p "$work/a-folder"
expect 3 err "cannot write the screenshot $work/no/such/folder/shot.png: No such file or directory" -- \
  --headless --demo --frames 1 --screenshot "$work/no/such/folder/shot.png"
expect 3 err "cannot write the screenshot /dev/full: No space left on device" -- \
  --headless --demo --frames 1 --screenshot /dev/full
expect 3 err "cannot write the screenshot $work/a-folder: Is a directory" -- \
  --headless --demo --frames 1 --screenshot "$work/a-folder"
expect 3 err "cannot write the WAV file /dev/full: No space left on device" -- --headless --demo --frames 30 --wav /dev/full
expect 3 err "cannot write the WAV file $work/a-folder: Is a directory" -- --headless --demo --frames 1 --wav "$work/a-folder"
# A state that cannot be written: a folder where the demo's slot file goes.
state=$(find "$work/data/tavrix/SAVED_GAMES" -name '*.sv0' | head -1)
[ -n "$state" ] || fail "no state of the demo to stand a folder in for"
rm -f "$state" && mkdir "$state"
expect 3 err "Cannot write $state: Is a directory" -- --headless --demo --frames 1
rmdir "$state"
expect 0 out "" -- --headless --demo --frames 1

# Every frame's block reaches the WAV file: L samples of 16 bits a frame,
# mono and stereo.
for case in "1 744" "2 1484"; do
  set -- $case
  stereo=""
  [ "$1" = 2 ] && stereo="--stereo"
  expect 0 out "" -- --headless --demo --frames 30 $stereo --wav "$work/frames.wav"
  [ "$(od -An -tu2 -j22 -N2 "$work/frames.wav" | tr -d ' ')" = "$1" ] || fail "WAV channel count is not $1"
  data=$(od -An -tu4 -j40 -N4 "$work/frames.wav" | tr -d ' ')
  [ "$(od -An -tu2 -j34 -N2 "$work/frames.wav" | tr -d ' ')" = 16 ] || fail "WAV samples are not of 16 bits"
  [ "$data" -eq $((30 * 2 * $2)) ] || fail "$1 channel(s): $data sample bytes for 30 frames of $2 samples"
done

# --press holds the buttons only over its frames: the demo's marker moves
# right while it is held, and a span after the run changes nothing.
expect 0 out "" -- --headless --demo --frames 60 --screenshot "$work/still.png"
expect 0 out "" -- --headless --demo --frames 60 --press 1-59:right --screenshot "$work/moved.png"
expect 0 out "" -- --headless --demo --frames 60 --press 100-200:right --screenshot "$work/later.png"
cmp -s "$work/still.png" "$work/moved.png" && fail "--press 1-59:right left the picture unchanged"
cmp -s "$work/still.png" "$work/later.png" || fail "a --press span after the last frame changed the picture"

# An interrupt, a SIGTERM and a hang-up each end a headless run as Quit Game
# does: whole outputs and the state written.
for signal in INT TERM HUP; do
  rm -f "$work/interrupted.wav"
  find "$work/data/tavrix/SAVED_GAMES" -name '*.sv*' -delete
  "$tavrix" --headless --demo --stats --wav "$work/interrupted.wav" >"$work/out" 2>"$work/err" &
  run=$!
  for _ in $(seq 200); do
    [ "$(stat -c %s "$work/interrupted.wav" 2>/dev/null || echo 0)" -gt 10000 ] && break
    sleep 0.05
  done
  kill -"$signal" "$run"
  wait "$run"
  status=$?
  [ "$status" -eq 0 ] || fail "a run ended by SIG$signal exited $status"
  grep -q "^frames=" "$work/out" || fail "a run ended by SIG$signal printed no stats"
  size=$(stat -c %s "$work/interrupted.wav")
  riff=$(od -An -tu4 -j4 -N4 "$work/interrupted.wav" | tr -d ' ')
  [ "$riff" -eq $((size - 8)) ] || fail "SIG$signal: RIFF size $riff for a file of $size bytes"
  find "$work/data/tavrix/SAVED_GAMES" -name '*.sv0' -size +0 | grep -q . || fail "SIG$signal: no state written"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures command-line checks failed" >&2
  exit 1
fi
echo "command line: all checks passed"
