#!/usr/bin/env python3
"""Checks that symbols lie where the perspective projection puts them.

    birdseye_position_check.py SCREEN.raw CX_MM CY_MM HEADING CX CY E P COLOUR DX DY LAT LON [...]

SCREEN.raw is an 800 x 480 RGB565 screen (top row first, little-endian).
The view centre is at map metres (CX_MM, CY_MM), looked at along HEADING
(degrees); the eye lies E map metres behind it, P is pixels per 2^20 map
metres, and (CX, CY) is the pixel the projection is measured from (y from
the bottom row, the row of the distant horizon). Map metres come from
pyproj's Mercator on a sphere of radius 6378388 m of the reduced latitude
(tan f = 0.9932811555305968 tan lat). A ground point u across and v ahead
of the centre is drawn at x = CX + u E / (v + E) P / 2^20 and
y = CY - E^2 / (2 (v + E)) P / 2^20; it shows only inside the region the
view covers (the side edges 2u - v <= E and 2u + v >= -E, the back edge
2v >= -E, within 4E of the centre) and right of the big-digit readout
column, which covers the view's left 197 columns. For each position that shows, the
pixels of COLOUR (the symbol's fill) within 8 pixels of the expected
point moved by (DX, DY) are found; the centre of their bounding box must
lie within 2 pixels of it. Prints what it found; exit 1 on a miss or when
no position shows.
"""
import math
import struct
import sys

from pyproj import Proj

W, H = 800, 480
# The big-digit readouts over the view's left edge: their column and rules.
READOUTS_RIGHT = 197


def main():
    raw = sys.argv[1]
    cx_mm, cy_mm, heading, cx, cy, e, p = (float(v) for v in sys.argv[2:9])
    colour = int(sys.argv[9], 0)
    dx, dy = float(sys.argv[10]), float(sys.argv[11])
    coords = [float(v) for v in sys.argv[12:]]
    px = struct.unpack("<%dH" % (W * H), open(raw, "rb").read()[: W * H * 2])
    merc = Proj("+proj=merc +R=6378388 +no_defs")
    h = math.radians(heading)
    shown = misses = 0
    for lat, lon in zip(coords[0::2], coords[1::2]):
        reduced = math.degrees(math.atan(0.9932811555305968 * math.tan(math.radians(lat))))
        x, y = merc(lon, reduced)
        x, y = x - cx_mm, y - cy_mm
        u = x * math.cos(h) - y * math.sin(h)
        v = x * math.sin(h) + y * math.cos(h)
        if not (2 * u - v <= e and 2 * u + v >= -e and 2 * v >= -e and math.hypot(x, y) <= 4 * e):
            print("%.6f %.6f: out of view" % (lat, lon))
            continue
        fx = cx + u * e / (v + e) * p / 2**20 + dx
        fy = cy - e * e / (2 * (v + e)) * p / 2**20 + dy
        # The region is wider than the screen near the eye.
        if not (8 <= fx < W - 8 and 8 <= fy < H - 8):
            print("%.6f %.6f: off the screen" % (lat, lon))
            continue
        if fx < READOUTS_RIGHT + 8:
            print("%.6f %.6f: under the readouts" % (lat, lon))
            continue
        shown += 1
        row = H - 1 - fy
        found = [
            (c, r)
            for r in range(int(row) - 8, int(row) + 9)
            for c in range(int(fx) - 8, int(fx) + 9)
            if 0 <= r < H and 0 <= c < W and px[r * W + c] == colour
        ]
        if not found:
            print("%.6f %.6f: nothing of 0x%04X near (%.1f, %.1f)" % (lat, lon, colour, fx, fy))
            misses += 1
            continue
        mx = (min(c for c, _ in found) + max(c for c, _ in found)) / 2.0
        my = H - 1 - (min(r for _, r in found) + max(r for _, r in found)) / 2.0
        ok = abs(mx - fx) <= 2.0 and abs(my - fy) <= 2.0
        print("%.6f %.6f: expected (%.1f, %.1f), drawn (%.1f, %.1f)%s"
              % (lat, lon, fx, fy, mx, my, "" if ok else "  MISS"))
        misses += 0 if ok else 1
    return 1 if misses or not shown else 0


sys.exit(main())
