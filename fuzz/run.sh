#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for SECONDS
# (default 60). New inputs go to build-fuzz/corpus/<target>, seeded from the checked-in
# fuzz/corpus/<target>; a crash, leak, time-out or failed check leaves its input in
# build-fuzz/artifacts/<target>/ and makes the script fail.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja \
    -DFUZZ=ON -DSANITIZE=fuzzer-no-link,address,undefined \
    -DBUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 2 --target fuzz_all

targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=()
  for dir in "$here"/fuzz/corpus/*/; do
    t=$(basename "$dir")
    [ -x "$build/fuzz/$t" ] && targets+=("$t")
  done
fi

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t/
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts")
  [ -f "$here/fuzz/$t.dict" ] && args+=(-dict="$here/fuzz/$t.dict")
  echo "== $t for ${seconds}s"
  if ! "$build/fuzz/$t" "${args[@]}" "$corpus" "$here/fuzz/corpus/$t" 2>"$build/$t.log"; then
    echo "!! $t failed; see $build/$t.log and $artifacts"
    tail -n 40 "$build/$t.log"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done ' "$build/$t.log" || true
done
exit $status
