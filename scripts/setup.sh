#!/usr/bin/env bash
# Installs the Debian packages that Tavrix needs and that are missing.
# Runs as root, or through sudo otherwise; never asks apt anything.
set -euo pipefail

packages=(
  # build tools
  g++ make cmake ninja-build pkg-config
  # libraries
  libsdl2-dev libimgui-dev libstb-dev libminizip-dev zlib1g-dev libgl-dev libgl1-mesa-dri
  # tests, benchmarks and fuzzing
  libgtest-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev
  # the window test's screenshots and the menus' font
  x11-apps python3 fonts-dejavu-core
  # the libretro core's end-to-end test: RetroArch in a D-Bus session of its own
  retroarch dbus-daemon
  # the sound test's own sound server and its recorder
  pulseaudio pulseaudio-utils
  # the desktop test: a window manager for full screen, the dropped file's
  # sender (Xlib), the pictures folder
  openbox libx11-dev xdg-user-dirs
  # make install's test: the desktop entry's checker
  desktop-file-utils
  # the browser version (make web) and its page tests: Emscripten, the
  # Chromium the tests drive, Node.js for the driver
  emscripten chromium nodejs
)
# Debian's npm, unless the installed Node.js brings its own.
if ! command -v npm >/dev/null; then
  packages+=(npm)
fi

# The page tests' driver, from the npm registry at the version the lock
# file names; it drives the system's Chromium and downloads no browser.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
install_web_driver() {
  if [ ! -f "$web_tests/node_modules/playwright-core/package.json" ]; then
    echo "setup: installing the page tests' driver (npm ci in tests/web)"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  install_web_driver
  exit 0
fi

echo "setup: installing these Debian packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# apt-get, waiting while another install holds the package manager's lock:
# up to ten minutes, told once; any other failure is apt's own, told as it
# told it.
lock_wait_seconds=600
told_wait=""
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  local deadline=$((SECONDS + lock_wait_seconds)) status
  while true; do
    status=0
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2> "$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$errors" || [ $SECONDS -ge $deadline ]; then
      cat "$errors" >&2
      return "$status"
    fi
    if [ -z "$told_wait" ]; then
      echo "setup: another install holds the package manager; waiting for it (up to $((lock_wait_seconds / 60)) minutes)"
      told_wait=1
    fi
    sleep 2
  done
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
install_web_driver
