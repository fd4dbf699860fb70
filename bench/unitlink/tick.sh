#!/usr/bin/env bash
# The unit link's 500 ms tick: how long one tick's chain of transfers takes
# on a running unit, beside the goal of 100 ms (a fifth of the tick).
# Two units joined by tools/gwsim on their accessory ports' pseudo-terminals;
# A has a GPS (tools/gpssim), B uses A's position and depth, so that each of
# A's ticks sends the GPS block (and the depth block every other tick), then
# reads the attention word. Times come from gwsim's log of the requests:
# from A's GPS block write to the attention read that ends the chain, and
# the same for B's chain (its GPS block read to its attention read).
# Usage: bench/unitlink/tick.sh [build-dir] [ticks]   (default build/test, 40)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
ticks=${2:-40}
korvid=$build/src/app/korvid
[[ -x $korvid ]] || { echo "$korvid is not built" >&2; exit 1; }
dir=$(mktemp -d /tmp/korvid-linkbench-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export KORVID_SCHED=normal KORVID_NO_WINDOW=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
wait_for() { for _ in $(seq 1 1200); do eval "$1" && return 0; sleep 0.05; done; return 1; }
setting() { # unit key: the value in the unit's settings dump
  echo "settings host/s.txt" >"$dir/$1/host/control"
  sleep 0.3
  awk -v k="$2" '$1 == k { print $3 }' "$dir/$1/host/s.txt" 2>/dev/null
}

for u in a b; do
  mkdir -p "$dir/$u"
  KORVID_ROOT=$dir/$u "$korvid" nodisclaimer >"$dir/$u/log" 2>&1 &
  pids+=($!)
done
for u in a b; do
  wait_for "[[ -p $dir/$u/host/control && -e $dir/$u/host/ttyS1 ]]"
  wait_for "grep -q 'started task 69 ' $dir/$u/log"
  echo "setting CCST 3" >"$dir/$u/host/control"
done
/usr/bin/python3 tools/gpssim/gpssim.py plain 4800 "$dir/a/host/ttyS0" "$dir/a/host/ttyS0.baud" \
  "$dir/gps.log" --seconds 3600 &
pids+=($!)
/usr/bin/python3 tools/gwsim/gwsim "$dir/a/host/ttyS1" "$dir/b/host/ttyS1" --log "$dir/gw.log" &
pids+=($!)
wait_for "[[ \$(setting a RONL) == 1 && \$(setting b RONL) == 1 ]]" ||
  { echo "the units did not link" >&2; exit 1; }
echo "setting SRDE 1" >"$dir/b/host/control"
wait_for "[[ \$(setting b CGPS) == 8 ]]" || { echo "B took no position" >&2; exit 1; }
from=$(awk 'END { print $1 }' "$dir/gw.log")
# Chains of one head: from the line matching START to the next attention read.
chains() {
  awk -v h="$1" -v s="$2" -v from="$from" '$1 > from && $3 == h && $4 == "request" {
      if ($0 ~ s) t = $1
      else if (t && $8 == 3 && $10 == 4 && $12 == 1) { printf "%.1f\n", ($1 - t) * 1000; t = 0 } }' \
    "$dir/gw.log"
}
wait_for "[[ \$(chains A 'fc 16 reg 816' | wc -l) -ge $ticks && \$(chains B 'fc 3 reg 816' | wc -l) -ge $ticks ]]"
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%8.1f %8.1f %8.1f", v[int((NR + 1) / 2)], v[int(NR * 0.9)], v[NR] }'; }
printf '%-44s %8s %8s %8s %8s\n' "chain of one tick (ms)" "median" "90%" "max" "goal"
printf '%-44s %s %8s\n' "A: GPS block (+ depth) write, attention read" "$(chains A 'fc 16 reg 816' | head -n "$ticks" | stats)" 100
printf '%-44s %s %8s\n' "B: GPS block (+ depth) read, attention read" "$(chains B 'fc 3 reg 816' | head -n "$ticks" | stats)" 100
