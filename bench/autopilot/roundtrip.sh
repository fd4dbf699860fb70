#!/usr/bin/env bash
# GMSG round trips over the autopilot link between two network namespaces
# (root only): a unit in one, tools/qlsim in the other; qlsim registers,
# authenticates and then sends status reports one at a time, each once the
# last one's answer came, and prints their mean and least round trip.
# Usage: bench/autopilot/roundtrip.sh [build-dir] [N]   (default build/test, 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
n=${2:-200}
korvid=$build/src/app/korvid
[[ -x $korvid ]] || { echo "$korvid is not built" >&2; exit 1; }
[[ $(id -u) == 0 ]] || { echo "network namespaces need root" >&2; exit 1; }
prefix=kvb$$-
dir=$(mktemp -d /tmp/korvid-qlbench-XXXXXX)
unit_pid=
cleanup() {
  [[ -n $unit_pid ]] && kill "$unit_pid" 2>/dev/null
  wait 2>/dev/null
  tests/system/netns.sh down "$prefix" 2 >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT
tests/system/netns.sh up "$prefix" 2
export KORVID_SCHED=normal KORVID_NO_WINDOW=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir -p "$dir/root"
ip netns exec "${prefix}1" env KORVID_ROOT="$dir/root" KORVID_IFACE=eth0 \
  KORVID_SERIAL=240115010011 "$korvid" nodisclaimer >"$dir/unit.log" 2>&1 &
unit_pid=$!
for _ in $(seq 1 600); do [[ -p $dir/root/dev/input/event0 ]] && break; sleep 0.1; done
sleep 2
KORVID_ROOT=$dir/root scripts/keys EXIT
printf '%s\n' "register 0x0201FFFF" "wait 1" "auth" "wait 1" "bench $n" "quit" >"$dir/script"
ip netns exec "${prefix}2" tools/qlsim/qlsim --script "$dir/script" --log "$dir/ql.log"
grep -E "bench" "$dir/ql.log" | tail -1
