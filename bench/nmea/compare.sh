#!/usr/bin/env bash
# Sentences parsed per second by the NMEA task's framing and parsers and by
# gpsd's gpsdecode, on the same generated log, in one run; prints the ratio.
#   bench/nmea/compare.sh [build-dir] [seconds-of-log]
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON.
#
# ours is the receive path alone (Google Benchmark over the log held in
# memory: the bytes through the serial task's receive queue, framing,
# parsers and settings writes); the byte queue's share is shown apart.
# gpsdecode's figure is a whole run (read stdin, decode, write JSON to
# /dev/null), median of three: its start-up is small against a log this long.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
seconds=${2:-20000}
if [[ ! -x "$build/bench/nmea/bench_nmea" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BUILD_BENCH=ON \
    -DKORVID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_nmea >/dev/null
fi
command -v gpsdecode >/dev/null || { echo "gpsdecode (Debian gpsd-clients) is not installed" >&2; exit 1; }
dir=$(mktemp -d /tmp/korvid_nmea_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
log=$dir/log.nmea
python3 tools/nmealog/make_nmea_log.py "$log" --rate 5 --seconds "$seconds"
sentences=$(grep -c '^\$' "$log")

source bench/timing.sh
bench=$(KORVID_NMEA_BENCH_LOG=$log "$build/bench/nmea/bench_nmea" --benchmark_format=csv \
  --benchmark_min_time=2 2>/dev/null | grep '^"BM_' | awk -F, '{ gsub(/"/, "", $1); print $1, $3 }')
ours=$(echo "$bench" | awk '$1 == "BM_ParseLog" { print $2 }')
queue=$(echo "$bench" | awk '$1 == "BM_ByteQueue" { print $2 }')
gpsd_ms=$(run_ms sh -c "gpsdecode < '$log'")
awk -v n="$sentences" -v o="$ours" -v q="$queue" -v g="$gpsd_ms" 'BEGIN {
  ours = n / (o / 1000); gpsd = n / (g / 1000)
  printf "%-10s %10s %12s %16s\n", "parser", "sentences", "ms", "sentences/s"
  printf "%-10s %10d %12.1f %16.0f\n", "korvid", n, o, ours
  printf "%-10s %10d %12.1f %16.0f\n", "gpsdecode", n, g, gpsd
  printf "korvid / gpsdecode: %.2f\n", ours / gpsd
  printf "of korvid'\''s time, the byte queue alone: %.1f ms (%.0f %%)\n", q, 100 * q / o
}'
