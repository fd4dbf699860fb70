#!/usr/bin/env bash
# Two units in two network namespaces joined by a veth pair called eth0:
# a request and its reply, status 2 for an unknown message, status 3 after
# 3 s from a silent peer, a 2500-byte message as three multicast datagrams,
# and an SLP registration found by the other unit, decoded by tshark.
#
#   net_two_units.sh PATH-TO-test_system_net
# Exit 77 (skipped) without root or without the tools; under CI (KORVID_CI
# set by .ci/run) that is a failure instead.
set -uo pipefail
unit=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "SKIP: $1"
  if [[ -n "${KORVID_CI:-}" && "${KORVID_CI}" != 0 ]]; then echo "FAIL: missing under CI"; exit 1; fi
  exit 77
}
if [[ $(id -u) != 0 ]]; then skip "needs root for network namespaces"; fi
for tool in ip tshark; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
prefix="kvn$$-"
work=$(mktemp -d)
cleanup() {
  [[ -n "${capture_pid:-}" ]] && kill "$capture_pid" 2>/dev/null
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  "$here/netns.sh" down "$prefix" 2
  rm -rf "$work"
}
trap cleanup EXIT
"$here/netns.sh" up "$prefix" 2 || skip "cannot create network namespaces"

# Capture on the server's side of the link.
ip netns exec "${prefix}2" tshark -q -i eth0 -w "$work/link.pcap" -f "udp" >"$work/capture.log" 2>&1 &
capture_pid=$!
for _ in $(seq 50); do grep -q "Capturing on" "$work/capture.log" 2>/dev/null && break; sleep 0.1; done

export KORVID_IFACE=eth0 KORVID_SCHED=normal
ip netns exec "${prefix}2" env KORVID_ROOT="$work/u2" "$unit" serve 60 >"$work/server.log" 2>&1 &
server_pid=$!
sleep 1
ip netns exec "${prefix}1" env KORVID_ROOT="$work/u1" timeout 90 "$unit" client >"$work/client.log" 2>&1
client_rc=$?
wait "$server_pid"
server_rc=$?
server_pid=
sleep 1
kill "$capture_pid" 2>/dev/null; wait "$capture_pid" 2>/dev/null; capture_pid=

fail=0
check() { # name expected actual
  if [[ "$2" == "$3" ]]; then echo "ok   $1: $3"; else echo "FAIL $1: expected $2, got $3"; fail=1; fi
}
value() { grep "^RESULT $2 " "$work/$1.log" | tail -1 | cut -d' ' -f3-; }
check "client exit" 0 "$client_rc"
check "server exit" 0 "$server_rc"
check "SLP registration found" "service:ethhost.veldrane://$("$here/netns.sh" addr 2):50496/NULL" "$(value client slp-found)"
check "reply to a request" 42 "$(value client reply)"
check "unknown message" 2 "$(value client unknown-status)"
check "silent peer" 3 "$(value client silent-status)"
ms=$(value client silent-ms)
if [[ -n "$ms" && "$ms" -ge 2700 ]]; then echo "ok   status 3 after $ms ms"; else echo "FAIL status 3 came after ${ms:-?} ms"; fail=1; fi
check "segmented message reassembled" 2500 "$(value server sudp-bytes)"
check "segmented message intact" yes "$(value server sudp-intact)"

# Wireshark's view of the link.
tshark -r "$work/link.pcap" -Y srvloc -V >"$work/slp.txt" 2>&1
grep -q "Service Request" "$work/slp.txt" && grep -q "Service Reply" "$work/slp.txt" &&
  grep -q "service:ethhost.veldrane://10.77.0.2:50496/NULL" "$work/slp.txt" && ! grep -q "Malformed" "$work/slp.txt"
check "tshark decodes the SLP exchange" 0 $?
parts=$(tshark -r "$work/link.pcap" -Y "ip.dst==239.255.77.1 && udp.length==1048" 2>/dev/null | wc -l)
if ((parts >= 3 && parts % 3 == 0)); then echo "ok   2500 bytes crossed as 1040-byte datagrams ($parts seen, 3 per message)";
else echo "FAIL multicast datagrams: $parts"; fail=1; fi

if ((fail)); then
  echo "--- client"; cat "$work/client.log"; echo "--- server"; cat "$work/server.log"
  echo "--- tshark"; head -100 "$work/slp.txt"
fi
exit $fail
