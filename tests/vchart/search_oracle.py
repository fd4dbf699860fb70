#!/usr/bin/env python3
"""Shapely's answers for the nearest-object search tests.

  search_oracle.py < CASES

Reads lines of card-unit coordinates and prints one line per query:
  poly ID X1 Y1 X2 Y2 ...   a ring of area ID (the first of an ID its
                            outline, further ones holes)
  line ID X1 Y1 X2 Y2 ...   a polyline
  inside X Y                the IDs of the areas holding the point, sorted
                            ("-" for none, "edge" when it lies on a ring)
  near X Y                  per polyline "ID LINE VERTEX": the distance to
                            the line and to its nearest vertex
"""

import sys

from shapely.geometry import LineString, MultiPoint, Point, Polygon

rings = {}
lines = {}
for raw in sys.stdin:
    f = raw.split()
    if not f:
        continue
    if f[0] in ("poly", "line"):
        ident = int(f[1])
        pts = [(float(f[i]), float(f[i + 1])) for i in range(2, len(f), 2)]
        if f[0] == "poly":
            rings.setdefault(ident, []).append(pts)
        else:
            lines[ident] = pts
        continue
    p = Point(float(f[1]), float(f[2]))
    if f[0] == "inside":
        polys = {i: Polygon(r[0], r[1:]) for i, r in rings.items()}
        if any(poly.boundary.distance(p) < 1e-9 for poly in polys.values()):
            print("edge")
            continue
        hits = sorted(i for i, poly in polys.items() if poly.contains(p))
        print(" ".join(map(str, hits)) if hits else "-")
    elif f[0] == "near":
        print(" ".join("%d %.6f %.6f" % (i, LineString(pts).distance(p), MultiPoint(pts).distance(p))
                       for i, pts in sorted(lines.items())))
