#!/usr/bin/env python3
"""Checks the no-chart grid of a chart pane against PROJ's Mercator.

    chart_grid_check.py SCREEN.raw ILAT ILON ICPM SPACING_DEG CENTRE_X CENTRE_Y

SCREEN.raw is an 800 x 480 RGB565 screen (top row first, little-endian).
ILAT and ILON are the boat's map metres (the view centre), ICPM the pane's
pixels per 2^20 map metres, SPACING_DEG the grid spacing in degrees and
CENTRE_X, CENTRE_Y the frame pixel of the centre (y from the bottom row).
Map metres are a Mercator projection on a sphere of radius 6378388 m of the
reduced latitude (tan f = 0.9932811555305968 tan lat): pyproj projects them.
Every round meridian and parallel that falls inside the chart area must lie
within one pixel of a drawn line. Prints what it found; exit 1 on a miss.
"""
import math
import struct
import sys

from pyproj import Proj

W, H = 800, 480
LINE = 0x4C95  # the grid's colour in the day palette


def main():
    raw, ilat, ilon, icpm, spacing, cx, cy = sys.argv[1:8]
    ilat, ilon, icpm, spacing = int(ilat), int(ilon), int(icpm), float(spacing)
    cx, cy = int(cx), int(cy)
    data = open(raw, "rb").read()
    px = struct.unpack("<%dH" % (W * H), data[: W * H * 2])
    merc = Proj("+proj=merc +R=6378388 +no_defs")

    def reduced(lat):
        return math.degrees(math.atan(0.9932811555305968 * math.tan(math.radians(lat))))

    # The centre in degrees, back from its map metres.
    lon0, lat_r0 = merc(ilon, ilat, inverse=True)
    lat0 = math.degrees(math.atan(math.tan(math.radians(lat_r0)) / 0.9932811555305968))
    scale = icpm / float(1 << 20)
    rows = range(60, 420)
    cols = [x for x in range(170, W) if sum(px[r * W + x] == LINE for r in rows) > 300]
    lines = [r for r in range(20, H) if sum(px[r * W + x] == LINE for x in range(200, W)) > 450]
    misses = []
    checked = 0
    k0 = math.floor(lon0 / spacing)
    for k in range(k0 - 40, k0 + 41):
        lon = k * spacing
        x, _ = merc(lon, 0)
        fx = cx + (x - ilon) * scale
        if 175 <= fx <= W - 5:
            checked += 1
            if not any(abs(c - fx) <= 1.0 for c in cols):
                misses.append("meridian %.5f at x %.1f, lines at %s" % (lon, fx, cols))
    k0 = math.floor(lat0 / spacing)
    for k in range(k0 - 40, k0 + 41):
        lat = k * spacing
        _, y = merc(0, reduced(lat))
        fy = cy + (y - ilat) * scale  # from the bottom row
        row = H - 1 - fy
        if 25 <= row <= H - 5:
            checked += 1
            if not any(abs(r - row) <= 1.0 for r in lines):
                misses.append("parallel %.5f at row %.1f, lines at %s" % (lat, row, lines))
    print("checked %d lines" % checked)
    for m in misses:
        print(m)
    return 1 if misses or checked < 4 else 0


if __name__ == "__main__":
    sys.exit(main())
