#!/usr/bin/env python3
"""An independent reference of the navigation step's values.

Reads a scenario on standard input and prints one line per tick:
    INIP IBRG IDTG IXTE IDCV ITTG IDTF
Scenario lines:
    radius R                  arrival radius in metres
    wp X Y                    a route point in map metres (first: the origin)
    tick X Y SOG COURSE       one second: the boat in map metres, m/s, degrees
The route's first leg starts at the origin; the target moves on five ticks
after the arrival or passing alarm was raised; after the last point the
navigation ends and the remaining ticks print "0".
"""
import math
import sys

MAX_X = 20038300
WORLD = 40076600
MAX_TTG = 359939
METRES_PER_NM = 1852.0


def to_degrees(x, y):
    if y == 0:
        lat = 0.0
    else:
        lat = math.atan(math.tan(2 * math.atan(math.exp(y * 1.5677942451917318e-7)) - 1.570796327)
                        * 1.0067642927) * 57.29577951308
    lon = max(-180.0, min(180.0, x * 8.982799339438115e-6))
    return lat, lon


def bearing(a, b):
    dx = b[0] - a[0]
    if abs(dx) > MAX_X:
        dx = abs(dx) - WORLD if dx > 0 else WORLD - abs(dx)
    dy = float(b[1] - a[1])
    eps = 1e-9
    if abs(dy) < eps:
        if abs(dx) < eps:
            return 0.0
        return 90.0 if dx > eps else 270.0
    r = math.atan(dx / dy)
    if dy < eps:
        r += math.pi
    elif r < eps:
        r += 2 * math.pi
    return math.fmod(r * 57.29577951308, 360.0) % 360.0


def nm_along(a, b, course):
    lat1, lon1 = to_degrees(*a)
    lat2, lon2 = to_degrees(*b)
    if abs(abs(course - 180.0) - 90.0) > 5.0:
        return abs((lat2 - lat1) * 60.0 / math.cos(math.radians(course)))
    l1 = math.fmod(lon1, 360.0)
    l1 += 360.0 if l1 < 0 else 0.0
    l2 = math.fmod(lon2, 360.0)
    l2 += 360.0 if l2 < 0 else 0.0
    d = math.fmod(l2 - l1, 360.0)
    if d > 180:
        d -= 360
    elif d < -180:
        d += 360
    return abs(d * 60.0 / math.sin(math.radians(course)) * math.cos((lat1 + lat2) * math.pi / 360.0))


def metres(a, b):
    return nm_along(a, b, bearing(a, b)) * METRES_PER_NM


def rel(a, b):
    return math.fmod(a - b + 360.0, 360.0)


def time_to_go(d, v):
    if not v > 0:
        return -1
    t = d / v
    if not t < 2 * MAX_TTG:
        return -1
    r = round(t)  # half to even, as the C library rounds
    return -1 if r > MAX_TTG else int(r)


def main():
    radius = 0.0
    wps = []
    ticks = []
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "radius":
            radius = float(f[1])
        elif f[0] == "wp":
            wps.append((int(f[1]), int(f[2])))
        elif f[0] == "tick":
            ticks.append((int(f[1]), int(f[2]), float(f[3]), float(f[4])))
    inip = 1
    track = bearing(wps[0], wps[1])
    tick_no = 0
    showing = False
    expiry = 0
    for x, y, sog, course in ticks:
        if inip == 0:
            print("0")
            continue
        boat = (x, y)
        dest = wps[inip]
        brg = bearing(boat, dest)
        d = nm_along(boat, dest, brg) * METRES_PER_NM
        xte = math.sin(math.radians(rel(track, brg))) * d
        dcv = sog * math.cos(math.radians(rel(course, brg)))
        ttg = time_to_go(d, dcv)
        dtf = d
        for k in range(inip, len(wps) - 1):
            dtf += metres(wps[k], wps[k + 1])
        print(f"{inip} {brg:.6f} {d:.4f} {xte:.4f} {dcv:.5f} {ttg} {dtf:.4f}")
        arrived = radius > d
        rb = rel(track, brg)
        passed = 90.0 <= rb <= 270.0
        tick_no += 1
        if (arrived or passed) and not showing:
            showing = True
            expiry = tick_no + 5
        elif showing and tick_no >= expiry:
            showing = False
            if inip + 1 < len(wps):
                inip += 1
                track = bearing(wps[inip - 1], wps[inip])
            else:
                inip = 0


if __name__ == "__main__":
    main()
