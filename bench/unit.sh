# A running unit for the bench scripts that watch one from outside (sourced):
# started under a fresh root as scripts/run starts it, driven through its
# control FIFO and keypad, stopped and its root removed when the script ends.
# The sourcing script sets program and fixture (korvid and chartfixture, full
# paths) before unit_start; unit_start sets root, run (the start script) and
# unit (the unit's process).
# shellcheck shell=bash disable=SC2154 # program and fixture come from the sourcing script
root=""
run=""
unit=""
feeder=""

# Stops the fix feeder and the unit, or whatever the start script runs when
# the unit was not found, and removes the root.
unit_cleanup() {
  [[ -n $feeder ]] && kill "$feeder" 2>/dev/null
  if [[ -n $run ]]; then
    for p in ${unit:-$(ps -o pid= --ppid "$run")}; do kill "$p" 2>/dev/null; done
    kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
  fi
  [[ -n $root ]] && rm -rf "$root" "$root.log"
  return 0
}

# unit_start NAME [CARD_SPEC]: a unit under a fresh root /tmp/korvid-NAME-*,
# with the card chartfixture writes from CARD_SPEC in slot 0; returns once
# the unit has started its tasks. The log is $root.log.
unit_start() {
  root=$(mktemp -d "/tmp/korvid-$1-XXXXXX")
  trap unit_cleanup EXIT
  if [[ -n ${2:-} ]]; then
    "$fixture" "$2" "$root/cards/0" >/dev/null
  fi
  KORVID_ROOT=$root KORVID_NO_WINDOW=1 KORVID_RUN_BIN=$program KORVID_RUN_CHARTFIXTURE=$fixture \
    scripts/run nodisclaimer >"$root.log" 2>&1 &
  run=$!
  for _ in $(seq 600); do
    grep -q "started task 69 " "$root.log" 2>/dev/null && break
    sleep 0.1
  done
  for p in $(ps -o pid= --ppid "$run"); do
    [[ $(readlink "/proc/$p/exe" 2>/dev/null) == "$program" ]] && unit=$p
  done
  [[ -n $unit ]] || {
    echo "$1: no unit started" >&2
    tail "$root.log" >&2
    exit 1
  }
}

# One line to the control FIFO; false while the unit has none.
ctl() { [[ -p $root/host/control ]] && timeout 2 sh -c "echo '$1' > '$root/host/control'"; }

# A dump of the control FIFO (settings, menu, display, chart3d ...), once the
# unit has written it whole; nothing while the unit does not answer.
dump() {
  rm -f "$root/host/d.txt"
  ctl "$1 host/d.txt" || return 0
  for _ in $(seq 50); do
    [[ -s $root/host/d.txt ]] && break
    sleep 0.05
  done
  sleep 0.1
  cat "$root/host/d.txt" 2>/dev/null || true
}

# One settings item as the unit holds it now.
setting() { dump settings | awk -v k="$1" '$1 == k { print $3 }'; }

keys() { KORVID_ROOT=$root scripts/keys "$@"; }

# The quick set-up of a first start: EXIT until no menu is open and the
# start-up views are gone.
unit_leave_quick_setup() {
  local v
  for _ in $(seq 60); do
    v=$(setting CVEW)
    if [[ -n $v && $v != 1 && $v != 2 && $v != 3 && $(dump menu | head -1) == "menu none" ]]; then
      break
    fi
    keys EXIT
    sleep 0.5
  done
}

# unit_feed_fix POSITION: a fix at POSITION (as the sentences write it,
# "4330.000,N,01020.000,E"), standing still on course 30, fed on the NMEA
# port twice a second until the script ends.
unit_feed_fix() {
  local fix
  fix=$(FIX=$1 python3 -c '
import functools, os
for body in ("GPGGA,000000," + os.environ["FIX"] + ",1,08,0.9,1.0,M,0.0,M,,",
             "GPRMC,000000,A," + os.environ["FIX"] + ",0.0,30.0,121226,,,A"):
    print("$%s*%02X\r" % (body, functools.reduce(lambda a, c: a ^ ord(c), body, 0)))')
  (while :; do echo "$fix" >"$root/host/ttyS0"; sleep 0.5; done) &
  feeder=$!
}
