#!/usr/bin/env bash
# The map file benchmark, several processes (each load's first round runs on a fresh heap),
# in turns with glibc's malloc as it comes, with a 64 MB top pad (mallopt M_TOP_PAD: the
# heap grows in one step), and with that top pad and transparent huge pages for the heap
# (GLIBC_TUNABLES=glibc.malloc.hugetlb=1, which a program cannot set for itself once it
# runs); prints every round and the medians.
#
#   bench/map_bench.sh [BUILD_DIR] [--runs N] [--cells N]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
runs=5 cells=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    -*) echo "map_bench: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
bin="$build/bench/map_bench"
[ -x "$bin" ] || { echo "map_bench.sh: $bin missing (build the bench target)" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "# $(date -u '+%F %T') UTC  nproc=$(nproc)  $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')  kernel $(uname -r)  load $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$runs"); do
  for cfg in default toppad thp; do
    args="--top-pad 67108864" tunables=""
    [ $cfg = default ] && args=""
    [ $cfg = thp ] && tunables="glibc.malloc.hugetlb=1"
    # shellcheck disable=SC2086
    GLIBC_TUNABLES=$tunables "$bin" --cells "$cells" --warm 1 $args | grep '^round=' |
      sed "s/^/malloc=$cfg /" | tee -a "$out"
  done
done
echo "# load after: $(cut -d' ' -f1-3 /proc/loadavg)"
median() {
  grep "^malloc=$1 round=$2 " "$out" | tr ' ' '\n' | sed -n "s/^$3=//p" | sort -g |
    awk '{v[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
echo
printf "%-8s %-5s %8s %8s %9s %8s %8s %8s %9s\n" malloc round scan_ms load_ms load/scan save_ms faults lists_mb maxrss_mb
for cfg in default toppad thp; do
  for round in cold warm; do
    printf "%-8s %-5s %8s %8s %9s %8s %8s %8s %9s\n" $cfg $round "$(median $cfg $round scan_ms)" \
      "$(median $cfg $round load_ms)" "$(median $cfg $round ratio)" "$(median $cfg $round save_ms)" \
      "$(median $cfg $round load_faults)" "$(median $cfg $round lists_mb)" "$(median $cfg $round maxrss_mb)"
  done
done
