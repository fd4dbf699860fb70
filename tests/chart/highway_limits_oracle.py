#!/usr/bin/env python3
"""The ground a perspective view shows along a map line, by shapely.

Reads lines "AXIS E S C V": the view's eye offset E (map metres), the
sine and cosine of its heading in units of 1/1024, and a map line x = V
(AXIS "Y": the range of y along it is asked) or y = V (AXIS "X"). The
visible ground, in view axes u across and v ahead (u = (x C - y S) / 1024,
v = (x S + y C) / 1024), is the trapezoid between the side edges
2u - v = E and 2u + v = -E, in front of the back edge 2v = -E, cut by the
circle of radius 4E round the centre. Prints "LO HI" of the line's part
inside it, or "-" when the part is empty or a point.
"""
import sys

from shapely.geometry import LineString, Point, Polygon


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        axis, e, s, c, v0 = f[0], float(f[1]), float(f[2]), float(f[3]), float(f[4])
        far = 12 * e
        # Trapezoid corners in view axes, far beyond the circle.
        uv = [(-e / 4, -e / 2), (e / 4, -e / 2), ((far + e) / 2, far), (-(far + e) / 2, far)]
        det = (c * c + s * s) / 1024.0
        xy = [((u * c + v * s) / det, (-u * s + v * c) / det) for u, v in uv]
        region = Polygon(xy).intersection(Point(0, 0).buffer(4 * e, 1024))
        if axis == "Y":
            cut = region.intersection(LineString([(v0, -far), (v0, far)]))
            k = 1
        else:
            cut = region.intersection(LineString([(-far, v0), (far, v0)]))
            k = 0
        if cut.is_empty or cut.length == 0:
            print("-")
            continue
        vals = [p[k] for p in cut.coords] if cut.geom_type == "LineString" else [
            p[k] for g in cut.geoms for p in g.coords]
        print("%.3f %.3f" % (min(vals), max(vals)))


main()
