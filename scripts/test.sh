#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs the whole test suite with ctest. Tests that
# draw need an X display: when there is none, the suite runs under a private Xvfb server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build_dir=${BUILD_DIR:-$here/build}
cd "$build_dir"
run=(ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@")
if [ -n "${DISPLAY:-}" ]; then
  exec "${run[@]}"
fi
# The server picks its display number itself (-displayfd): xvfb-run -a guesses a free one,
# and two suites starting at once on one machine can guess the same.
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 300); do
  if grep -q '^[0-9][0-9]*$' "$ready" 2>/dev/null; then break; fi
  if ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$ready")"
[ "$DISPLAY" != ":" ] || { echo "Xvfb gave no display number within 30 s" >&2; exit 1; }
"${run[@]}"
