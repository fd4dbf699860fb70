#!/usr/bin/env bash
# The accessory bus's speed, each figure beside the bound a real line sets:
#  - exchanges per second through tools/acclink (the unit's link, helpers
#    and a kernel) against tools/accsim on a socat pseudo-terminal pair, for
#    a 14-register read and a 1-register read; on a real 115200-baud line a
#    14-register read is 84 characters, about 7.3 ms of wire time, and the
#    link pauses 5 ms after each reply;
#  - one poll cycle of a running unit's bus manager, with no unit answering
#    (30 link time-outs: 30 x 40 ms = 1.2 s on any line) and with two units
#    answering (ids 9 and 12), read from accsim's log of the polls.
# Usage: bench/accessory/bus.sh [build-dir]   (default build/test)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
acclink=$build/tools/acclink/acclink
korvid=$build/src/app/korvid
accsim=tools/accsim/accsim
for f in "$acclink" "$korvid"; do
  [[ -x $f ]] || { echo "$f is not built" >&2; exit 1; }
done
command -v socat >/dev/null || { echo "socat is not installed" >&2; exit 1; }
dir=$(mktemp -d /tmp/korvid-accbench-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export KORVID_SCHED=normal ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
wait_for() { for _ in $(seq 1 400); do eval "$1" && return 0; sleep 0.05; done; return 1; }

# Exchanges through acclink.
socat pty,raw,echo=0,link="$dir/a" pty,raw,echo=0,link="$dir/b" 2>/dev/null &
pids+=($!)
wait_for "[[ -e $dir/a && -e $dir/b ]]"
/usr/bin/python3 "$accsim" "$dir/b" --unit 1,BENCH --log "$dir/sim.log" &
pids+=($!)
wait_for "grep -q ready $dir/sim.log 2>/dev/null"
exchanges() {
  local n=$1 count=$2 s e
  s=$(date +%s%N)
  "$acclink" --silence 1000 "$dir/a" repeat "$n" 1 0 "$count" >/dev/null
  e=$(date +%s%N)
  awk -v n="$n" -v ns=$((e - s)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }'
}
wire() { # exchanges per second a 115200-baud line allows, with the 5 ms pause
  awk -v c="$1" 'BEGIN { chars = 17 + 11 + 4 * c; printf "%.0f", 1 / (chars * 10 / 115200 + 0.005) }'
}
printf '%-34s %12s %14s\n' "exchange" "emulated/s" "115200 baud/s"
printf '%-34s %12s %14s\n' "read of 14 registers" "$(exchanges 400 14)" "$(wire 14)"
printf '%-34s %12s %14s\n' "read of 1 register" "$(exchanges 400 1)" "$(wire 1)"

# Poll cycles of a running unit.
root=$dir/unit
mkdir -p "$root"
KORVID_ROOT=$root KORVID_NO_WINDOW=1 "$korvid" nodisclaimer >"$root/log" 2>&1 &
pids+=($!)
wait_for "[[ -p $root/host/control && -e $root/host/ttyS1 ]]"
/usr/bin/python3 "$accsim" "$root/host/ttyS1" --unit 9,NINE --unit 12,TWELVE --mode 9=silent \
  --mode 12=silent --log "$root/sim.log" --control "$root/sim.ctl" &
pids+=($!)
wait_for "grep -q ready $root/sim.log 2>/dev/null"
echo "setting CCST 3" >"$root/host/control"
# The cycles logged so far, from the first poll (30) to the last (1): the
# 29 exchanges before the last.
cycle_times() {
  awk '$2 == "request" { u = $4; t = $1
         if (u == 30) s = t
         if (u == 1 && s) { printf "%.3f\n", t - s; s = 0 } }' "$root/sim.log"
}
wait_for "[[ \$(cycle_times | wc -l) -ge 3 ]]"
silent=$(cycle_times | sed -n 3p)
echo "mode 9 normal" >"$root/sim.ctl"
echo "mode 12 normal" >"$root/sim.ctl"
done_before=$(cycle_times | wc -l)
wait_for "[[ \$(cycle_times | wc -l) -ge $((done_before + 2)) ]]"
answered=$(cycle_times | sed -n "$((done_before + 2))p")
printf '%-34s %12s %14s\n' "poll cycle, poll 30 to poll 1" "emulated s" "real line s"
printf '%-34s %12.3f %14s\n' "30 silent ids" "$silent" "1.16"
printf '%-34s %12.3f %14s\n' "2 answering units, 28 silent" "$answered" \
  "$(awk 'BEGIN { printf "%.3f", 27 * 0.040 + 2 * (0.0073 + 0.005) }')"
