#!/usr/bin/env python3
"""Checks the land of a chart pane against PROJ's Mercator.

    chart_land_check.py SCREEN.raw CENTRE_Y CENTRE_X ICPM CENTRE_PX CENTRE_PY CARD.json

SCREEN.raw is an 800 x 480 RGB565 screen (top row first, little-endian).
CENTRE_Y and CENTRE_X are the map metres of the view centre (the boat, or
the cursor while it pans), ICPM the pane's pixels per 2^20 map metres,
CENTRE_PX, CENTRE_PY the frame pixel of the centre (y from the bottom row)
and CARD.json the chartfixture description whose maps' "land" polygons
(lon, lat) the card holds. Map metres are a Mercator projection on a sphere
of radius 6378388 m of the reduced latitude (tan f = 0.9932811555305968 tan
lat): pyproj projects the polygons' corners. On every screen row that an
edge of a land polygon crosses inside the chart area, the first pixel that
is no longer water (walking from the water side) must lie within two pixels
of where the edge crosses. Rows where something else is drawn by the edge
(the grid's lines, a symbol, a text) are left out, but most rows must hold.
Prints what it found; exit 1 on a miss.
"""
import collections
import json
import math
import struct
import sys

from pyproj import Proj

W, H = 800, 480
LEFT = 170  # the chart area, right of the readout column
LINE = 0x4C95  # the grid's colour in the day palette
REACH = 8  # pixels beside the edge that must be water and land


def main():
    raw, cy_mm, cx_mm, icpm, cpx, cpy, card = sys.argv[1:8]
    cy_mm, cx_mm, icpm, cpx, cpy = int(cy_mm), int(cx_mm), int(icpm), int(cpx), int(cpy)
    data = open(raw, "rb").read()
    px = struct.unpack("<%dH" % (W * H), data[: W * H * 2])
    merc = Proj("+proj=merc +R=6378388 +no_defs")
    scale = icpm / float(1 << 20)

    def reduced(lat):
        return math.degrees(math.atan(0.9932811555305968 * math.tan(math.radians(lat))))

    def screen(lon, lat):
        x, y = merc(lon, reduced(lat))
        return cpx + (x - cx_mm) * scale, H - 1 - (cpy + (y - cy_mm) * scale)

    description = json.load(open(card))
    polygons = [ring for chart in description["charts"] for m in chart["maps"]
                for ring in m.get("land", [])]
    edges = []
    for ring in polygons:
        pts = [screen(lon, lat) for lon, lat in ring]
        edges += list(zip(pts, pts[1:] + pts[:1]))
    # Where each row crosses the land's outline.
    crossings = collections.defaultdict(list)
    for (x0, r0), (x1, r1) in edges:
        if abs(r1 - r0) < 1e-9:
            continue
        for row in range(max(25, math.ceil(min(r0, r1))), min(H - 25, math.floor(max(r0, r1))) + 1):
            fx = x0 + (row - r0) * (x1 - x0) / (r1 - r0)
            if LEFT + REACH <= fx <= W - 1 - REACH:
                crossings[row].append((fx, (x1 - x0) / (r1 - r0)))
    # Water and land: the commonest colours of the chart area, the grid's
    # lines aside.
    counts = collections.Counter(px[r * W + x] for r in range(25, H - 25, 3)
                                 for x in range(LEFT, W, 3) if px[r * W + x] != LINE)
    common = [c for c, _ in counts.most_common(2)]
    checked, skipped, misses = 0, 0, []
    for row, found in sorted(crossings.items()):
        if len(found) != 1:
            skipped += 1  # a corner or two edges on one row
            continue
        fx = found[0][0]
        xs = [round(fx) + d for d in range(-REACH, REACH + 1)]
        colours = [px[row * W + x] for x in xs]
        west, east = colours[0], colours[-1]
        if west == east or west not in common or east not in common:
            skipped += 1
            continue
        # Walk from the west side to the first pixel that is no longer the
        # west side's colour (the grid's lines do not count).
        edge = next((x for x, c in zip(xs, colours) if c != west and c != LINE), None)
        checked += 1
        if edge is None or abs(edge - fx) > 2.0:
            misses.append("row %d: edge at %.1f, first %s pixel at %s" %
                          (row, fx, "land" if west == common[0] else "water", edge))
    print("checked %d rows, skipped %d" % (checked, skipped))
    for m in misses:
        print(m)
    return 1 if misses or checked < 40 or skipped > checked // 4 else 0


if __name__ == "__main__":
    sys.exit(main())
