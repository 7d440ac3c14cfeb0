#!/usr/bin/env bash
# Builds the Debian packages mapforge_VERSION_ARCH.deb and hubserve_VERSION_ARCH.deb with
# CPack into build-deb/packages/ (PACKAGE_BUILD_DIR moves the build). The build is
# configured for /usr with Debian's compiler and linker flags (dpkg-buildflags) and builds
# only what the packages hold.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
SETUP_PACKAGES_ONLY=1 "$here/scripts/setup.sh"
build_dir=${PACKAGE_BUILD_DIR:-$here/build-deb}

# Every hardening feature, bindnow included (the flags are given on each run, since a build
# folder keeps the flags it was first configured with).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target mapforge hubserve packaging_docs
rm -f "$build_dir"/packages/*.deb
(cd "$build_dir" && cpack -G DEB)
ls -l "$build_dir"/packages/*.deb
