#!/usr/bin/env bash
# Resident memory of a running unit, started as scripts/run starts it (base
# map in its store, no card, `nodisclaimer`) under a fresh root, the quick
# set-up left with EXIT. Prints VmRSS and the smaps_rollup split (anonymous
# and file-backed) at rest, then, with --views, after every view has been
# shown once (each for VIEW_MS), and again once the unit has stood on its
# first view for REST_S seconds; --detail lists the
# mappings holding 512 KiB or more with each figure.
# The last line gives the resident memory at rest as a ratio to its limit
# (LIMIT_MIB, 40 MiB by default; 1 or less meets it).
# --card SPEC puts the card chartfixture writes from SPEC in slot 0 and feeds
# a fix (FIX, in the sentences' form) on the NMEA port, with the 3D chart on.
# Usage: bench/startup/memory.sh [--views] [--detail] [--card SPEC] [korvid [chartfixture]]
# (default: build/rel, a RelWithDebInfo build without sanitizers).
set -euo pipefail
cd "$(dirname "$0")/../.."
views=0
detail=0
card=""
while [[ ${1:-} == --* ]]; do
  case $1 in
    --views) views=1 ;;
    --detail) detail=1 ;;
    --card) card=$(realpath "$2"); shift ;;
  esac
  shift
done
program=$(realpath "${1:-build/rel/src/app/korvid}")
fixture=$(realpath "${2:-build/rel/tools/chartfixture/chartfixture}")
settle_s=${SETTLE_S:-20}
view_ms=${VIEW_MS:-4000}
rest_s=${REST_S:-40}
limit_mib=${LIMIT_MIB:-40}
rest_kib=""
source bench/unit.sh
unit_start mem "$card"
report() {
  local rss anon file
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$unit/status")
  rest_kib=${rest_kib:-$rss}
  anon=$(awk '/^Anonymous:/ { print $2 }' "/proc/$unit/smaps_rollup")
  file=$(awk '/^Rss:/ { r = $2 } /^Anonymous:/ { a = $2 } END { print r - a }' "/proc/$unit/smaps_rollup")
  printf '%-34s VmRSS %6.1f MiB  anonymous %6.1f MiB  file-backed %6.1f MiB  (load %s)\n' "$1" \
    "$(echo "$rss / 1024" | bc -l)" "$(echo "$anon / 1024" | bc -l)" "$(echo "$file / 1024" | bc -l)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  # The largest shares: resident KiB per mapped file (anonymous memory as
  # [anon], the heap and stacks by their names).
  if ((detail)); then
    awk '$1 ~ /^[0-9a-f]+-[0-9a-f]+$/ { name = NF >= 6 ? $6 : "[anon]" }
         $1 == "Rss:" { rss[name] += $2 }
         END { for (n in rss) if (rss[n] >= 512) printf "    %8.1f MiB  %s\n", rss[n] / 1024, n }' \
      "/proc/$unit/smaps" | sort -rn
  fi
}

unit_leave_quick_setup
first=$(setting CVEW)
if [[ -n $card ]]; then
  # A fix in the middle of the card's terrain (the system tests' bay), the
  # 3D chart on at a scale it draws.
  unit_feed_fix "${FIX:-4330.000,N,01020.000,E}"
  ctl "setting SP3E 1"
  ctl "setting SNBS 16"
fi
sleep "$settle_s"
report "at rest, ${card:+card }${card:-no card} (view $first)"
limit_line() {
  printf 'at rest %.1f MiB of the %s MiB limit: ratio %.3f\n' "$(echo "$rest_kib / 1024" | bc -l)" \
    "$limit_mib" "$(echo "$rest_kib / 1024 / $limit_mib" | bc -l)"
}
if ((!views)); then
  limit_line
  exit 0
fi

# Every view the unit knows (the VIEW key's rotation holds only those the
# unit's devices and cards offer), each asked for through CVEW, then the
# first one again.
seen=""
for id in $(sed -n 's/^ *[A-Z0-9_]*_VIEW_PRIORITY = \([0-9]*\),.*/\1/p' src/ui/client/u_view.h) "$first"; do
  ((id > 3)) || continue
  ctl "setting CVEW $id"
  sleep "$(echo "$view_ms / 1000" | bc -l)"
  seen="$seen $(setting CVEW)"
done
echo "views shown:$seen"
# The unit refuses through CVEW the views it does not offer now; the VIEW
# key walks its rotation, until it is back at the first view.
seen=""
for _ in $(seq 80); do
  keys VIEW
  sleep "$(echo "$view_ms / 1000" | bc -l)"
  v=$(setting CVEW)
  seen="$seen $v"
  [[ $v == "$first" ]] && break
done
echo "views shown by the VIEW key:$seen"
report "every view used once"
sleep "$rest_s"
report "back at rest ${rest_s} s later"
limit_line
