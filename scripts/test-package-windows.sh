#!/usr/bin/env bash
# The Windows download as a user gets it: scripts/package-windows.sh makes the zips, the
# 64-bit one is unpacked into a fresh folder and run under wine64 with a fresh Wine prefix
# (nothing of the build's prefix), from another folder: both programs' --version, and
# mapforge.exe --render of the sample map, which it finds in its own folder. The 32-bit zip
# is checked for the same files only: 32-bit programs cannot run on this system.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-missing.sh" test-package-windows wine64 xvfb unzip
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ "${WINEPREFIX:-}" != "$work/prefix" ] || "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
PACKAGE_WINDOWS_DIR=$work/zips "$here/scripts/package-windows.sh" >/dev/null
version=$(sed -n 's/^project(mapforge_hubserve VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")

fail() { echo "test-package-windows: $*" >&2; exit 1; }
for arch in win64 win32; do
  zip=$work/zips/mapforge-$version-$arch.zip
  [ -f "$zip" ] || fail "no $zip"
  listing=$(unzip -Z1 "$zip")
  for f in mapforge.exe hubserve.exe README.txt vol.txt usoda.x data/xfile/check.x; do
    grep -qx "mapforge-$version-$arch/$f" <<<"$listing" || fail "$arch: no $f in the zip"
  done
done

unzip -q "$work/zips/mapforge-$version-win64.zip" -d "$work/unpacked"
program=$work/unpacked/mapforge-$version-win64

# A private Xvfb, which picks its own number, from the start: Wine's desktop process takes
# the display it is started with for the whole session, and the render needs one for WGL.
ready=$work/display
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
xvfb=$!
until grep -q '^[0-9][0-9]*$' "$ready" 2>/dev/null; do
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$ready")"
unset WAYLAND_DISPLAY

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$work/elsewhere"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot -i </dev/null >/dev/null 2>&1

cd "$work/elsewhere"
for prog in mapforge hubserve; do
  got=$("$wine" "$program/$prog.exe" --version </dev/null | tr -d '\r')
  [ "$got" = "$prog $version" ] || fail "$prog.exe --version says '$got', not '$prog $version'"
done

"$wine" "$program/mapforge.exe" --render sample.png --map vol.txt </dev/null >render.log 2>&1 ||
  fail "mapforge.exe --render failed: $(cat render.log)"
grep -q "SUCCESS: house.x" render.log || fail "the sample meshes were not read: $(cat render.log)"
# A PNG of 640 x 480: the signature, then IHDR's width and height.
header=$(od -An -tx1 -N24 sample.png | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a0000000d49484452000002800000""01e0" ] ||
  fail "sample.png is no 640 x 480 PNG ($header)"
echo "test-package-windows: mapforge-$version-win64.zip and -win32.zip hold both programs and the samples; unpacked into a fresh Wine prefix, both programs run"
