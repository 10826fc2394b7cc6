#!/usr/bin/env bash
# The floors: nothing in the core includes a front end's header or a
# desktop library, and the libretro core links neither SDL nor OpenGL and
# carries no Dear ImGui code.
#   floors.sh SOURCE_ROOT LIBRETRO_CORE
set -euo pipefail
root="$1" core_so="$2"
status=0

upward="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](host|platform|shell|libretro|web|roms)/|[<"](SDL|GL/|imgui)' \
  "$root/core" || true)"
if [ -n "$upward" ]; then
  echo "the core includes from above it:"; echo "$upward"; status=1
fi

libraries="$(ldd "$core_so")"
if grep -qE 'libSDL2|libGL\.|libGLX|libOpenGL' <<<"$libraries"; then
  echo "tavrix_libretro.so links a desktop library:"; echo "$libraries"; status=1
fi
imgui="$(nm -C "$core_so" | grep -c 'ImGui' || true)"
if [ "$imgui" -ne 0 ]; then
  echo "tavrix_libretro.so carries $imgui Dear ImGui symbols"; status=1
fi
exit $status
