# The start every window test shares, sourced after setting `e2e_name` (the
# script's name in its messages), `e2e_work` (the temporary folder's prefix)
# and, when the test needs more than xwd and python3, `e2e_tools`. It skips
# the test without xdotool or an X display, fails it when a tool the set-up
# installs is missing, and gives the test: $tavrix (the program, from $1),
# $here, $shot, a work folder $work with its own home and XDG folders,
# $pid and $wm (the program and a window manager, ended on exit), fail and
# wait_for.
# A test that has more to undo on exit defines e2e_undo before it.

tavrix=$(realpath "${1:?usage: $e2e_name path/to/tavrix}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shot="$here/window_shot.py"

if ! command -v xdotool > /dev/null; then
  echo "$e2e_name: xdotool is not installed; skipping"
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "$e2e_name: no X display (xvfb-run is missing?); skipping"
  exit 0
fi
for tool in xwd python3 ${e2e_tools:-}; do
  command -v "$tool" > /dev/null || { echo "$e2e_name: FAIL: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d "/tmp/${e2e_work}XXXXXX")
pid=""
wm=""
cleanup() {
  if declare -F e2e_undo > /dev/null; then e2e_undo; fi
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; fi
  if [ -n "$wm" ]; then kill "$wm" 2> /dev/null; wait "$wm" 2> /dev/null; fi
  if [ "${KEEP_E2E:-}" = "" ]; then rm -rf "$work"; else echo "$e2e_name: kept $work"; fi
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$work/shots"
chmod 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy

# The failure, with every log the test's programs wrote in the work folder.
fail() {
  echo "$e2e_name: FAIL: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && sed "s/^/  $(basename "$log"): /" "$log" >&2; done
  exit 1
}

# Waits up to the given seconds for a condition (a shell command).
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while ! "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}
