#!/usr/bin/env bash
# The editor's start-up: from launching it on the sample map (examples/, as run.sh opens it)
# to its first frame on the screen, against gl_first_frame (a minimal Qt OpenGL window that
# shows one frame), in turns in the same run. Needs an X display:
#
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup_bench.sh BUILD [ROUNDS]
#
# The editor runs with MAPFORGE_STARTUP_TIMES set (view/startup_times.h): it writes the time
# of each start-up step, answers its message boxes itself as soon as each is drawn, and quits
# after its first frame. One launch of each program first, not counted, fills the file cache.
# Prints each round (milliseconds from launch, the editor's steps too), then the medians
# and the median of the rounds' ratios.
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:?usage: startup_bench.sh BUILD [ROUNDS]}" && pwd)
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
editor=$build/mapforge/mapforge
base=$build/bench/gl_first_frame
for b in "$editor" "$base"; do
  [ -x "$b" ] || { echo "startup_bench: no $b (build the bench and mapforge targets)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/examples/." "$work/"

# Runs a program in the sample folder; prints its start-up lines as "STEP MS-FROM-LAUNCH".
launch() {
  local t0 out
  t0=$EPOCHREALTIME
  out=$(cd "$work" && MAPFORGE_STARTUP_TIMES=1 timeout 120 "$@" 2>&1 | grep ': startup ' || true)
  awk -v t0="$t0" '{ printf "%s %.1f\n", $3, ($4 - t0) * 1000 }' <<<"$out"
}

first_frame() { awk '$1 == "first-frame" { print $2 }'; }

launch "$base" >/dev/null
launch "$editor" --map vol.txt >/dev/null

declare -a bases editors ratios
for ((r = 1; r <= rounds; r++)); do
  b=$(launch "$base" | first_frame)
  steps=$(launch "$editor" --map vol.txt)
  e=$(first_frame <<<"$steps")
  if [ -z "$b" ] || [ -z "$e" ]; then
    echo "startup_bench: round $r: no first frame (base '$b', editor '$e')" >&2
    exit 1
  fi
  ratio=$(awk -v e="$e" -v b="$b" 'BEGIN { printf "%.2f", e / b }')
  bases+=("$b"); editors+=("$e"); ratios+=("$ratio")
  echo "round=$r base_ms=$b editor_ms=$e ratio=$ratio steps: $(tr '\n' ' ' <<<"$steps")"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mb=$(median "${bases[@]}"); me=$(median "${editors[@]}"); mr=$(median "${ratios[@]}")
echo
echo "median base_ms=$mb editor_ms=$me ratio=$(awk -v e="$me" -v b="$mb" 'BEGIN { printf "%.2f", e / b }') round_ratio=$mr"
