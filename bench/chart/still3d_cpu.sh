#!/usr/bin/env bash
# The processor time a running unit takes while it shows a still 3D chart
# view: a first start left with EXIT, the bay card of the whole-unit tests in
# slot 0, a fix in its middle fed on the NMEA port (the same position and
# course every time, so nothing moves), the 3D chart on at scale 16 and the
# bird's-eye view asked for. Once the view shows the 3D picture and has
# settled for SETTLE_S seconds (10), the unit's user and system time over
# PERIOD_S seconds (20) is read from /proc, from outside, with no key
# pressed. Prints the share of one core the whole unit took, the threads
# that took the most, and the 3D frames rendered and overlays drawn again
# against the display's vertical syncs in that time.
# Usage: bench/chart/still3d_cpu.sh [korvid [chartfixture]]
# (default: build/rel, a RelWithDebInfo build without sanitizers).
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "${1:-build/rel/src/app/korvid}")
fixture=$(realpath "${2:-build/rel/tools/chartfixture/chartfixture}")
settle_s=${SETTLE_S:-10}
period_s=${PERIOD_S:-20}
root=$(mktemp -d /tmp/korvid-still3d-XXXXXX)
"$fixture" tests/system/bay3d.json "$root/cards/0" >/dev/null
export EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1 KORVID_SCHED=normal
KORVID_ROOT=$root KORVID_NO_WINDOW=1 KORVID_RUN_BIN=$program KORVID_RUN_CHARTFIXTURE=$fixture \
  scripts/run nodisclaimer >"$root.log" 2>&1 &
run=$!
unit=""
feeder=""
cleanup() {
  [[ -n $feeder ]] && kill "$feeder" 2>/dev/null
  for p in ${unit:-$(ps -o pid= --ppid "$run")}; do kill "$p" 2>/dev/null; done
  kill "$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
  rm -rf "$root" "$root.log"
}
trap cleanup EXIT

ctl() { [[ -p $root/host/control ]] && timeout 2 sh -c "echo '$1' > '$root/host/control'"; }
# A dump of the control FIFO, once the unit has written it whole.
dump() {
  rm -f "$root/host/d.txt"
  ctl "$1 host/d.txt" || return 0
  for _ in $(seq 50); do
    [[ -s $root/host/d.txt ]] && break
    sleep 0.05
  done
  sleep 0.1
  cat "$root/host/d.txt" 2>/dev/null
}
setting() { dump settings | awk -v k="$1" '$1 == k { print $3 }'; }
# A display counter; 0 from a unit without them.
counter() {
  local v
  v=$(dump "$1" | awk -v k="$2" '$1 == k { print $2 }') || true
  echo "${v:-0}"
}
keys() { KORVID_ROOT=$root scripts/keys "$@"; }
# User and system time of the unit so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$unit/stat"; }

for _ in $(seq 600); do
  grep -q "started task 69 " "$root.log" 2>/dev/null && break
  sleep 0.1
done
for p in $(ps -o pid= --ppid "$run"); do
  [[ $(readlink "/proc/$p/exe" 2>/dev/null) == "$program" ]] && unit=$p
done
[[ -n $unit ]] || { echo "still3d: no unit started" >&2; tail "$root.log" >&2; exit 1; }
# The quick set-up of a first start: EXIT until no menu is open.
for _ in $(seq 60); do
  v=$(setting CVEW)
  if [[ -n $v && $v != 1 && $v != 2 && $v != 3 && $(dump menu | head -1) == "menu none" ]]; then break; fi
  keys EXIT
  sleep 0.5
done
fix=$(python3 -c '
import functools
for body in ("GPGGA,000000,4330.000,N,01020.000,E,1,08,0.9,1.0,M,0.0,M,,",
             "GPRMC,000000,A,4330.000,N,01020.000,E,0.0,30.0,121226,,,A"):
    print("$%s*%02X\r" % (body, functools.reduce(lambda a, c: a ^ ord(c), body, 0)))')
(while :; do echo "$fix" >"$root/host/ttyS0"; sleep 0.5; done) &
feeder=$!
for _ in $(seq 600); do
  grep -q "3D chart: 1 datasets" "$root.log" && [[ -n $(setting ILAT) ]] && break
  sleep 0.2
done
ctl "setting SP3E 1"
ctl "setting SNBS 16"
ctl "setting CVEW 23"
for _ in $(seq 600); do
  [[ $(setting IBP3) == 1 ]] && break
  sleep 0.2
done
[[ $(setting IBP3) == 1 ]] || { echo "still3d: the 3D view never showed" >&2; exit 1; }
sleep "$settle_s"
hz=$(getconf CLK_TCK)
declare -A before
for t in /proc/"$unit"/task/*; do
  before[${t##*/}]=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null || echo 0)
done
v0=$(counter display vsync)
f0=$(counter chart3d frames)
o0=$(counter chart3d overlays)
t0=$(ticks)
s0=$(date +%s%N)
sleep "$period_s"
t1=$(ticks)
s1=$(date +%s%N)
v1=$(counter display vsync)
f1=$(counter chart3d frames)
o1=$(counter chart3d overlays)
wall=$(echo "($s1 - $s0) / 1000000000" | bc -l)
printf 'still 3D view: %.1f %% of one core over %.1f s (%s)\n' \
  "$(echo "100 * ($t1 - $t0) / $hz / $wall" | bc -l)" "$wall" "$(basename "$program")"
printf '3D frames rendered: %s, overlays drawn again: %s, in %s vertical syncs (0 0 0: a unit without these counters)\n' \
  "$((f1 - f0))" "$((o1 - o0))" "$((v1 - v0))"
echo "busiest threads (% of one core):"
for t in /proc/"$unit"/task/*; do
  id=${t##*/}
  now=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null || echo 0)
  printf '%8.1f  %s\n' "$(echo "100 * ($now - ${before[$id]:-0}) / $hz / $wall" | bc -l)" \
    "$(cat "$t/comm" 2>/dev/null)"
done | sort -rn | head -6
