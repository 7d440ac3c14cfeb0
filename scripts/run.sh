#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then opens the map editor on the sample map folder.
# Without an X display it cannot open a window: it then draws the sample map off screen
# under a private Xvfb server into build/sample.png and says where it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build_dir=${BUILD_DIR:-$here/build}
cd "$here/examples"
if [ -n "${DISPLAY:-}" ]; then
  exec "$build_dir/mapforge/mapforge" --map vol.txt "$@"
fi
echo "run: no X display; drawing the sample map to $build_dir/sample.png instead of opening a window"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$build_dir/mapforge/mapforge" --render "$build_dir/sample.png" --map vol.txt
echo "run: wrote $build_dir/sample.png"
