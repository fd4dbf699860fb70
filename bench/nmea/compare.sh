#!/usr/bin/env bash
# Sentences parsed per second by the NMEA task's framing and parsers and by
# gpsd's gpsdecode, on the same generated log, in one run; prints the ratio.
#   bench/nmea/compare.sh [build-dir] [seconds-of-log]
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON.
#
# ours is the parse alone (Google Benchmark over the log held in memory);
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

ours=$(KORVID_NMEA_BENCH_LOG=$log "$build/bench/nmea/bench_nmea" --benchmark_format=csv \
  --benchmark_min_time=2 2>/dev/null | grep '^"BM_ParseLog' | awk -F, '{ print $3 }')
gpsd_ms=$(for _ in 1 2 3; do
  s=$(date +%s%N)
  gpsdecode <"$log" >/dev/null 2>&1
  e=$(date +%s%N)
  echo $(((e - s) / 1000000))
done | sort -n | sed -n 2p)
awk -v n="$sentences" -v o="$ours" -v g="$gpsd_ms" 'BEGIN {
  ours = n / (o / 1000); gpsd = n / (g / 1000)
  printf "%-10s %10s %12s %16s\n", "parser", "sentences", "ms", "sentences/s"
  printf "%-10s %10d %12.1f %16.0f\n", "korvid", n, o, ours
  printf "%-10s %10d %12.1f %16.0f\n", "gpsdecode", n, g, gpsd
  printf "korvid / gpsdecode: %.2f\n", ours / gpsd
}'
