#!/usr/bin/env bash
# The windowed program through a real sound server: a PulseAudio of the
# test's own (own runtime folder, a null sink) plays the demo cartridge's
# tone while button A is held, from the first frame on, parec records the
# sink's monitor, and the recording must hold the whole tone without a gap
# or a phase jump (a dropped or repeated block), its start included. The
# idle null sink starts a new stream late, as some servers do: the program
# waits for it rather than lose the first blocks. --stats must report no
# block dropped, no underrun, and the throttled rate of one frame per 744
# samples (59.27 frames a second) within 1%.
# Run as: xvfb-run -a bash sound_pulse.sh path/to/tavrix
# TAVRIX_TONE_SECONDS lengthens the tone (20 by default).
set -u

tavrix=$(realpath "${1:?usage: sound_pulse.sh path/to/tavrix}")
here=$(cd "$(dirname "$0")" && pwd)
tone_seconds=${TAVRIX_TONE_SECONDS:-20}

if [ -z "${DISPLAY:-}" ]; then
  echo "sound_pulse.sh: no X display (xvfb-run is missing?); skipping"
  exit 0
fi
for tool in pulseaudio pactl parec python3; do
  command -v "$tool" > /dev/null || { echo "sound_pulse.sh: FAIL: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tavrixsoundXXXXXX)
pulse_pid=""
record_pid=""
tavrix_pid=""
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
}
cleanup() {
  stop "$tavrix_pid"
  stop "$record_pid"
  stop "$pulse_pid"
  if [ "${KEEP_E2E:-}" = "" ]; then rm -rf "$work"; else echo "sound_pulse.sh: kept $work"; fi
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Every PulseAudio client of this test talks to this test's server alone,
# and none may start another one.
socket="$XDG_RUNTIME_DIR/pulse.sock"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse" PULSE_STATE_PATH="$work/pulse-state"
export PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$work/client.conf" PULSE_COOKIE="$work/cookie"
echo "autospawn = no" > "$PULSE_CLIENTCONFIG"
export SDL_AUDIODRIVER=pulseaudio
unset PULSE_LATENCY_MSEC  # the program chooses its own

fail() {
  echo "sound_pulse.sh: FAIL: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && tail -n 20 "$log" | sed "s/^/  $(basename "$log"): /" >&2; done
  exit 1
}

wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while ! "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

# The server runs in the foreground as this test's child, without the
# system's configuration (-n): a local socket and a mono 44,100 Hz null sink,
# the format the program plays, so nothing is resampled. Run by root (as CI
# does) it only warns that it is meant for users.
env -u DISPLAY pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
  --disallow-module-loading=no --log-target=stderr --log-level=notice \
  -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
  -L "module-null-sink sink_name=tavrix_test format=s16le rate=44100 channels=1" \
  > "$work/pulse.log" 2>&1 &
pulse_pid=$!
wait_for 30 pactl info > /dev/null 2>&1 || fail "PulseAudio did not come up"
kill -0 "$pulse_pid" 2> /dev/null || fail "PulseAudio ended"

# A null sink with nothing to play renders in blocks of two seconds, and a
# new stream waits for the block to end (up to two seconds before its first
# sample plays); nothing else plays here, so the program's stream starts so.

parec --device=tavrix_test.monitor --rate=44100 --channels=1 --format=s16le --raw > "$work/tone.raw" 2> "$work/parec.log" &
record_pid=$!

# A held from the first frame on, for the tone's length plus a margin; the
# game ends (and the program with it) a second after the release.
first=0
last=$((first + (tone_seconds * 5927 + 99) / 100 + 30))
frames=$((last + 60))
timeout $((tone_seconds + 90)) "$tavrix" --demo --press "$first-$last:a" --frames "$frames" --stats \
  > "$work/tavrix.out" 2> "$work/tavrix.log" &
tavrix_pid=$!
# The server's own latency for the program's stream, halfway through.
sleep $((tone_seconds / 2 + 2))
pactl list sink-inputs 2> /dev/null | awk '
  /^Sink Input #/ { buffer = ""; sink = "" }
  /Buffer Latency:/ { buffer = $3 }
  /Sink Latency:/ { sink = $3 }
  /application.process.binary = / && /tavrix/ { printf "sound_pulse.sh: the server holds %.1f ms of the program'"'"'s sound and its sink %.1f ms more\n", buffer / 1000, sink / 1000 }'
wait "$tavrix_pid"
status=$?
tavrix_pid=""
[ $status -eq 0 ] || fail "the program ended with status $status"
sleep 0.5  # the end of the tone through the server
stop "$record_pid"
record_pid=""

cat "$work/tavrix.out"
stats=$(grep -E "^frames=" "$work/tavrix.out") || fail "no --stats line"
grep -qE "^sound queue_ms=.* dropped=0 underruns=0 start_wait_ms=[0-9]+$" "$work/tavrix.out" ||
  fail "the sound line reports drops or underruns: $(grep '^sound' "$work/tavrix.out" || echo none)"
# The rate once playing: the wait for the stream to start is no frame's.
sound=$(grep -E "^sound " "$work/tavrix.out")
frames_run=$(echo "$stats" | sed -n 's/^frames=\([0-9]*\) .*/\1/p')
seconds_run=$(echo "$stats" | sed -n 's/.* seconds=\([0-9.]*\) .*/\1/p')
waited_ms=${sound##*start_wait_ms=}
fps=$(python3 -c "import sys; print('%.2f' % (int(sys.argv[1]) / (float(sys.argv[2]) - int(sys.argv[3]) / 1000)))" \
  "$frames_run" "$seconds_run" "$waited_ms")
python3 -c "import sys; fps = float(sys.argv[1]); sys.exit(0 if abs(fps - 59.27) <= 0.5927 else 1)" "$fps" ||
  fail "the throttled rate is $fps frames a second, not 59.27 within 1%"
# Every block of the tone was played: the recording holds all of it, but
# for the demo's first frames before it answers the button.
whole=$(python3 -c "import sys; print((int(sys.argv[1]) + 1) * 744 / 44100 - 0.2)" $((last - first)))
python3 "$here/tone_check.py" "$work/tone.raw" "$whole" || fail "the recorded tone is broken or short"
echo "sound_pulse.sh: passed ($fps frames a second after a wait of $waited_ms ms for the stream, tone whole)"
