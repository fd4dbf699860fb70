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
source bench/unit.sh
export EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1 KORVID_SCHED=normal
unit_start still3d tests/system/bay3d.json
# A display counter; 0 from a unit without them.
counter() {
  local v
  v=$(dump "$1" | awk -v k="$2" '$1 == k { print $2 }') || true
  echo "${v:-0}"
}
# User and system time of the unit so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$unit/stat"; }

unit_leave_quick_setup
unit_feed_fix 4330.000,N,01020.000,E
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
# Each thread's time so far, as "ticks id": read right beside the unit's own,
# so that both cover the same span (a dump the unit does not know takes a
# few seconds to give up on).
thread_ticks() {
  for t in /proc/"$unit"/task/*; do
    echo "$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null || echo 0) ${t##*/}"
  done
}
v0=$(counter display vsync)
f0=$(counter chart3d frames)
o0=$(counter chart3d overlays)
declare -A before
while read -r n id; do before[$id]=$n; done < <(thread_ticks)
t0=$(ticks)
s0=$(date +%s%N)
sleep "$period_s"
t1=$(ticks)
s1=$(date +%s%N)
after=$(thread_ticks)
v1=$(counter display vsync)
f1=$(counter chart3d frames)
o1=$(counter chart3d overlays)
wall=$(echo "($s1 - $s0) / 1000000000" | bc -l)
printf 'still 3D view: %.1f %% of one core over %.1f s (%s)\n' \
  "$(echo "100 * ($t1 - $t0) / $hz / $wall" | bc -l)" "$wall" "$(basename "$program")"
printf '3D frames rendered: %s, overlays drawn again: %s, in %s vertical syncs (0 0 0: a unit without these counters)\n' \
  "$((f1 - f0))" "$((o1 - o0))" "$((v1 - v0))"
echo "busiest threads (% of one core):"
while read -r n id; do
  printf '%8.1f  %s\n' "$(echo "100 * ($n - ${before[$id]:-0}) / $hz / $wall" | bc -l)" \
    "$(cat "/proc/$unit/task/$id/comm" 2>/dev/null)"
done <<<"$after" | sort -rn | head -6
