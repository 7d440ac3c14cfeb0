#!/usr/bin/env bash
# Runs the tests of a build folder (but the relay soak, unless asked) N times in a row with
# CPU-bound processes beside them, as on a busy shared CI machine, so that a test which
# passes only on a quiet machine shows itself. By hand only; CI does not run it.
#
#   scripts/stress-tests.sh [-n ROUNDS] [-l LOAD] [-j JOBS] [-p hubserve|mapforge|all] [--soak] BUILD_DIR
#
#   -n  rounds of the whole selection, one after the other (default 20)
#   -l  CPU-bound processes (`yes > /dev/null`) running beside them (default 2); they are
#       ended when the script ends, however it ends
#   -j  tests run at once within a round (default: the number of cores, as scripts/test.sh)
#   -p  whose tests (default all):
#         hubserve  hub.*: the real hubserve and its subcommands on loopback (process,
#                   client, chat and fault tests) and its unit tests; --soak adds the
#                   minute-long hub.soak.*
#         mapforge  every test of the editor: the real mapforge binary, the editor driven
#                   end to end on its own Xvfb, the window and dialog tests that share the
#                   suite's display, hostile files, and its unit tests
#         all       both
#
# A sanitizer build (SANITIZE in its CMakeCache.txt) runs with the sanitizer options of
# .ci/run. Without DISPLAY, the rounds run under a private Xvfb, as in scripts/test.sh.
# Each round's ctest output is kept in BUILD_DIR/stress/; the summary names every test that
# failed and in how many rounds. Exit status 0 when every round passed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '6,20s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

rounds=20 load=2 jobs=$(nproc) programs=all soak=0 build=
while [ $# -gt 0 ]; do
  case $1 in
    -n) rounds=$2; shift 2 ;;
    -l) load=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -p) programs=$2; shift 2 ;;
    --soak) soak=1; shift ;;
    -*) usage ;;
    *) [ -z "$build" ] || usage; build=$1; shift ;;
  esac
done
if [ -z "$build" ] || [ ! -f "$build/CTestTestfile.cmake" ]; then usage; fi
build=$(cd "$build" && pwd)

# Selections as ctest -R/-E arguments. The editor's tests run in full: a window test that
# shares the display with an end-to-end test is exactly what a busy round can upset.
hub_tests='^hub\.|^hubserve_version$'
soak_tests='^hub\.soak\.'
case $programs in
  hubserve) picks=(-R "$hub_tests"); [ "$soak" = 1 ] || picks+=(-E "$soak_tests") ;;
  mapforge) picks=(-E "$hub_tests") ;;
  all) picks=(); [ "$soak" = 1 ] || picks+=(-E "$soak_tests") ;;
  *) usage ;;
esac

sanitize=$(sed -n 's/^SANITIZE:STRING=//p' "$build/CMakeCache.txt")
case $sanitize in *address*)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/.ci/lsan.supp:print_suppressions=0} ;;
esac
case $sanitize in *undefined*) export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} ;; esac
case $sanitize in *thread*) export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} ;; esac

selected=$(ctest --test-dir "$build" -N "${picks[@]}" | sed -n 's/^Total Tests: //p')
if [ "${selected:-0}" -eq 0 ]; then
  echo "no test of '$programs' in $build" >&2
  exit 1
fi

hogs=()
stop_hogs() {
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null || true; done
  hogs=()
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; i++)); do
  yes > /dev/null &
  hogs+=($!)
done

run=(ctest --test-dir "$build" "${picks[@]}" -j "$jobs" --output-on-failure --timeout 1800)
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "${run[@]}")
fi

mkdir -p "$build/stress"
echo "$selected tests ($programs${sanitize:+, SANITIZE=$sanitize}) x $rounds rounds, $load CPU-bound processes beside them"
declare -A failures=()
failed_rounds=0
start=$SECONDS
for ((r = 1; r <= rounds; r++)); do
  log=$build/stress/round-$r.log
  t0=$SECONDS
  if "${run[@]}" > "$log" 2>&1; then
    echo "round $r/$rounds: passed ($((SECONDS - t0)) s)"
    continue
  fi
  failed_rounds=$((failed_rounds + 1))
  names=$(sed -n 's/^[0-9]*://p' "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  echo "round $r/$rounds: FAILED ($((SECONDS - t0)) s), output in $log:"
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    echo "  $name"
    failures[$name]=$((${failures[$name]:-0} + 1))
  done <<< "$names"
done

echo "$((rounds - failed_rounds)) of $rounds rounds passed in $((SECONDS - start)) s"
for name in "${!failures[@]}"; do echo "  failed in ${failures[$name]} round(s): $name"; done
[ "$failed_rounds" -eq 0 ]
