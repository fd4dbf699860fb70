#!/usr/bin/env bash
# Boot time of a unit under a fresh root: process start to the first frame of
# the splash, and to the first view after the start-up screens (the splash
# stands 8 s unless a key ends it). Usage: bench/startup/boot_time.sh [korvid]
set -euo pipefail
program=${1:-build/test/src/app/korvid}
root=$(mktemp -d /tmp/korvid-boot-XXXXXX)
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$root"' EXIT
now() { date +%s.%N; }
start=$(now)
KORVID_ROOT=$root KORVID_SCHED=normal KORVID_NO_WINDOW=1 "$program" nodisclaimer >"$root/log" 2>&1 &
pid=$!
ctl() { [[ -p $root/host/control ]] && timeout 2 sh -c "echo '$1' > '$root/host/control'"; }
splash=""
while [[ -z $splash ]]; do
  if ctl "settings host/s.txt" 2>/dev/null && sleep 0.02 && grep -q "^CVEW .* 1$" "$root/host/s.txt" 2>/dev/null; then
    splash=$(now)
  fi
  sleep 0.02
done
view=""
while [[ -z $view ]]; do
  if ctl "settings host/s.txt" 2>/dev/null && sleep 0.05 && grep -q "^CCST .* 3$" "$root/host/s.txt" 2>/dev/null; then
    view=$(now)
  fi
  sleep 0.05
done
echo "boot to splash (first frame): $(echo "$splash - $start" | bc) s"
echo "boot to first view:           $(echo "$view - $start" | bc) s"
