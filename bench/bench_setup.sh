# The start the benchmark scripts share, sourced with `bench_usage` set (the
# script's usage line): the build folder from $1, $root, a work folder $work
# with its own home and XDG folders (removed on exit), and in it the demo
# cartridges (demo.gb, demo.gg) and the corpus's busy Game Boy Color
# (busy.gbc) and Game Gear scene (scene.gg).
build="$(realpath "${1:?usage: $bench_usage}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy

"$build/tavrix" --headless --demo --frames 1 >/dev/null
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gb" "$work/demo.gb"
cp "$XDG_DATA_HOME/tavrix/demo/tavrix-demo.gg" "$work/demo.gg"
cp "$root/fuzz/corpus/gb_cart/busy_colour.gbc" "$work/busy.gbc"
cp "$root/fuzz/corpus/sega_rom/scene_trimmed" "$work/scene.gg"
