#!/usr/bin/env bash
# Makes a 4096 x 4096 synthetic photo as TPG (256-pixel tiles), tiled JPEG
# 2000 (opj_compress -t 256,256) and one JPEG, then times our reads of a
# 1024 x 768 region at full size and at 1/4, cold and warm cache, beside
# djpeg -crop -scale and opj_decompress -r -d on the same region.
#   bench/terrain/compare.sh [build-dir]
# The build directory (default build/bench) is configured here when needed,
# as a release build with -DKORVID_BUILD_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
if [[ ! -x "$build/bench/terrain/bench_iit" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BUILD_BENCH=ON \
    -DKORVID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_iit >/dev/null
fi
dir=$(mktemp -d /tmp/korvid_iit_bench_XXXXXX)
out=$(mktemp -d /dev/shm/korvid_iit_out_XXXXXX 2>/dev/null || mktemp -d /tmp/korvid_iit_out_XXXXXX)
trap 'rm -rf "$dir" "$out"' EXIT

/usr/bin/python3 - "$dir" <<'PY'
import sys
from PIL import Image, ImageDraw
n = 4096
row = bytes(v for x in range(n) for v in (x * 255 // n, 0, 0))
im = Image.frombytes("RGB", (n, n), row * n)
g = Image.linear_gradient("L").resize((n, n))
im = Image.merge("RGB", (im.getchannel(0), g, g.transpose(Image.Transpose.ROTATE_90)))
d = ImageDraw.Draw(im)
for k in range(0, n, 97):
    d.ellipse((k, (k * 7) % n, k + 180, (k * 7) % n + 120), outline=(255, 255, 255), width=3)
im.save(sys.argv[1] + "/photo.ppm")
im.save(sys.argv[1] + "/photo.jpg", quality=90)
PY
/usr/bin/python3 tools/tpgwrite/tpgwrite.py write "$dir/photo.ppm" "$dir/photo.tpg" --quality 90
opj_compress -i "$dir/photo.ppm" -o "$dir/tiled.jp2" -t 256,256 -I -r 20 >/dev/null
rm -f "$dir/photo.ppm"

source bench/timing.sh
KORVID_IIT_BENCH_DIR=$dir "$build/bench/terrain/bench_iit" --benchmark_format=console 2>/dev/null
echo
printf '%-34s %8s\n' "peer command, same region" "run_ms"
# djpeg crops in the scaled picture's pixels.
for f in 1 4; do
  crop="$((1024 / f))x$((768 / f))+$((1000 / f))+$((1500 / f))"
  printf '%-34s %8s\n' "djpeg -crop -scale 1/$f (one JPEG)" \
    "$(run_ms djpeg -dct fast -scale "1/$f" -crop "$crop" -outfile "$out/d.ppm" "$dir/photo.jpg")"
done
for r in 0 2; do
  printf '%-34s %8s\n' "opj_decompress -r $r -d (tiled)" \
    "$(run_ms env OPJ_NUM_THREADS=1 opj_decompress -threads 1 -i "$dir/tiled.jp2" -o "$out/o.ppm" \
      -r "$r" -d 1000,1500,2024,2268)"
done
