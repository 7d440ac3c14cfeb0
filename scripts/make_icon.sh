#!/usr/bin/env bash
# Makes the editor's 48 px menu icon (packaging/mapforge-48.png) from its drawing
# (packaging/mapforge.svg) with librsvg's rsvg-convert (Debian librsvg2-bin). Run it after
# changing the drawing and commit both; the build installs them as they are.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rsvg-convert --width 48 --height 48 --output "$here/packaging/mapforge-48.png" \
  "$here/packaging/mapforge.svg"
