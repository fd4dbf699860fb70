#!/usr/bin/env bash
# Generates the benchmark images, then times our decoder, opj_decompress and
# grk_decompress on them, all on one thread, and prints the ratios.
#   bench/jpeg2000/compare.sh [build-dir]
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON.
#
# Columns: ours_ms is the decode alone (Google Benchmark, bench_jpeg2000);
# opj_dec_ms is opj_decompress's own "decode time"; the *_run_ms columns are
# whole runs of a command-line decoder (read the file, decode, write the
# image to /dev/shm): jp2decode, opj_decompress and grk_decompress. The
# ratios compare like with like: opj_dec/ours, and the runs against jp2decode.
#
# The second table times the same three whole commands on the 4096 x 4096
# RGB photo, 9/7 at 20:1, full and at reduction 2, with the peak resident
# memory of each command (/usr/bin/time).
#
# The last line names the smallest ratio of each peer over all rows of both
# tables (above 1: ours is faster everywhere).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
if [[ ! -x "$build/bench/jpeg2000/bench_jpeg2000" || ! -x "$build/tools/jp2decode/jp2decode" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BUILD_BENCH=ON \
    -DKORVID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_jpeg2000 jp2decode >/dev/null
fi
bench=$build/bench/jpeg2000/bench_jpeg2000
cli=$build/tools/jp2decode/jp2decode
dir=$(mktemp -d /tmp/korvid_jp2_bench_XXXXXX)
out=$(mktemp -d /dev/shm/korvid_jp2_out_XXXXXX 2>/dev/null || mktemp -d /tmp/korvid_jp2_out_XXXXXX)
trap 'rm -rf "$dir" "$out"' EXIT

"$bench" --make-ppm 4096 4096 "$dir/photo.ppm"
"$bench" --make-ppm 2048 2048 "$dir/photo2k.ppm"
# 9/7, five decomposition levels, 64 x 64 code-blocks, lossy; 5/3 lossless in 512 x 512 tiles.
opj_compress -i "$dir/photo.ppm" -o "$dir/photo97.j2k" -I -n 6 -b 64,64 -r 8 >/dev/null
opj_compress -i "$dir/photo2k.ppm" -o "$dir/tiled53.j2k" -n 6 -t 512,512 >/dev/null
opj_compress -i "$dir/photo.ppm" -o "$dir/photo97_20.j2k" -I -r 20 >/dev/null
rm -f "$dir/photo.ppm" "$dir/photo2k.ppm"

source bench/timing.sh
opj_dec_ms() {
  for _ in 1 2 3; do
    OPJ_NUM_THREADS=1 opj_decompress -threads 1 "$@" 2>&1 | awk '/decode time/ { print $3 }'
  done | median3
}

ours=$(KORVID_JP2_BENCH_DIR=$dir "$bench" --benchmark_format=csv 2>/dev/null | grep '^"BM_' |
  awk -F, '{ gsub(/"/, "", $1); sub(/\/.*/, "", $1); print $1, $3 }')
ours_ms() { echo "$ours" | awk -v n="$1" '$1 == n { printf "%.0f", $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# Every ratio printed, as "peer ratio case" lines, for the last line.
ratios=$dir/ratios.txt
: >"$ratios"

printf '%-24s %8s %10s %8s %11s %11s %11s %9s %9s\n' case ours_ms opj_dec_ms opj/ours \
  ours_run_ms opj_run_ms grk_run_ms opj/ours grk/ours
row() {
  local name=$1 file=$2 reduce=$3 o od cr pr gr
  o=$(ours_ms "$name")
  od=$(opj_dec_ms -i "$dir/$file" -o "$out/o.raw" -r "$reduce")
  cr=$(run_ms "$cli" "$dir/$file" "$out/c.ppm" --reduce "$reduce")
  pr=$(run_ms env OPJ_NUM_THREADS=1 opj_decompress -threads 1 -i "$dir/$file" -o "$out/o.ppm" -r "$reduce")
  gr=$(run_ms grk_decompress -H 1 -i "$dir/$file" -o "$out/g.ppm" -r "$reduce")
  printf '%-24s %8s %10s %8s %11s %11s %11s %9s %9s\n' "$name" "$o" "$od" "$(ratio "$od" "$o")" \
    "$cr" "$pr" "$gr" "$(ratio "$pr" "$cr")" "$(ratio "$gr" "$cr")"
  printf 'opj %s %s\nopj %s %s\ngrk %s %s\n' "$(ratio "$od" "$o")" "$name/decode" \
    "$(ratio "$pr" "$cr")" "$name" "$(ratio "$gr" "$cr")" "$name" >>"$ratios"
}
row BM_Photo97_4096 photo97.j2k 0
row BM_Photo97_4096_Reduce2 photo97.j2k 2
row BM_Tiled53_2048 tiled53.j2k 0
row BM_Tiled53_2048_Reduce2 tiled53.j2k 2

# Whole commands: median wall time of three runs and the largest peak
# resident set, in MiB.
run_ms_peak() {
  local t=$dir/time.txt ms=() kb=0
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$t" "$@" >/dev/null 2>&1
    read -r sec k <"$t"
    ms+=("$(awk -v s="$sec" 'BEGIN { printf "%.0f", s * 1000 }')")
    ((k > kb)) && kb=$k
  done
  printf '%s %s\n' "$(printf '%s\n' "${ms[@]}" | median3)" "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
}
echo
printf '%-28s %14s %14s %14s %9s %9s\n' "photo 4096 RGB 9/7 20:1" "jp2decode" "opj -threads 1" \
  "grk -H 1" opj/ours grk/ours
printf '%-28s %14s %14s %14s\n' "" "ms / MiB" "ms / MiB" "ms / MiB"
for reduce in 0 2; do
  c=$(run_ms_peak "$cli" "$dir/photo97_20.j2k" "$out/c.ppm" --reduce "$reduce")
  p=$(run_ms_peak env OPJ_NUM_THREADS=1 opj_decompress -threads 1 -i "$dir/photo97_20.j2k" \
    -o "$out/o.ppm" -r "$reduce")
  g=$(run_ms_peak grk_decompress -H 1 -i "$dir/photo97_20.j2k" -o "$out/g.ppm" -r "$reduce")
  po=$(ratio "${p%% *}" "${c%% *}") go=$(ratio "${g%% *}" "${c%% *}")
  printf '%-28s %14s %14s %14s %9s %9s\n' "reduce $reduce" "${c/ / / }" "${p/ / / }" "${g/ / / }" \
    "$po" "$go"
  printf 'opj %s photo97_20/reduce%s\ngrk %s photo97_20/reduce%s\n' "$po" "$reduce" "$go" \
    "$reduce" >>"$ratios"
done

echo
lowest() { awk -v p="$1" '$1 == p && (n == 0 || $2 < m) { m = $2; c = $3; n = 1 } END { printf "%s %s (%s)", p, m, c }' "$ratios"; }
echo "lowest peer/ours ratio: $(lowest opj), $(lowest grk)"
