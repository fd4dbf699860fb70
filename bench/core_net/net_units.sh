#!/usr/bin/env bash
# GMSG round trips between two units on a private network (root only): the
# namespaces of the multi-unit tests (10.77.0.1 and 10.77.0.2 on one veth
# pair), a whole korvid unit in the first, and in the second the unit's GMSG
# tasks asking a mailbox of the first (its GPS service, 50560) COUNT times.
# Bounded: the asker stops after COUNT replies, 5 s without one or 120 s in
# all; the unit, its root and the namespaces go at the end.
#
#   bench/core_net/net_units.sh [BUILD] [COUNT]    (BUILD: build/bench, COUNT: 2000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
count=${2:-2000}
korvid=$build/src/app/korvid
asker=$build/bench/core_net/gmsg_asker
netns=$here/../../tests/system/netns.sh
[[ $(id -u) == 0 ]] || { echo "network namespaces need root" >&2; exit 1; }
[[ -x $korvid && -x $asker ]] || { echo "build korvid and gmsg_asker in $build first" >&2; exit 1; }
prefix=kvb$$-
root=$(mktemp -d /tmp/korvid-netbench-XXXXXX)
pid=""
cleanup() {
  [[ -n $pid ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
  "$netns" down "$prefix" 2 >/dev/null 2>&1 || true
  rm -rf "$root"
}
trap cleanup EXIT
"$netns" up "$prefix" 2
# The unit that answers, on its own link only.
ip netns exec "${prefix}1" env KORVID_ROOT="$root" KORVID_IFACE=eth0 KORVID_SERIAL=240115010011 \
  KORVID_SCHED=normal KORVID_NO_WINDOW=1 "$korvid" nodisclaimer >"$root/unit.log" 2>&1 &
pid=$!
# Its GPS service listens once the unit is on the network.
for ((i = 0; i < 600; i++)); do
  ip netns exec "${prefix}1" ss -ltn 2>/dev/null | grep -q ':50560 ' && break
  kill -0 "$pid" 2>/dev/null || { echo "the unit ended:" >&2; tail -20 "$root/unit.log" >&2; exit 1; }
  sleep 0.1
done
ip netns exec "${prefix}1" ss -ltn | grep -q ':50560 ' || { echo "the unit did not listen on 50560" >&2; exit 1; }
timeout 150 ip netns exec "${prefix}2" "$asker" "$("$netns" addr 1)" 50560 "$count"
