#!/usr/bin/env python3
"""The area of each polygon run cut to its window, by shapely.

Reads lines "L R B T x0 y0 x1 y1 ..." (a closed ring: the last vertex
repeats the first) and prints, a line each, the area of the intersection of
the polygon with the box L <= x <= R, B <= y <= T.
"""
import sys

from shapely.geometry import Polygon, box


def main():
    for line in open(sys.argv[1]):
        v = [int(t) for t in line.split()]
        if not v:
            continue
        left, right, bottom, top = v[:4]
        pts = list(zip(v[4::2], v[5::2]))
        poly = Polygon(pts)
        if not poly.is_valid:
            sys.exit("not a simple polygon: " + line[:80])
        print(repr(poly.intersection(box(left, bottom, right, top)).area))


main()
