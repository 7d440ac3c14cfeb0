#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12 packages), then configures and
# builds into build/. Quick when nothing changed: packages are only installed when one is
# missing, and the build is incremental.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-image-formats-plugins libgl-dev
  libassimp-dev libx11-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libxcb1-dev fonts-ipafont-gothic
  clang libclang-rt-14-dev
  python3
  dpkg-dev lintian systemd
  libfaketime
)

"$here/scripts/install-missing.sh" setup "${packages[@]}"

# SETUP_PACKAGES_ONLY=1 stops here, for checks that need the packages but no build.
if [ -n "${SETUP_PACKAGES_ONLY:-}" ]; then exit 0; fi

build_dir=${BUILD_DIR:-$here/build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja ${CMAKE_ARGS:-}
fi
cmake --build "$build_dir" -j "$(nproc)"
