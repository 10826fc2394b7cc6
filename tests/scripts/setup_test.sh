#!/usr/bin/env bash
# The set-up script against stand-ins for dpkg-query, apt-get and sudo (the
# real package manager is shared with the machine: the test must not hold
# its lock or install anything): it names what it installs, waits while
# another install holds the lock, telling so once, and gives up at once on
# any other failure, with apt's own words.
set -uo pipefail
setup=$(realpath "${1:?usage: setup_test.sh path/to/setup.sh}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/bin"
# Every package is installed but xdotool.
cat > "$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = xdotool ] && exit 1
printf 'install ok installed'
SH
# apt-get: each call logged; the first $LOCKED calls find the lock held, or
# every call fails as $FAILURE says.
cat > "$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >> "$WORK/calls"
calls=$(wc -l < "$WORK/calls")
if [ -n "${FAILURE:-}" ]; then echo "$FAILURE" >&2; exit 100; fi
if [ "$calls" -le "${LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
SH
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin"/*

run_setup() {
  rm -f "$work/calls"
  WORK="$work" PATH="$work/bin:$PATH" timeout 60 bash "$setup" > "$work/out" 2> "$work/err"
}

# Another install holds the lock for the first three tries.
LOCKED=3 run_setup
status=$?
[ "$status" -eq 0 ] || fail "with the lock held a while, setup exited $status: $(cat "$work/err")"
grep -qx "setup: installing these Debian packages: xdotool" "$work/out" || fail "the packages were not named: $(cat "$work/out")"
[ "$(grep -c "waiting for it" "$work/out")" -eq 1 ] || fail "the wait was not told once: $(cat "$work/out")"
grep -q "Could not get lock" "$work/err" && fail "apt's lock message reached the terminal"
[ "$(grep -c "^update" "$work/calls")" -eq 4 ] || fail "update was not tried until the lock was free (three times held, then free): $(cat "$work/calls")"
grep -q "^install -y -q --no-install-recommends xdotool$" "$work/calls" || fail "xdotool was not installed: $(cat "$work/calls")"

# No lock held: no word of waiting.
LOCKED=0 run_setup || fail "setup failed with the lock free"
grep -q "waiting" "$work/out" && fail "setup told of a wait it did not make"

# Any other failure: at once, apt's own message, apt's status.
FAILURE="E: Unable to locate package xdotool" run_setup
status=$?
[ "$status" -eq 100 ] || fail "a failed install ended setup with $status, not apt's 100"
grep -qF "E: Unable to locate package xdotool" "$work/err" || fail "apt's message was not shown: $(cat "$work/err")"
[ "$(wc -l < "$work/calls")" -eq 1 ] || fail "setup tried again after a failure that was no lock"

if [ "$failures" -ne 0 ]; then
  echo "$failures set-up checks failed" >&2
  exit 1
fi
echo "setup script: all checks passed"
