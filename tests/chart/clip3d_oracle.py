#!/usr/bin/env python3
"""Where segments cross the ground a perspective view sees, by shapely.

Reads lines "LB RB B LH RH H x0 y0 x1 y1": the view's bottom edge y = B from
x = LB to RB, its side edges rising to y = H at x = LH and RH, and a
segment, all heading-up map metres. The ground in sight lies inside both
side lines and above the bottom line, and below the two chords of the circle
of radius H around the centre through its points 30 degrees either side of
straight ahead. Prints, a line each, the parameters (0 at the start, 1 at
the end) of the visible part of the segment, or "none".
"""
import math
import sys

from shapely.geometry import LineString, Point, Polygon

FAR = 1e10


def half_plane(a, b, inside):
    """The side of the line through a and b that holds the point inside."""
    ux, uy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(ux, uy)
    ux, uy = ux / n, uy / n
    nx, ny = -uy, ux
    if (inside[0] - a[0]) * nx + (inside[1] - a[1]) * ny < 0:
        nx, ny = -nx, -ny
    p = (a[0] - FAR * ux, a[1] - FAR * uy)
    q = (a[0] + FAR * ux, a[1] + FAR * uy)
    return Polygon([p, q, (q[0] + FAR * nx, q[1] + FAR * ny), (p[0] + FAR * nx, p[1] + FAR * ny)])


def main():
    for line in open(sys.argv[1]):
        v = [int(t) for t in line.split()]
        if not v:
            continue
        lb, rb, b, lh, rh, h, x0, y0, x1, y1 = v
        inside = ((lb + rb + lh + rh) / 4, b + (h - b) / 4)
        # The view's chord ends are whole map metres, truncated toward zero.
        chord = int(887 * h / 1024)
        half = int(h / 2)
        region = half_plane((rb, b), (rh, h), inside)
        for a, c in (((lb, b), (lh, h)), ((lb, b), (rb, b)), ((-half, chord), (0, h)),
                     ((0, h), (half, chord))):
            region = region.intersection(half_plane(a, c, inside))
        seen = region.intersection(LineString([(x0, y0), (x1, y1)]))
        if seen.is_empty or isinstance(seen, Point) or seen.length == 0:
            print("none")
            continue
        dx, dy = x1 - x0, y1 - y0
        d2 = dx * dx + dy * dy
        ts = [((px - x0) * dx + (py - y0) * dy) / d2 for px, py in seen.coords]
        print(min(ts), max(ts))


main()
