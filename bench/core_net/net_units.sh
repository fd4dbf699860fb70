#!/usr/bin/env bash
# GMSG round trips between two units on a private network (root only): the
# namespaces of the multi-unit tests (10.77.0.1 and 10.77.0.2 on one veth
# pair), a whole korvid unit in the first, and in the second the unit's GMSG
# tasks asking a mailbox of the first (its GPS service, 50560) COUNT times.
# Beside it, in the same run and between the same namespaces, the peer: a
# plain TCP echo of a message of the same size (tcp_echo), COUNT times; the
# last line is the ratio of the two medians.
# Both sides are measured alike: only after the unit has started and
# answered a warm-up of GMSG requests (its start-up work would otherwise
# fall on whichever side ran first), and in ROUNDS alternating rounds of
# COUNT / ROUNDS each, so that a change of load on the machine during the
# run falls on both; each median is taken over all its side's rounds.
# Bounded: each asker stops after COUNT replies, 5 s without one or 120 s in
# all; the unit, its root and the namespaces go at the end. The machine's
# load average is printed before and after the timed rounds: on a shared
# machine the hand-offs between threads that GMSG adds over the echo wait
# longer for a processor as the load grows, and the ratio with them.
#
#   bench/core_net/net_units.sh [BUILD] [COUNT] [ROUNDS]
#                                  (BUILD: build/bench, COUNT: 2000, ROUNDS: 4)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
count=${2:-2000}
rounds=${3:-4}
per_round=$(((count + rounds - 1) / rounds))
korvid=$build/src/app/korvid
asker=$build/bench/core_net/gmsg_asker
echo_prog=$build/bench/core_net/tcp_echo
netns=$here/../../tests/system/netns.sh
[[ $(id -u) == 0 ]] || { echo "network namespaces need root" >&2; exit 1; }
[[ -x $korvid && -x $asker && -x $echo_prog ]] ||
  { echo "build korvid, gmsg_asker and tcp_echo in $build first" >&2; exit 1; }
prefix=kvb$$-
root=$(mktemp -d /tmp/korvid-netbench-XXXXXX)
pid=""
echo_pid=""
cleanup() {
  [[ -n $pid ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
  [[ -n $echo_pid ]] && { kill "$echo_pid" 2>/dev/null; wait "$echo_pid" 2>/dev/null || true; }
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
# A warm-up of GMSG requests, not counted, lets the unit's start-up work
# pass before either side is timed.
timeout 150 ip netns exec "${prefix}2" "$asker" "$("$netns" addr 1)" 50560 500 >/dev/null
: >"$root/echo.samples"
: >"$root/gmsg.samples"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; round++)); do
  # The echo server ends with its connection: one a round.
  ip netns exec "${prefix}1" "$echo_prog" serve 40007 &
  echo_pid=$!
  timeout 150 ip netns exec "${prefix}2" "$echo_prog" ask "$("$netns" addr 1)" 40007 "$per_round" \
    "$root/echo.samples" >/dev/null
  wait "$echo_pid" || true
  echo_pid=""
  timeout 150 ip netns exec "${prefix}2" "$asker" "$("$netns" addr 1)" 50560 "$per_round" \
    "$root/gmsg.samples" >/dev/null
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# min, median, mean, p99 and max of one side's pooled times.
summary() {
  sort -n "$1" | awk -v what="$2" '{ v[NR] = $1; sum += $1 }
    END {
      if (NR == 0) exit 1
      p99 = int(NR * 0.99) + 1
      if (p99 > NR) p99 = NR
      printf "%s: %d\n  min %.0f us  median %.0f us  mean %.0f us  p99 %.0f us  max %.0f us\n",
        what, NR, v[1], v[int(NR / 2) + 1], sum / NR, v[p99], v[NR]
    }'
}
summary "$root/echo.samples" "TCP echo round trips ($rounds rounds)" | tee "$root/echo.txt"
summary "$root/gmsg.samples" "GMSG round trips ($rounds rounds)" | tee "$root/gmsg.txt"
median() { awk '/median/ { for (i = 1; i < NF; i++) if ($i == "median") print $(i + 1) }' "$1"; }
awk -v g="$(median "$root/gmsg.txt")" -v e="$(median "$root/echo.txt")" \
  'BEGIN { printf "GMSG median / TCP echo median: %.2f\n", g / e }'
