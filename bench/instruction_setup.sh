# The start the callgrind benchmarks share, sourced with `bench_usage` set
# (the script's usage line): the build folder from $1, the SHORT and LONG
# frame counts from $2 and $3 (600 and 1,200), $root, a work folder $work
# with its own home and XDG folders (removed on exit), and in it the demo
# cartridges (demo.gb, demo.gg) and the corpus's busy Game Boy Color
# (busy.gbc) and Game Gear scene (scene.gg).
build="$(realpath "${1:?usage: $bench_usage}")"
short="${2:-600}"
long="${3:-1200}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy

"$build/tavrix" --headless --demo --frames 1 >/dev/null
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gb" "$work/demo.gb"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/demo.gg"
cp "$root/fuzz/corpus/gb_cart/busy_colour.gbc" "$work/busy.gbc"
cp "$root/fuzz/corpus/sega_rom/scene_trimmed" "$work/scene.gg"
