#!/usr/bin/env bash
# Network namespaces for multi-unit tests (root only).
#
#   netns.sh up PREFIX N [hub]
#                             namespaces PREFIX1..PREFIXN, each with a link
#                             called eth0 holding 10.77.0.<i>/24 and the
#                             multicast route on it; two units share one veth
#                             pair, more (or two with "hub") meet on a bridge
#                             in the namespace PREFIXhub, so that one unit's
#                             link can go down without the others'
#   netns.sh down PREFIX N    removes them (and every link in them)
#   netns.sh addr I           the address of unit I
#   netns.sh serv PREFIX I    gives unit I's eth0 a second address, labelled
#                             eth0:serv (the radar master's alias)
#   netns.sh servaddr I       that second address
#
# Each eth0 also carries a route to 255.255.255.255: without it a datagram
# to the limited broadcast address (the radar sensor's commands) fails with
# ENETUNREACH in a namespace that has no default route.
#
# Everything stays inside the namespaces: the host's own interfaces are not
# touched, so no unit traffic can reach the machine's network.
set -euo pipefail

addr() { echo "10.77.0.$1"; }
servaddr() { echo "10.77.0.$((100 + $1))"; }

# One ip process per namespace (a batch of commands each): a test sets up
# and takes down its namespaces every time, and an ip start costs more than
# the change it makes.
up() {
  local prefix=$1 n=$2 hub=${3:-} i
  for ((i = 1; i <= n; i++)); do echo "netns add $prefix$i"; done | ip -batch -
  if ((n == 2)) && [[ "$hub" != hub ]]; then
    ip link add eth0 netns "${prefix}1" type veth peer name eth0 netns "${prefix}2"
  else
    ip netns add "${prefix}hub"
    {
      echo "link add br0 type bridge"
      echo "link set br0 up"
      for ((i = 1; i <= n; i++)); do
        echo "link add p$i type veth peer name eth0 netns $prefix$i"
        echo "link set p$i master br0 up"
      done
    } | ip -n "${prefix}hub" -batch -
  fi
  for ((i = 1; i <= n; i++)); do
    printf '%s\n' "link set lo up" "addr add $(addr "$i")/24 dev eth0" "link set eth0 up" \
      "route add 224.0.0.0/4 dev eth0" "route add 255.255.255.255/32 dev eth0" |
      ip -n "$prefix$i" -batch -
  done
}

serv() {
  ip -n "$1$2" addr add "$(servaddr "$2")/24" dev eth0 label eth0:serv
}

down() {
  local prefix=$1 n=$2 i
  # -force: a namespace that is already gone does not stop the others going.
  {
    for ((i = 1; i <= n; i++)); do echo "netns del $prefix$i"; done
    echo "netns del ${prefix}hub"
  } | ip -force -batch - 2>/dev/null || true
}

case "${1:-}" in
  up) up "$2" "$3" "${4:-}" ;;
  down) down "$2" "$3" ;;
  addr) addr "$2" ;;
  serv) serv "$2" "$3" ;;
  servaddr) servaddr "$2" ;;
  *) echo "usage: $0 up PREFIX N [hub] | down PREFIX N | addr I | serv PREFIX I | servaddr I" >&2; exit 64 ;;
esac
