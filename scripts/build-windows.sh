#!/usr/bin/env bash
# Builds for Windows with Debian's mingw-w64 (the -posix thread-model compilers) and zlib for
# mingw-w64, installing them when missing: hubserve.exe and mapforge.exe (the editor's Win32 +
# WGL shell), both statically linked so that they need only Windows' own DLLs, the hubserve
# unit tests and the map library, for 64-bit Windows into build-win64/ (with the map
# library's tests, everything scripts/test-windows.sh runs under Wine) and for 32-bit Windows
# into build-win32/ (the original clients' target: the packet layout's assertions must hold
# there too, and the editor must compile; 32-bit programs cannot run on this system).
#   WIN64_BUILD_DIR, WIN32_BUILD_DIR  other build folders
#   CMAKE_ARGS                        more cmake options (CI: -DWARNINGS_AS_ERRORS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev libgtest-dev
  ninja-build cmake)
"$here/scripts/install-missing.sh" build-windows "${packages[@]}"

for arch in x86_64 i686; do
  if [ $arch = x86_64 ]; then
    dir=${WIN64_BUILD_DIR:-$here/build-win64}
    targets=(all)
  else
    dir=${WIN32_BUILD_DIR:-$here/build-win32}
    targets=(hubserve hub_unit_tests mapforge_map mapforge)
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_MAPFORGE_VIEW=OFF ${CMAKE_ARGS:-}
  fi
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
done
