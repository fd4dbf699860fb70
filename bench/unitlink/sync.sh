#!/usr/bin/env bash
# The unit link's whole-set transfers on a running unit, beside the time the
# same registers take on the wire at 115200 baud (Modbus ASCII: a read of n
# registers is 17 characters out and 11 + 4n back, 10 bits a character):
#  - the participation check over a full waypoint table: 2950 hashes read in
#    blocks of 50 from 0x6000 (a unit not taking part, gwsim --mode-a 5, with
#    a few waypoints of its own so that there is something to compare);
#  - an in-order receive of 500 waypoints at 0x1001.. ("Keep Data on the
#    Network" from the sync menu of a unit whose link is at sequence 7).
# Times come from gwsim's log: the first request of the transfer to the
# last. The pseudo-terminals do not pace the bytes, so the figures are the
# unit's and gwsim's own turn-around; the wire time is what a real cable
# adds at least.
# Usage: bench/unitlink/sync.sh [build-dir]   (default build/test)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
korvid=$build/src/app/korvid
[[ -x $korvid ]] || { echo "$korvid is not built" >&2; exit 1; }
dir=$(mktemp -d /tmp/korvid-syncbench-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export KORVID_SCHED=normal KORVID_NO_WINDOW=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
wait_for() { for _ in $(seq 1 2400); do eval "$1" && return 0; sleep 0.05; done; return 1; }

# One unit (seeded with WAYPOINTS of its own) on one head of gwsim (ARGS).
start() { # name own-waypoints gwsim-args...
  local u=$1 own=$2
  shift 2
  mkdir -p "$dir/$u"
  local seed=()
  for ((i = 0; i < own; ++i)); do seed+=(--waypoint "OWN$i,$((100 * i)),700"); done
  ((own == 0)) || tools/navseed/navseed "$dir/$u" "${seed[@]}"
  KORVID_ROOT=$dir/$u "$korvid" nodisclaimer >"$dir/$u/log" 2>&1 &
  pids+=($!)
  wait_for "[[ -p $dir/$u/host/control && -e $dir/$u/host/ttyS1 ]]"
  wait_for "grep -q 'started task 69 ' $dir/$u/log"
  /usr/bin/python3 tools/gwsim/gwsim "$dir/$u/host/ttyS1" - --log "$dir/$u.gw" "$@" &
  pids+=($!)
}
link_waypoints() { # n: gwsim arguments of n link waypoints
  for ((i = 0; i < $1; ++i)); do printf -- '--waypoint LINK%d,%d,900 ' "$i" $((100 * i)); done
}
# Seconds from the first request matching FIRST to the last matching LAST.
span() { # log first last
  awk -v f="$2" -v l="$3" '$0 ~ f && !t { t = $1 } $0 ~ l { e = $1 } END { printf "%.2f", e - t }' "$1"
}
wire() { # reads registers-per-read
  awk -v n="$1" -v r="$2" 'BEGIN { printf "%.2f", n * (17 + 11 + 4 * r) * 10 / 115200 }'
}

# shellcheck disable=SC2046
start check 10 --mode-a 5 $(link_waypoints 2950)
wait_for "grep -q 'reg $((0x6000 + 2900)) count 50' $dir/check.gw 2>/dev/null" ||
  { echo "no participation check" >&2; exit 1; }
check=$(span "$dir/check.gw" "reg 24576 count" "reg $((0x6000 + 2900)) count 50")

# shellcheck disable=SC2046
start recv 0 --sequence 7 $(link_waypoints 500)
wait_for "grep -q 'synchronisation offered' $dir/recv/log" || { echo "no sync menu" >&2; exit 1; }
layer_keys() {
  echo "keys host/k.txt" >"$dir/recv/host/control"
  sleep 0.3
  grep -q '^CURSOR M_GATEWAY_NAV' "$dir/recv/host/k.txt" 2>/dev/null && return 0
  # An alarm box over the view keeps the keys until closed.
  grep -q '^EXIT M_ALARM' "$dir/recv/host/k.txt" 2>/dev/null && KORVID_ROOT=$dir/recv scripts/keys EXIT
  return 1
}
wait_for layer_keys || { echo "the sync menu has no keys" >&2; exit 1; }
KORVID_ROOT=$dir/recv scripts/keys DOWN DOWN RIGHT RIGHT
wait_for "grep -q 'reg $((0x1000 + 500)) count 15' $dir/recv.gw 2>/dev/null" ||
  { echo "the receive did not end" >&2; exit 1; }
recv=$(span "$dir/recv.gw" "reg 4097 count 15" "reg $((0x1000 + 500)) count 15")

printf '%-52s %8s %8s\n' "transfer (s)" "unit" "wire"
printf '%-52s %8s %8s\n' "participation check: 2950 hashes in 59 blocks" "$check" "$(wire 59 50)"
printf '%-52s %8s %8s\n' "in-order receive of 500 waypoints" "$recv" "$(wire 500 15)"
