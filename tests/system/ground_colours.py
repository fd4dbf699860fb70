#!/usr/bin/env python3
"""Checks that the 3D frame's ground is coloured by the elevation colour map.

    ground_colours.py SCREEN.raw TOP BOTTOM LEFT RIGHT

SCREEN.raw is an 800 x 480 RGB565 screen (top row first, little-endian).
The colour map comes from the seven stops through the chart tests' own
oracle (tests/chart/colormap_oracle.py): row j, a height class, between
the stops around it; column k, the relief shade, that colour scaled by
k / 256 into RGB565. The tiles' textures are sampled with linear
filtering, so a ground pixel is a blend of neighbouring texels: it must lie within one step per channel of some
entry of the map. Pixels of the rectangle TOP..BOTTOM, LEFT..RIGHT (screen
rows from the top) are checked; at least 97 % must match (the overlay's
boat and symbols take the rest). Prints the share; exit 1 below it.
"""
import os
import struct
import subprocess
import sys

W, H = 800, 480
# The colour map as the chart tests' oracle computes it from the stops.
ORACLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "chart",
                      "colormap_oracle.py")


def entries():
    rows = subprocess.run([sys.executable, ORACLE], check=True, capture_output=True,
                          text=True).stdout.split("\n")
    return {(v >> 11, (v >> 5) & 63, v & 31)
            for line in rows if line for v in map(int, line.split())}


def main():
    raw = sys.argv[1]
    top, bottom, left, right = (int(v) for v in sys.argv[2:6])
    px = struct.unpack("<%dH" % (W * H), open(raw, "rb").read()[: W * H * 2])
    mapped = entries()
    near = set()
    for r, g, b in mapped:
        for dr in (-1, 0, 1):
            for dg in (-1, 0, 1):
                for db in (-1, 0, 1):
                    near.add((r + dr, g + dg, b + db))
    total = hits = 0
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            p = px[y * W + x]
            total += 1
            hits += ((p >> 11, (p >> 5) & 63, p & 31) in near)
    share = hits / total if total else 0.0
    print("%d of %d ground pixels in the colour map (%.1f %%)" % (hits, total, 100 * share))
    sys.exit(0 if total and share >= 0.97 else 1)


if __name__ == "__main__":
    main()
