#!/usr/bin/env python3
"""Checks that symbols lie where PROJ's Mercator puts them on a chart pane.

    overlay_position_check.py SCREEN.raw CENTRE_X_MM CENTRE_Y_MM ICPM CX CY COLOUR LAT LON [LAT LON ...]

SCREEN.raw is an 800 x 480 RGB565 screen (top row first, little-endian).
The view centre is at map metres (CENTRE_X_MM, CENTRE_Y_MM), drawn at frame
pixel (CX, CY) (y from the bottom row), at ICPM pixels per 2^20 map metres.
Map metres are a Mercator projection on a sphere of radius 6378388 m of the
reduced latitude (tan f = 0.9932811555305968 tan lat): pyproj projects each
LAT LON (degrees). Around each expected pixel the pixels of COLOUR (an
RGB565 value, the symbol's fill) are found within 15 pixels; the centre of
their bounding box must lie within 2 pixels of the expected one. Prints
what it found; exit 1 on a miss.
"""
import math
import struct
import sys

from pyproj import Proj

W, H = 800, 480


def main():
    raw, cx_mm, cy_mm, icpm, cx, cy, colour = sys.argv[1:8]
    cx_mm, cy_mm, icpm, cx, cy = int(cx_mm), int(cy_mm), int(icpm), int(cx), int(cy)
    colour = int(colour, 0)
    coords = [float(v) for v in sys.argv[8:]]
    data = open(raw, "rb").read()
    px = struct.unpack("<%dH" % (W * H), data[: W * H * 2])
    merc = Proj("+proj=merc +R=6378388 +no_defs")
    scale = icpm / float(1 << 20)
    misses = 0
    for lat, lon in zip(coords[0::2], coords[1::2]):
        reduced = math.degrees(math.atan(0.9932811555305968 * math.tan(math.radians(lat))))
        x, y = merc(lon, reduced)
        fx = cx + (x - cx_mm) * scale
        fy = cy + (y - cy_mm) * scale
        row = H - 1 - fy
        found = [
            (c, r)
            for r in range(int(row) - 15, int(row) + 16)
            for c in range(int(fx) - 15, int(fx) + 16)
            if 0 <= r < H and 0 <= c < W and px[r * W + c] == colour
        ]
        if not found:
            print("%.6f %.6f: nothing of 0x%04X near (%.1f, %.1f)" % (lat, lon, colour, fx, fy))
            misses += 1
            continue
        mx = (min(c for c, _ in found) + max(c for c, _ in found)) / 2.0
        mrow = (min(r for _, r in found) + max(r for _, r in found)) / 2.0
        my = H - 1 - mrow
        ok = abs(mx - fx) <= 2.0 and abs(my - fy) <= 2.0
        print("%.6f %.6f: expected (%.1f, %.1f), drawn (%.1f, %.1f)%s"
              % (lat, lon, fx, fy, mx, my, "" if ok else "  MISS"))
        misses += 0 if ok else 1
    return 1 if misses or not coords else 0


if __name__ == "__main__":
    sys.exit(main())
