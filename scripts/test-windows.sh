#!/usr/bin/env bash
# The Windows builds' tests, run here under Wine (headless: no display needed). Builds with
# scripts/build-windows.sh and the Linux build with scripts/setup.sh, installs wine64 when
# missing, then:
#   - ctest in build-win64 (the hubserve unit tests, the map library's tests and the X-file
#     reader's budget and refusal tests run through wine64; hubserve.exe's and mapforge.exe's imported DLLs are checked), and the DLL checks
#     in build-win32, whose programs cannot run on this 64-bit-only system;
#   - the Windows editor's tests, a Linux program that starts build-win64's mapforge.exe under
#     wine64 on private Xvfb servers (MAPFORGE_TEST_WINE, MAPFORGE_TEST_EXE): its picture of
#     the sample map against the Linux build's, the map dialog, a save, the unsaved question;
#   - hubserve's process tests and the client library's tests, Linux programs, against
#     build-win64's hubserve.exe under wine64 (HUBSERVE_TEST_LOADER, HUBSERVE_TEST_EXE);
#     those that Wine cannot show (a real Windows console, some addressing) skip themselves.
# Wine keeps its own prefix in build-win64/wine-prefix; its server is started before the
# tests and ended after them, so no helper process of Wine outlives the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build-windows.sh"
"$here/scripts/setup.sh"
win64=${WIN64_BUILD_DIR:-$here/build-win64}
win32=${WIN32_BUILD_DIR:-$here/build-win32}
linux=${BUILD_DIR:-$here/build}

"$here/scripts/install-missing.sh" test-windows wine64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX=$win64/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first start makes the prefix (some seconds); its services start now, with no pipe of
# the tests to hold open.
"$wine" wineboot -i </dev/null >/dev/null 2>&1

cd "$win64"
ctest --output-on-failure --timeout 300
cd "$win32"
ctest --output-on-failure --timeout 60 -R '^(hub|mapforge)\.win\.'
cd "$linux"
HUBSERVE_TEST_LOADER=$wine HUBSERVE_TEST_EXE=$win64/hubserve/hubserve.exe \
  ctest --output-on-failure --timeout 120 -j "$(nproc)" -R '^hub\.(process|client)\.'

# The editor's tests start mapforge.exe on private X servers of their own. Wine's desktop
# process takes the display it is started with and keeps it while any program of its prefix
# runs, so these tests have a prefix of their own that no persistent server holds open:
# each test's program starts the desktop anew on its own display.
"$wineserver" -k
export WINEPREFIX=$win64/wine-prefix-editor
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i </dev/null >/dev/null 2>&1
"$wineserver" -w
MAPFORGE_TEST_WINE=$wine MAPFORGE_TEST_EXE=$win64/mapforge/mapforge.exe \
  ctest --output-on-failure --timeout 300 -L '^wine$'
