#!/usr/bin/env bash
# The libretro core's speed against the program's own headless runs on the
# same cartridges: each pair runs FRAMES frames (default 20000) five times,
# alternating, on one processor (the last, by taskset), and the best of each
# is printed with the core's share.
#   bench/libretro_speed.sh BUILD_FOLDER [FRAMES]
set -euo pipefail

bench_usage="libretro_speed.sh BUILD_FOLDER [FRAMES]"
frames="${2:-20000}"
source "$(dirname "$0")/bench_setup.sh"

fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p'; }
cpu=$(($(nproc) - 1))
for game in demo.gb busy.gbc demo.gg scene.gg; do
  best_headless=0 best_core=0
  for _ in 1 2 3 4 5; do
    rm -rf "$XDG_DATA_HOME/tavrix/SAVED_GAMES"
    headless=$(taskset -c "$cpu" "$build/tavrix" --headless --frames "$frames" --stats "$work/$game" | fps)
    core=$(taskset -c "$cpu" "$build/bench/bench_libretro_core" "$work/$game" "$frames" | fps)
    best_headless=$(python3 -c "print(max($best_headless, $headless))")
    best_core=$(python3 -c "print(max($best_core, $core))")
  done
  python3 -c "print('%-9s headless %8.1f fps   core %8.1f fps   core/headless %.3f' % ('$game', $best_headless, $best_core, $best_core / $best_headless))"
done
