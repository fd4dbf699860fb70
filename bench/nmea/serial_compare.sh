#!/usr/bin/env bash
# The serial receive path of a running unit beside gpsd's gpsdecode (and the
# gpsd daemon, when installed), in one run: CPU per sentence at the GPS
# port's full rate, and sentences written
# against sentences parsed at full rate and at 38400 baud (the GPS port
# alone, and the AIS port beside a receiver that never answers the unit's
# identification). Details in serial_feed.py.
#   bench/nmea/serial_compare.sh [build-dir] [runs] [full-sentences] [paced-seconds]
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON. Each run starts fresh
# units; ratios are taken within a run. Needs python3, socat and gpsdecode
# (Debian gpsd-clients); everything stays on ptys under temporary roots.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
runs=${2:-3}
full=${3:-50000}
paced=${4:-30}
if [[ ! -x "$build/src/app/korvid" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BUILD_BENCH=ON \
    -DKORVID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target korvid >/dev/null
fi
for tool in gpsdecode socat python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
dir=$(mktemp -d /tmp/korvid_serial_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
# Five epochs a second of GGA, RMC, HDG, HDT and VTG, GSA and GSV each second:
# enough seconds for the full-rate case's sentences.
python3 tools/nmealog/make_nmea_log.py "$dir/log.nmea" --rate 5 --seconds $((full / 29 + 60))
python3 tools/aisgen/aisgen.py bench --seed 7 --count 2000 >"$dir/fleet.ais"
for run in $(seq "$runs"); do
  echo "run $run"
  python3 bench/nmea/serial_feed.py "$build/src/app/korvid" "$dir/log.nmea" "$dir/fleet.ais" \
    --full-sentences "$full" --paced-seconds "$paced"
done
