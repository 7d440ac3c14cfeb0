#!/usr/bin/env bash
# The relay against its baselines, in one run: hubserve (the real binary), the batched
# reflector (recvmmsg/sendmmsg) and the plain one (recvfrom + 8 x sendto), each under the
# game's load (8 clients x 60 Hz) and at saturation, several rounds. Besides the latencies,
# each run reports the server process's own CPU time (user + system, from /proc) per
# datagram it took in and relayed: that figure does not swing with the machine's load the
# way the latencies do, so its ratio to the batched reflector is the relay's own cost. The subjects take turns
# within each round, so a change in the machine's load falls on all three alike. Prints
# every round's line, then the medians and the ratios of hubserve to the batched reflector:
# of the medians, and the median of the per-round ratios.
#
#   bench/relay_bench.sh [BUILD_DIR] [--runs N] [--game-seconds S] [--sat-seconds S]
#                        [--window W] [--only "SUBJECTS"] [--other "HUBSERVE_COMMAND"]
#
# --only takes a list of subjects (hubserve mmsg plain other); --other adds the subject
# "other", a second hubserve (say, last commit's binary) for a before/after in one run. It is
# a command, so it may start a Windows build through Wine: "wine64 build-win64/.../hubserve.exe".
# Loopback only: every server binds 127.0.0.1 on a free port, the clients 127.0.0.2..9.
set -u

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-perf"
runs=5 game_s=10 sat_s=5 window=4 only="" other=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --game-seconds) game_s=$2; shift 2 ;;
    --sat-seconds) sat_s=$2; shift 2 ;;
    --window) window=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --other) other=$2; shift 2 ;;
    -*) echo "relay_bench: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
hub="$build/hubserve/hubserve"
refl="$build/bench/reflector"
load="$build/bench/relay_load"
for f in "$hub" "$refl" "$load"; do
  [ -x "$f" ] || { echo "relay_bench: $f missing (build the bench and hubserve targets)" >&2; exit 2; }
done

tmp=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A UDP port on 127.0.0.1 that nothing holds now.
free_port() {
  python3 - <<'EOF'
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
EOF
}

# Starts one subject on a fresh port; sets server_pid and port.
start_server() {
  port=$(free_port)
  case "$1" in
    other) $other --bind 127.0.0.1 --port "$port" --log "$tmp/log.txt" </dev/null >"$tmp/hub.out" 2>&1 & ;;
    hubserve) "$hub" --bind 127.0.0.1 --port "$port" --log "$tmp/log.txt" </dev/null >"$tmp/hub.out" 2>&1 & ;;
    mmsg|plain) "$refl" --bind 127.0.0.1 --port "$port" --mode "$1" >"$tmp/refl.out" 2>&1 & ;;
  esac
  server_pid=$!
  # Ready when it prints its start line.
  for _ in $(seq 50); do
    if grep -qE "reflector|127\.0\.0\.1" "$tmp/hub.out" "$tmp/refl.out" 2>/dev/null; then break; fi
    sleep 0.1
  done
}

stop_server() {
  kill "$server_pid" 2>/dev/null
  # hubserve notices its stop flag within 100 ms; give it two seconds before insisting.
  for _ in $(seq 20); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=""
  rm -f "$tmp/hub.out" "$tmp/refl.out"
}

# User + system CPU time of a process so far, in clock ticks (fields 14 and 15 of its stat;
# the name, field 2, may hold spaces, so counted from after its closing parenthesis).
cpu_ticks() {
  sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ print $12 + $13 }'
}
clk_tck=$(getconf CLK_TCK)

subjects="hubserve mmsg plain"
[ -n "$other" ] && subjects="hubserve other mmsg plain"
[ -n "$only" ] && subjects=$only
results="$tmp/results"
: >"$results"
echo "# $(date -u '+%F %T') UTC  nproc=$(nproc)  $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')  kernel $(uname -r)  load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# runs=$runs game=${game_s}s sat=${sat_s}s window=$window"
for r in $(seq "$runs"); do
  # Each round starts one subject further on, so none always runs first or last.
  read -r -a list <<<"$subjects"
  k=$(( (r - 1) % ${#list[@]} ))
  order="${list[*]:k} ${list[*]:0:k}"
  for s in $order; do
    start_server "$s"
    for mode in game sat; do
      cpu0=$(cpu_ticks "$server_pid")
      if [ $mode = game ]; then
        line=$("$load" --server "127.0.0.1:$port" --rate 60 --seconds "$game_s")
      else
        line=$("$load" --server "127.0.0.1:$port" --rate 0 --seconds "$sat_s" --window "$window")
      fi
      cpu1=$(cpu_ticks "$server_pid")
      sent=$(echo "$line" | tr ' ' '\n' | sed -n 's/^sent=//p')
      cpu=$(awk -v a="$cpu0" -v b="$cpu1" -v hz="$clk_tck" -v n="${sent:-0}" \
        'BEGIN { if (n > 0) printf "%.2f", (b - a) * 1e6 / hz / n; else print "nan" }')
      echo "run=$r subject=$s load=$mode $line cpu_us_per_dgram=$cpu" | tee -a "$results"
    done
    stop_server
  done
done
echo "# load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Median of one figure for one subject and load.
median() {
  grep "subject=$1 load=$2 " "$results" | tr ' ' '\n' | sed -n "s/^$3=//p" | sort -g |
    awk '{v[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

echo
printf "%-9s %-5s %14s %8s %9s %9s %10s %16s\n" subject load relayed_per_s lost p50_us p99_us max_us cpu_us_per_dgram
for s in $subjects; do
  for mode in game sat; do
    printf "%-9s %-5s %14s %8s %9s %9s %10s %16s\n" "$s" "$mode" "$(median $s $mode relayed_per_s)" \
      "$(median $s $mode lost)" "$(median $s $mode p50_us)" "$(median $s $mode p99_us)" "$(median $s $mode max_us)" \
      "$(median $s $mode cpu_us_per_dgram)"
  done
done
# One figure of one subject in one round.
figure() {
  grep "^run=$1 subject=$2 load=$3 " "$results" | tr ' ' '\n' | sed -n "s/^$4=//p"
}

# The ratios subject / mmsg of one figure, one per round, in round order.
ratios() {
  for r in $(seq "$runs"); do
    awk -v a="$(figure "$r" "$1" "$2" "$3")" -v b="$(figure "$r" mmsg "$2" "$3")" \
      'BEGIN { if (a != "" && b > 0) printf "%.3f\n", a / b }'
  done
}

middle() { sort -g | awk '{v[NR]=$1} END {if (NR==0) print "nan"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# Ratios of medians, and the median of the per-round ratios (both subjects in one round
# share that round's machine load), for each hubserve binary against the batched reflector.
if echo " $subjects " | grep -q " mmsg "; then
  for s in hubserve other; do
    echo " $subjects " | grep -q " $s " || continue
    echo
    echo "$s / mmsg per round: saturation $(ratios $s sat relayed_per_s | tr '\n' ' ')"
    echo "$s / mmsg per round: game p99   $(ratios $s game p99_us | tr '\n' ' ')"
    awk -v h="$(median $s sat relayed_per_s)" -v m="$(median mmsg sat relayed_per_s)" -v pr="$(ratios $s sat relayed_per_s | middle)" \
      -v s="$s" 'BEGIN { printf "saturation: %s / mmsg = %.2f (median of per-round ratios %.2f)\n", s, h / m, pr }'
    awk -v h="$(median $s game p99_us)" -v m="$(median mmsg game p99_us)" -v pr="$(ratios $s game p99_us | middle)" \
      -v s="$s" 'BEGIN { printf "game load p99: %s %.0f us, mmsg %.0f us (ratio %.2f, median of per-round ratios %.2f)\n", s, h, m, h / m, pr }'
    for mode in game sat; do
      awk -v h="$(median $s $mode cpu_us_per_dgram)" -v m="$(median mmsg $mode cpu_us_per_dgram)" \
        -v pr="$(ratios $s $mode cpu_us_per_dgram | middle)" -v s="$s" -v mode="$mode" \
        'BEGIN { printf "CPU per datagram at %s load: %s %.2f us, mmsg %.2f us (ratio %.2f, median of per-round ratios %.2f; goal at most 1.2)\n", mode, s, h, m, (m > 0 ? h / m : 0), pr }'
    done
  done
  if echo " $subjects " | grep -q " plain "; then
    awk -v p="$(median plain sat relayed_per_s)" -v m="$(median mmsg sat relayed_per_s)" \
      'BEGIN { printf "saturation: plain / mmsg = %.2f\n", p / m }'
  fi
fi
