#!/bin/bash
# CPU share of a unit pinging as fast as the emulated coprocessor answers,
# bottom at 12 m: the whole process and its ping and processing threads
# over a 20 s window, plus the ping period the unit measured (CSPT, ms).
# Usage: bench/sonar/ping_cpu.sh PATH_TO_KORVID
set -euo pipefail
program=${1:?usage: ping_cpu.sh PATH_TO_KORVID}
root=$(mktemp -d /tmp/korvid-pingcpu-XXXXXX)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$root"' EXIT
mkdir -p "$root/host"
KORVID_ROOT=$root KORVID_SCHED=normal KORVID_NO_WINDOW=1 "$program" nodisclaimer no_log >/dev/null 2>&1 &
pid=$!
sleep 8
echo "sonar-depth 12" >"$root/host/control"
sleep 4
ticks() { # utime + stime of a stat file
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1"
}
thread_ticks() { # total ticks of the threads named $1
  local t=0
  for d in /proc/$pid/task/*; do
    if [[ $(cat "$d/comm") == "$1" ]]; then t=$((t + $(ticks "$d/stat"))); fi
  done
  echo $t
}
p0=$(ticks /proc/$pid/stat); g0=$(thread_ticks PINGTASK); r0=$(thread_ticks PROCESSTASK)
sleep 20
p1=$(ticks /proc/$pid/stat); g1=$(thread_ticks PINGTASK); r1=$(thread_ticks PROCESSTASK)
hz=$(getconf CLK_TCK)
echo "settings host/s.txt" >"$root/host/control"
sleep 1
pct() { awk -v d="$1" -v hz="$hz" 'BEGIN { printf "%.1f%%", 100 * d / hz / 20 }'; }
echo "process $(pct $((p1 - p0))) ping $(pct $((g1 - g0))) processing $(pct $((r1 - r0))) of one core"
grep -E '^(CSPT|IDEP) ' "$root/host/s.txt" || true
