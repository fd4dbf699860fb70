#!/usr/bin/env python3
"""Chart scenes for the layer plotter's pictures: an island's coastline from
GSHHG (through the card writer's ring script) with made-up depth areas,
contours, soundings, buoys, beacons and lights around it.

  plotter_scenes.py NAME OUT.json

Prints "center EAST NORTH zoom S" (Mercator metres and the zoom at which
the whole scene fills the 800 x 480 picture). Scenes: "ven", "bornholm",
"laeso"."""

import json
import math
import os
import subprocess
import sys

# The card tools' own scene script: map metres of degrees, repeated points.
from vchart_scene import dedupe, easting, northing

UNITS = 60000  # card units across the map, west to east
ZOOM = 19  # the window shows 800 x 2^(19 - 14) card units across
WINDOW = 800 * 32
GROW = UNITS / WINDOW  # the map round the scene's box, so that the box fills the window

# name: the scene's box (degrees, the islands wholly inside it), GSHHG
# resolution, depth unit of the card
SCENES = {
    "ven": ((12.6, 55.87, 12.76, 55.94), "f", "m"),
    "bornholm": ((14.5, 54.85, 15.4, 55.38), "h", "ft"),
    "laeso": ((10.8, 57.15, 11.3, 57.38), "f", "fm"),
}


class Card:
    """Card units of the scene's map: square, UNITS across."""

    def __init__(self, box):
        self.west, self.south = easting(box[0]), northing(box[1])
        self.east, self.north = easting(box[2]), northing(box[3])
        self.per_unit = (self.east - self.west) / UNITS
        self.units_y = round((self.north - self.south) / self.per_unit)
        self.north = self.south + round(self.units_y * self.per_unit)

    def point(self, lon, lat):
        return [round((easting(lon) - self.west) / self.per_unit),
                round((northing(lat) - self.south) / self.per_unit)]

    def metres(self, x, y):
        return [round(self.west + x * self.per_unit), round(self.south + y * self.per_unit)]


def rings_of(box, resolution):
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.path.join(here, "..", "..", "tools", "chartcard", "coast_rings.py")
    r = subprocess.run([sys.executable, script] + [str(v) for v in box] + ["--resolution", resolution],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("plotter_scenes: no coastline: " + r.stderr)
    return json.loads(r.stdout)["rings"]


def runs_of(points, size=120):
    runs, at = [], 0
    while True:
        end = min(len(points), at + size)
        runs.append({"points": points[at:end]})
        if end == len(points):
            return runs
        at = end - 1


def circle(cx, cy, r, n=72):
    # Held inside the card's 16-bit words.
    pts = [[min(max(round(cx + r * math.cos(2 * math.pi * k / n)), 0), 65535),
            min(max(round(cy + r * math.sin(2 * math.pi * k / n)), 0), 65535)] for k in range(n)]
    return pts + [pts[0]]


def feature(obj, attributes=None, **more):
    f = {"object": obj, "zoom": [0, 15], "attributes": attributes or {}}
    f.update(more)
    return f


# Depth bands in metres (lower, upper) from the shore outwards; the unit of
# the card converts them.
BANDS = [(-2, 0), (0, 2), (2, 5), (5, 10), (10, 20), (20, 50)]
FACTOR = {"m": 1.0, "ft": 3.280839895, "fm": 0.54701999}
UNIT_CODE = {"m": 0, "ft": 1, "fm": 2}


def build(name):
    box, resolution, unit = SCENES[name]
    mid_lon, mid_lat, half = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2, (box[2] - box[0]) * GROW / 2
    card = Card((mid_lon - half, mid_lat - half * 0.5, mid_lon + half, mid_lat + half * 0.5))
    rings = [dedupe([card.point(lon, lat) for lon, lat in ring]) for ring in rings_of(box, resolution)]
    rings = [r for r in rings if len(r) >= 4]
    if not rings:
        sys.exit("plotter_scenes: no island in the box")
    # The largest island is the scene's centre; the bands are circles round it.
    def box_area(r):
        return (max(p[0] for p in r) - min(p[0] for p in r)) * (max(p[1] for p in r) - min(p[1] for p in r))

    main = max(rings, key=box_area)
    xs, ys = [p[0] for p in main], [p[1] for p in main]
    cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
    extent = max(max(xs) - min(xs), max(ys) - min(ys)) // 2
    # The bands fill the room between the island and the window's side.
    room = min(WINDOW // 2, cx, UNITS - cx, cy, card.units_y - cy) - extent
    step = max(UNITS // 100, room // (len(BANDS) + 1))
    radii = [extent + step * (k + 1) for k in range(len(BANDS))]
    f = FACTOR[unit]

    land = [feature(74, paths=[runs_of(r)]) for r in rings]
    coast = [feature(29, paths=[runs_of(r)]) for r in rings]
    layers = [{"code": 62, "records": [{"type": 25, "features": land}]}]
    # Depth areas, one layer per band: the drying band between the island
    # and the first circle, then annuli, then the open water beyond.
    for k, (lo, hi) in enumerate(BANDS):
        inner = [runs_of(main)] if k == 0 else [runs_of(circle(cx, cy, radii[k - 1]))]
        area = feature(41, {"DRVAL1": round(lo * f, 1), "DRVAL2": round(hi * f, 1)},
                       paths=[runs_of(circle(cx, cy, radii[k]))] + inner)
        layers.append({"code": 38, "lower": round(lo * f * 10), "upper": round(hi * f * 10), "unit": unit,
                       "records": [{"type": 24, "feature": area}]})
    outer = [[0, 0], [UNITS, 0], [UNITS, card.units_y], [0, card.units_y], [0, 0]]
    deep = feature(41, {"DRVAL1": round(50 * f, 1), "DRVAL2": round(100 * f, 1)},
                   paths=[runs_of(outer), runs_of(circle(cx, cy, radii[-1]))])
    layers.append({"code": 38, "lower": round(500 * f), "upper": round(1000 * f), "unit": unit,
                   "records": [{"type": 24, "feature": deep}]})
    layers.append({"code": 61, "records": [{"type": 33, "features": coast}]})
    contours = [feature(42, {"VALDCO": round(hi * f, 1)}, paths=[runs_of(circle(cx, cy, r))])
                for (lo, hi), r in zip(BANDS[1:], radii[1:])]
    layers.append({"code": 37, "unit": unit, "records": [{"type": 33, "features": contours}]})
    # Soundings on rays through the bands, their depth growing outwards.
    soundings = []
    for k in range(36):
        a = 2 * math.pi * k / 36 + 0.3
        for j in range(1, 4):
            band = (k + j) % (len(BANDS) - 1) + 1
            r = radii[band - 1] + (radii[band] - radii[band - 1]) * (0.3 + 0.2 * j)
            lo, hi = BANDS[band]
            depth = lo + (hi - lo) * (0.2 + 0.25 * j) + 0.1 * (k % 7)
            x, y = cx + r * math.cos(a), cy + r * math.sin(a)
            soundings.append(feature(136, at=card.metres(x, y), value=round(depth * f, 1)))
    soundings.append(feature(136, at=card.metres(cx + radii[0] - step // 3, cy), value=round(-1.2 * f, 1)))
    # A record's box is 16-bit metres wide: a few neighbouring soundings each.
    layers.append({"code": 140, "unit": unit,
                   "records": [{"type": 45, "features": soundings[k:k + 9]} for k in range(0, len(soundings), 9)]})
    # Aids: a channel of lateral buoys with lights, a cardinal buoy with its
    # topmark, a beacon, and a sector light on the shore.
    navaids = []

    def spot(members):
        for i, m in enumerate(members):
            navaids.append({"type": 40, "more_at_spot": i + 1 < len(members), "feature": m})

    for k in range(4):
        a = -0.9 + 0.25 * k
        for side, (shape, colour, light) in enumerate(((2, 3, 3), (1, 4, 4))):
            r = radii[2] + (step * 0.6 if side else -step * 0.6)
            at = card.metres(cx + r * math.cos(a), cy + r * math.sin(a))
            members = [feature(14, {"BOYSHP": shape, "COLOUR": [colour]}, at=at)]
            if k % 2 == 0:
                members.append(feature(71, {"COLOUR": [light], "VALNMR": 3}, at=at))
            spot(members)
    at = card.metres(cx - radii[3], cy + step)
    spot([feature(11, {"BOYSHP": 4, "CATCAM": 1, "COLOUR": [2, 6]}, at=at),
          feature(143, {"TOPSHP": 13, "COLOUR": [2]}, at=at),
          feature(71, {"COLOUR": [1], "VALNMR": 5}, at=at)])
    at = card.metres(cx + radii[1], cy - step)
    spot([feature(7, {"BCNSHP": 1, "COLOUR": [4]}, at=at), feature(71, {"COLOUR": [4], "VALNMR": 4}, at=at)])
    layers.append({"code": 88, "records": navaids})
    # The sector light, in a navaid layer of its own: the features of one
    # class in a layer carry the same attributes.
    navaids = []
    # On the island's east point, held inside the window.
    ex, ey = max(main)
    at = card.metres(min(ex, cx + 10000), min(max(ey, cy - 6000), cy + 6000))
    spot([feature(71, {"COLOUR": [3], "SECTR1": 200, "SECTR2": 260, "VALNMR": 12}, at=at),
          feature(71, {"COLOUR": [1], "SECTR1": 260, "SECTR2": 20, "VALNMR": 15}, at=at),
          feature(71, {"COLOUR": [4], "SECTR1": 20, "SECTR2": 80, "VALNMR": 12}, at=at)])
    layers.append({"code": 88, "records": navaids})
    scene = {"maps": [{"code": 1, "type": 1, "metres": [card.west, card.south, card.east, card.north],
                       "resolution": [UNITS, card.units_y], "layers": layers}]}
    centre = card.metres(cx, cy)
    return scene, centre, ZOOM


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SCENES:
        sys.exit(__doc__)
    scene, centre, zoom = build(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        json.dump(scene, f)
    print("center %d %d zoom %d" % (centre[0], centre[1], zoom))


if __name__ == "__main__":
    main()
