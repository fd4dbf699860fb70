#!/usr/bin/env bash
# AIS sentences decoded per second: the unit's decoder beside gpsd's
# gpsdecode on the same generated log, in one run.
#   bench/nmea/ais/compare.sh [build-dir] [sentences] [vessels]
# A fleet of more vessels than the pool holds (150) makes most reports
# those of a vessel the pool must make room for.
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON.
#
# Rows: the decoder in-process (Google Benchmark, bench_ais): decode alone,
# and the NMEA task's whole path with the collision values of the pool;
# then whole runs over the log file of aiscat and of gpsdecode (read, check,
# decode, print), median of three. The ratio is sentences per second over
# gpsdecode's.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build/bench}
count=${2:-100000}
vessels=${3:-120}
if [[ ! -x "$build/bench/nmea/ais/bench_ais" || ! -x "$build/tools/aiscat/aiscat" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BUILD_BENCH=ON \
    -DKORVID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_ais aiscat >/dev/null
fi
log=$(mktemp /tmp/korvid_ais_bench_XXXXXX.nmea)
trap 'rm -f "$log"' EXIT
python3 tools/aisgen/aisgen.py bench --seed 2 --count "$count" --vessels "$vessels" >"$log"
lines=$(wc -l <"$log")

source bench/timing.sh
rate() { awk -v n="$lines" -v ms="$1" 'BEGIN { printf "%.0f", (ms > 0 ? n * 1000 / ms : 0) }'; }

gpsd_ms=$(run_ms sh -c "gpsdecode < '$log'")
cat_ms=$(run_ms "$build/tools/aiscat/aiscat" "$log")
bench=$(KORVID_AIS_BENCH_LOG=$log "$build/bench/nmea/ais/bench_ais" --benchmark_format=csv 2>/dev/null |
  grep '^"BM_' | awk -F, '{ gsub(/"/, "", $1); print $1, $3 }')
ms_of() { echo "$bench" | awk -v n="$1" '$1 == n { printf "%.0f", $2 }'; }
gpsd_rate=$(rate "$gpsd_ms")

printf '%s sentences from %s vessels\n' "$lines" "$vessels"
printf '%-34s %9s %14s %9s\n' case ms sentences/s vs_gpsd
row() {
  local r
  r=$(rate "$2")
  printf '%-34s %9s %14s %9s\n' "$1" "$2" "$r" "$(awk -v a="$r" -v b="$gpsd_rate" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}
row "decoder in-process" "$(ms_of BM_DecodeLog)"
row "NMEA task path, with CPA/TCPA" "$(ms_of BM_NmeaTaskPath)"
row "aiscat run" "$cat_ms"
row "gpsdecode run" "$gpsd_ms"
