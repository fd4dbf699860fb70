#!/usr/bin/env python3
"""The visible pieces of open polylines inside a square, by shapely.

Reads lines "L x0 y0 x1 y1 ..." and prints, a line each, the pieces of each
segment that lie in the square -L <= x, y <= L, as "x0 y0 x1 y1" groups
separated by blanks ("-" for a polyline with nothing inside). A segment that
only touches the square at a point is not a piece.
"""
import sys

from shapely.geometry import LineString, box


def main():
    for line in open(sys.argv[1]):
        v = [int(t) for t in line.split()]
        if not v:
            continue
        half = v[0]
        square = box(-half, -half, half, half)
        pts = list(zip(v[1::2], v[2::2]))
        pieces = []
        for a, b in zip(pts, pts[1:]):
            cut = LineString([a, b]).intersection(square)
            if cut.is_empty or cut.geom_type != "LineString" or cut.length == 0:
                continue
            (x0, y0), (x1, y1) = cut.coords[0], cut.coords[-1]
            pieces.append("%.3f %.3f %.3f %.3f" % (x0, y0, x1, y1))
        print(" ".join(pieces) if pieces else "-")


main()
