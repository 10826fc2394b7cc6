#!/usr/bin/env bash
# make install into staging folders (DESTDIR): the program runs from there,
# the desktop entry is valid and starts the program under PREFIX, the icon and
# the libretro core are where the desktop and Debian's RetroArch look; make
# uninstall takes them all away.
# Run as: install_test.sh SOURCE_FOLDER BUILD_FOLDER
set -uo pipefail
source_dir=$(realpath "${1:?usage: install_test.sh SOURCE_FOLDER BUILD_FOLDER}")
build_dir=$(realpath "${2:?usage: install_test.sh SOURCE_FOLDER BUILD_FOLDER}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
command -v desktop-file-validate > /dev/null || { echo "FAILED: desktop-file-validate is missing (run scripts/setup.sh)" >&2; exit 1; }
multiarch=$(g++ -print-multiarch)
make_in_source() { make -s -C "$source_dir" BUILD="$build_dir" "$@" > "$work/make.log" 2>&1; }

# PREFIX=/usr, as a package would have it.
stage="$work/stage"
make_in_source install DESTDIR="$stage" PREFIX=/usr || { fail "make install failed"; cat "$work/make.log" >&2; }
for file in usr/bin/tavrix usr/share/applications/tavrix.desktop usr/share/icons/hicolor/scalable/apps/tavrix.svg \
  "usr/lib/$multiarch/libretro/tavrix_libretro.so"; do
  [ -s "$stage/$file" ] || fail "make install did not put $file in place"
done
"$stage/usr/bin/tavrix" --version > "$work/version" 2>&1 || fail "the installed program did not run --version"
grep -qxE "tavrix [0-9]+\.[0-9]+\.[0-9]+" "$work/version" || fail "the installed program said: $(cat "$work/version")"
desktop-file-validate "$stage/usr/share/applications/tavrix.desktop" > "$work/validate" 2>&1 ||
  fail "the desktop entry is not valid: $(cat "$work/validate")"
grep -qx "Exec=/usr/bin/tavrix %f" "$stage/usr/share/applications/tavrix.desktop" ||
  fail "the entry does not start the program under PREFIX: $(grep ^Exec "$stage/usr/share/applications/tavrix.desktop")"
grep -q "^MimeType=.*application/x-gameboy-rom;" "$stage/usr/share/applications/tavrix.desktop" ||
  fail "the entry does not open Game Boy images"
[ "$(head -c 4 "$stage/usr/lib/$multiarch/libretro/tavrix_libretro.so" | od -An -c | tr -d ' ')" = "177ELF" ] ||
  fail "the installed core is not a shared library"
[ "$(stat -c %a "$stage/usr/share/applications/tavrix.desktop")" = 644 ] || fail "the entry is not readable by all"

make_in_source uninstall DESTDIR="$stage" PREFIX=/usr || fail "make uninstall failed"
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "make uninstall left $left"

# The default prefix is /usr/local.
make_in_source install DESTDIR="$work/local" || fail "make install with the default prefix failed"
[ -x "$work/local/usr/local/bin/tavrix" ] || fail "the default prefix is not /usr/local"
grep -qx "Exec=/usr/local/bin/tavrix %f" "$work/local/usr/local/share/applications/tavrix.desktop" ||
  fail "the entry under /usr/local does not start /usr/local/bin/tavrix"

if [ "$failures" -ne 0 ]; then
  echo "$failures install checks failed" >&2
  exit 1
fi
echo "make install: all checks passed"
