#!/usr/bin/env bash
# Makes the Windows downloads mapforge-VERSION-win64.zip and mapforge-VERSION-win32.zip in
# out/windows/ (PACKAGE_WINDOWS_DIR moves them): each holds a folder mapforge-VERSION-ARCH/
# with mapforge.exe and hubserve.exe (statically linked: no DLLs), the sample meshes and
# map (data/xfile/, usoda.x, vol.txt) and README.txt, with Windows line ends. Builds with
# scripts/build-windows.sh first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build-windows.sh"
"$here/scripts/install-missing.sh" package-windows zip
out=${PACKAGE_WINDOWS_DIR:-$here/out/windows}
version=$(sed -n 's/^project(mapforge_hubserve VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }
mkdir -p "$out"
for arch in win64 win32; do
  if [ $arch = win64 ]; then build=${WIN64_BUILD_DIR:-$here/build-win64}
  else build=${WIN32_BUILD_DIR:-$here/build-win32}; fi
  name=mapforge-$version-$arch
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  mkdir "$stage/$name"
  cp "$build/mapforge/mapforge.exe" "$build/hubserve/hubserve.exe" "$stage/$name/"
  cp -r "$here/examples/." "$stage/$name/"
  rm -f "$stage/$name/log.txt"
  sed 's/$/\r/' "$here/packaging/windows/README.txt" >"$stage/$name/README.txt"
  rm -f "$out/$name.zip"
  (cd "$stage" && zip -q -r -X "$out/$name.zip" "$name")
  rm -rf "$stage"
  trap - EXIT
  echo "$out/$name.zip"
done
