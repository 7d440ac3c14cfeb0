#!/usr/bin/env bash
# Checks the packages that scripts/package.sh built (or those in the folder given as $1):
# lintian finds no error, both programs run from the packages unpacked into a temporary root
# (--version; the sample map drawn through the editor's per-user folder; the server stopped by
# SIGTERM as the service stops it), and the systemd unit verifies. Nothing is installed into
# the machine's own folders.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages=${1:-${PACKAGE_BUILD_DIR:-$here/build-deb}/packages}
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
tmp=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "test-packages: FAIL: $*" >&2; exit 1; }
step() { echo "test-packages: $*"; }

debs=()
for name in mapforge hubserve; do
  deb="$packages/${name}_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || fail "no $deb (run scripts/package.sh)"
  debs+=("$deb")
done

step "lintian"
lintian --fail-on error "${debs[@]}" || fail "lintian reports errors"

root=$tmp/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done

step "--version"
for name in mapforge hubserve; do
  out=$("$root/usr/bin/$name" --version) || fail "$name --version exits $?"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out'"
done

step "mapforge --render from the home folder, through the per-user folder"
home=$tmp/home
xdg=$tmp/xdg
mkdir -p "$home"
xrun=()
if [ -z "${DISPLAY:-}" ]; then xrun=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset"); fi
(cd "$home" && HOME=$home XDG_DATA_HOME=$xdg "${xrun[@]}" "$root/usr/bin/mapforge" \
  --render "$tmp/user.png" --map vol.txt 2>"$tmp/user.err") ||
  fail "mapforge --render exits $?: $(cat "$tmp/user.err")"
grep -qx "作業フォルダ: $xdg/mapforge" "$tmp/user.err" ||
  fail "the start-up box does not name $xdg/mapforge: $(cat "$tmp/user.err")"
grep -q '^ERROR: ' "$tmp/user.err" && fail "boxes with errors: $(cat "$tmp/user.err")"
diff -r "$root/usr/share/mapforge" "$xdg/mapforge" || fail "the per-user folder is not a copy of the samples"
# The same map drawn straight from the installed samples gives the same picture.
(cd "$tmp" && "${xrun[@]}" "$root/usr/bin/mapforge" --render "$tmp/samples.png" \
  --workdir "$root/usr/share/mapforge" --map vol.txt 2>/dev/null) || fail "render of the samples"
cmp -s "$tmp/user.png" "$tmp/samples.png" || fail "the per-user render differs from the samples'"

step "hubserve stopped by SIGTERM, without a terminal, as the service runs it"
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  "$root/usr/bin/hubserve" --bind 127.0.0.1 --port "$port" --log "$tmp/hub.log" \
    </dev/null >"$tmp/hub.out" 2>&1 &
  server=$!
  for _ in $(seq 300); do
    if grep -q "$port" "$tmp/hub.out" || ! kill -0 "$server" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if kill -0 "$server" 2>/dev/null; then break; fi
  wait "$server" || true
  server=""
done
[ -n "$server" ] || fail "hubserve did not start: $(cat "$tmp/hub.out")"
kill -TERM "$server"
status=0
wait "$server" || status=$?
server=""
[ "$status" -eq 0 ] || fail "hubserve exits $status after SIGTERM: $(cat "$tmp/hub.out")"
grep -qx "Shutdown Server!" "$tmp/hub.out" || fail "no shutdown line: $(cat "$tmp/hub.out")"
[ -s "$tmp/hub.log" ] || fail "no event log"

step "systemd-analyze verify hubserve.service"
# The unit as packaged, with its program found in the temporary root; its Documentation=
# page too (MANPATH).
mkdir -p "$tmp/units"
sed "s|/usr/bin/hubserve|$root/usr/bin/hubserve|" "$root/usr/lib/systemd/system/hubserve.service" \
  >"$tmp/units/hubserve.service"
# verify exits 0 after a key it ignores (a typo, a bad value): any remark fails the check.
remarks=$(MANPATH=$root/usr/share/man systemd-analyze verify "$tmp/units/hubserve.service" 2>&1) ||
  fail "systemd-analyze verify: $remarks"
[ -z "$remarks" ] || fail "systemd-analyze verify: $remarks"
# Exposure 2.0 or lower ("OK"): the hardening has not been dropped.
systemd-analyze security --offline=yes --threshold=20 "$tmp/units/hubserve.service" |
  tail -1 || fail "systemd-analyze security: the unit's exposure is above 2.0"

ls -l "${debs[@]}"
step "all passed"
