#!/usr/bin/env python3
"""Independent checks of the vector chart card reader and its utilities,
written from the formulas alone.

  vchart_oracle.py conversions CHARTCARD CHARTCARD_DUMP DIR
      random points over maps of every scaling through chartcard-dump's
      --m2p and --p2m, against the integer formulas here; the scene's degree
      bounds against PROJ's Mercator on the chart sphere.
  vchart_oracle.py calendar CHARTCALC
      every day 1970-2038 and the last second against calendar.timegm and
      time.gmtime, invalid dates refused.
  vchart_oracle.py numbers CHARTCALC
      ut_sprintf against decimal ROUND_HALF_UP on the scaled value;
      ch2_CalcField against its formula.
  vchart_oracle.py distance CHARTCALC
      ch2_LinearDistance against RhumbSolve.

Prints the first differences and exits 1 when there are any."""

import calendar
import json
import math
import os
import random
import struct
import subprocess
import sys
import time
from decimal import ROUND_HALF_UP, Decimal, getcontext

WORLD = 40076600
MAX_X = 20038300
MAX_Y = 15433198
INT32_MAX = 2**31 - 1

failures = []


def fail(text):
    failures.append(text)


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - 2**32 if v >= 2**31 else v


def all_around(x):
    m = abs(x)
    if m > WORLD - 1:
        m = m - WORLD if m <= 2 * WORLD - 1 else m % WORLD
    return m if x >= 0 else WORLD - m


def pixels_of(stored):
    p = stored * 16384
    return p if 0 < p <= INT32_MAX else 0


def m2p(h, x, y):
    if abs(y) > MAX_Y:
        return 0, 0, "CH2_ERR_LATITUDE_RANGE"
    if abs(x) > MAX_X:
        return 0, 0, "CH2_ERR_LONGITUDE_RANGE"
    d = h["north"] - h["south"]
    g = h["east"] - h["west"]
    b = x - h["west"]
    if g < 0:
        g = all_around(h["east"]) - all_around(h["west"])
        b = all_around(x) - all_around(h["west"])
    if d == 0 or g == 0:
        return 0, 0, "CH2_ERR_ZERO_DIVISOR"
    rx, ry = h["rx"], h["ry"]
    py = tdiv(ry * (y - h["south"]) + (tdiv(d, 2) if y >= h["south"] else -tdiv(d, 2)), d)
    px = tdiv(rx * b + (tdiv(g, 2) if b >= 0 else -tdiv(g, 2)), g)
    ok = 0 <= px <= rx and 0 <= py <= ry
    return wrap32(px), wrap32(py), "GP_OK" if ok else "CH2_WARN_OUTSIDE_MAP"


def p2m(h, px, py):
    rx, ry = h["rx"], h["ry"]
    if rx == 0 or ry == 0:
        return 0, 0, "CH2_ERR_ZERO_DIVISOR"
    my = h["south"] + tdiv(py * (h["north"] - h["south"]) + (tdiv(ry, 2) if py >= 0 else -tdiv(ry, 2)), ry)
    e = h["east"] - h["west"]
    if e < 0:
        e = all_around(h["east"]) - all_around(h["west"])
    mx = h["west"] + tdiv(px * e + (tdiv(rx, 2) if px >= 0 else -tdiv(rx, 2)), rx)
    if mx > MAX_X:
        mx -= WORLD
    if mx < -MAX_X:
        mx += WORLD
    ok = 0 <= py <= ry and 0 <= px <= rx
    return wrap32(mx), wrap32(my), "GP_OK" if ok else "CH2_WARN_OUTSIDE_MAP"


def run(args, stdin=None):
    r = subprocess.run(args, input=stdin, capture_output=True, text=True)
    return r.returncode, r.stdout


# ------------------------------------------------------------- conversions

SCALINGS = [
    # west, south, east, north (metres), stored resolution x, y
    (100000, 6000000, 105000, 6004000, 1, 1),
    (100000, 6000000, 105000, 6004000, 3, 7),
    (-2000000, -1000000, 3000000, 4000000, 100, 100),
    (-7000, 50, 9000, 12000, 1000, 800),
    (-MAX_X, -MAX_Y, MAX_X, MAX_Y, 131071, 131071),
    (-MAX_X, -MAX_Y, MAX_X, MAX_Y, 65535, 1),
    (20000000, 1000, -20000000, 90000, 4000, 3000),  # across the 180th meridian
    (19000000, -500000, -19500000, 500000, 77, 13),
    (0, 0, 1000, 0, 10, 10),  # no north-south extent
    (5000, 0, 5000, 1000, 10, 10),  # no east-west extent
    (0, 0, 100000, 100000, 200000, 200000),  # resolution past 31 bits
    (3000, 7000, -3000, -7000, 50, 60),  # edges the wrong way round
]


def conversions(chartcard, dump, folder):
    rng = random.Random(45)
    maps = []
    for i, (w, s, e, n, rx, ry) in enumerate(SCALINGS):
        maps.append({"code": 100 + i, "type": i, "metres": [w, s, e, n], "resolution": [rx, ry]})
    scene = os.path.join(folder, "scalings.json")
    card = os.path.join(folder, "SCALINGS.NV2")
    with open(scene, "w") as f:
        json.dump({"maps": maps}, f)
    status, _ = run([chartcard, scene, card])
    if status != 0:
        fail("chartcard failed on the scalings scene")
        return
    points = 0
    for i, (w, s, e, n, rx, ry) in enumerate(SCALINGS):
        h = {"west": w, "south": s, "east": e, "north": n, "rx": pixels_of(rx), "ry": pixels_of(ry)}
        args = [dump, card, "--map", str(i)]
        expected = []
        span_x = max(abs(e - w), 1000)
        span_y = max(abs(n - s), 1000)
        for _ in range(90):
            kind = rng.random()
            if kind < 0.8:
                x = rng.randint(min(w, e) - span_x // 5, max(w, e) + span_x // 5)
                y = rng.randint(min(s, n) - span_y // 5, max(s, n) + span_y // 5)
            else:
                x = rng.randint(-MAX_X - 10, MAX_X + 10)
                y = rng.randint(-MAX_Y - 10, MAX_Y + 10)
            x, y = max(min(x, INT32_MAX), -2**31), max(min(y, INT32_MAX), -2**31)
            args += ["--m2p", str(x), str(y)]
            px, py, r = m2p(h, x, y)
            expected.append("pixel %d %d %s" % (px, py, r))
        for _ in range(80):
            big = rng.random() < 0.1
            limit_x = INT32_MAX if big else max(h["rx"], 1000) * 6 // 5
            limit_y = INT32_MAX if big else max(h["ry"], 1000) * 6 // 5
            px = min(rng.randint(-limit_x // 6 - 1, limit_x), INT32_MAX)
            py = min(rng.randint(-limit_y // 6 - 1, limit_y), INT32_MAX)
            args += ["--p2m", str(px), str(py)]
            mx, my, r = p2m(h, px, py)
            expected.append("metres %d %d %s" % (mx, my, r))
        status, out = run(args)
        got = [l for l in out.splitlines() if l.startswith(("pixel", "metres"))]
        if status != 0:
            fail("chartcard-dump on map %d: status %d" % (i, status))
        for k, want in enumerate(expected):
            have = got[k] if k < len(got) else "(nothing)"
            if have != want:
                fail("map %d, conversion %d (%s): want %r, got %r" % (i, k, args[4 + 3 * k: 7 + 3 * k], want, have))
                break
        points += len(expected)
    if points < 2000:
        fail("only %d points tried" % points)
    degrees_against_proj(chartcard, dump, folder, rng)


def degrees_against_proj(chartcard, dump, folder, rng):
    """The writer's degrees to metres against PROJ's Mercator on the chart
    sphere: x agrees, y lies between PROJ's northings of the latitude with
    and without the chart's latitude correction factor."""
    k = 1.0067642927
    boxes = []
    for _ in range(40):
        south = rng.uniform(-79, 78)
        west = rng.uniform(-179, 178)
        boxes.append((west, south, west + rng.uniform(0.01, 1), south + rng.uniform(0.01, 1)))
    maps = [{"code": i, "west": w, "south": s, "east": e, "north": n, "resolution": [10, 10]}
            for i, (w, s, e, n) in enumerate(boxes)]
    scene = os.path.join(folder, "degrees.json")
    card = os.path.join(folder, "DEGREES.NV2")
    with open(scene, "w") as f:
        json.dump({"maps": maps}, f)
    if run([chartcard, scene, card])[0] != 0:
        fail("chartcard failed on the degrees scene")
        return
    _, out = run([dump, card])
    headers = [l.split() for l in out.splitlines() if l.startswith("map ")]
    if len(headers) != len(boxes):
        fail("degrees card lists %d maps of %d" % (len(headers), len(boxes)))
        return
    lines = []
    for w, s, e, n in boxes:
        for lon, lat in ((w, s), (e, n)):
            for adjusted in (lat, math.degrees(math.atan(math.tan(math.radians(lat)) * k)),
                             math.degrees(math.atan(math.tan(math.radians(lat)) / k))):
                lines.append("%.12f %.12f" % (lon, adjusted))
    r = subprocess.run(["proj", "-f", "%.3f", "+proj=merc", "+R=6378388"], input="\n".join(lines) + "\n",
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("proj failed: " + r.stderr)
        return
    projected = [tuple(map(float, l.split())) for l in r.stdout.splitlines()]
    for i, fields in enumerate(headers):
        v = dict(zip(fields[0::2], fields[1::2]))
        for j, (x_key, y_key) in enumerate((("west", "south"), ("east", "north"))):
            base = (2 * i + j) * 3
            px = projected[base][0]
            ys = [projected[base + t][1] for t in range(3)]
            x, y = int(v[x_key]), int(v[y_key])
            if abs(x - px) > 1:
                fail("map %d %s: %d m, PROJ %.3f" % (i, x_key, x, px))
            if not (min(ys) - 1 <= y <= max(ys) + 1):
                fail("map %d %s: %d m outside PROJ's %.3f .. %.3f" % (i, y_key, y, min(ys), max(ys)))


# ---------------------------------------------------------------- calendar

def code(date):
    return "%06d" % (date.tm_mday * 10000 + date.tm_mon * 100 + date.tm_year % 100)


def calendar_checks(chartcalc):
    lines, want = [], []
    day = 0
    while day * 86400 <= INT32_MAX:
        t = time.gmtime(day * 86400)
        d = t.tm_mday * 10000 + t.tm_mon * 100 + t.tm_year % 100
        lines.append("date2time 0 %d 0" % d)
        want.append("0 %d" % calendar.timegm(t))
        s = day * 86400 + (day * 7919) % 86400
        s = min(s, INT32_MAX)
        g = time.gmtime(s)
        lines.append("time2date %d 0" % s)
        want.append("0 %s %02d%02d%02d" % (code(g), g.tm_hour, g.tm_min, g.tm_sec))
        day += 1
    lines += ["date2time 0 190138 31407", "time2date 2147483647 0"]
    want += ["0 2147483647", "0 190138 031407"]
    status, out = run([chartcalc], "\n".join(lines) + "\n")
    got = out.splitlines()
    for k, w in enumerate(want):
        if k >= len(got) or got[k] != w:
            fail("%s: want %r, got %r" % (lines[k], w, got[k] if k < len(got) else None))
            break
    # 30 February, month 13, 1969 (read as 2069), 31 April, a day 0.
    bad = ["date2time 0 300270 0", "date2time 0 11370 0", "date2time 0 311269 0",
           "date2time 0 310470 0", "date2time 0 170 0", "date2time 0 190138 31408"]
    _, out = run([chartcalc], "\n".join(bad) + "\n")
    for line, got_line in zip(bad, out.splitlines()):
        if got_line.split()[0] == "0":
            fail("%s: accepted (%s)" % (line, got_line))


# ----------------------------------------------------------------- numbers

def reference_sprintf(value, fill, width, precision):
    getcontext().prec = 400  # every digit of any double
    scaled = value * 10 ** precision
    if math.isnan(scaled) or math.isinf(scaled):
        scaled = math.copysign(0.0, scaled) if math.isinf(scaled) else 0.0
    negative = scaled < 0
    n = int(Decimal(abs(scaled)).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    digits = str(n).rjust(precision + 1, "0")
    if precision:
        digits = digits[:-precision] + "." + digits[-precision:]
    text = ("-" if negative else "") + digits
    return text.rjust(width, fill) if len(text) < width else text


def numbers(chartcalc):
    rng = random.Random(121)
    cases = [(5.25, " ", 3, 1), (5.24, " ", 3, 1), (0.05, " ", 3, 1), (-1.25, " ", 3, 1),
             (99999999.995, " ", 1, 2), (-0.0, " ", 3, 1), (-0.04, "0", 5, 1),
             (-2147483648.0, " ", 9, 0), (-2147483648.0, "*", 9, 3), (0.125, " ", 4, 2),
             (2.5, "0", 5, 1), (-1.5, " ", 6, 1), (1e22, " ", 1, 9), (123456789012.5, " ", 1, 0)]
    for _ in range(3000):
        p = rng.randint(0, 9)
        kind = rng.random()
        if kind < 0.3:  # ties of the scaled value
            v = (rng.randint(-10**6, 10**6) + 0.5) / 10 ** p
        elif kind < 0.6:
            v = rng.uniform(-1000, 1000)
        else:
            v = rng.uniform(-1, 1) * 10 ** rng.randint(0, 20)
        cases.append((v, rng.choice(" 0*x"), rng.randint(0, 9), p))
    lines, want = [], []
    for v, fill, width, p in cases:
        lines.append("sprintf %r value %%%s%d.%df units" % (v, fill, width, p))
        text = "value " + reference_sprintf(v, fill, width, p)
        want.append("%d %s" % (len(text), text))
    status, out = run([chartcalc], "\n".join(lines) + "\n")
    got = out.splitlines()
    bad = 0
    for k, w in enumerate(want):
        if k >= len(got) or got[k] != w:
            fail("%s: want %r, got %r" % (lines[k], w, got[k] if k < len(got) else None))
            bad += 1
            if bad > 5:
                break

    def field(a, b, c, d):
        if abs(a) > MAX_Y or abs(b) > MAX_Y:
            return "CH2_ERR_LATITUDE_RANGE", 0.0

        def psi(y):
            phi = 2 * math.atan(math.exp(y * 1.5677942451917318e-7)) - 1.570796327
            return math.atan(math.tan(phi) * 1.0067642927)

        v = abs(psi(b) - psi(a)) * 57.29577951308 * 111136.2 / 2.0 ** (c - d)
        return "GP_OK", struct.unpack("f", struct.pack("f", v))[0]

    fields = [(rng.randint(-MAX_Y - 5, MAX_Y + 5), rng.randint(-MAX_Y - 5, MAX_Y + 5), rng.randint(0, 20),
               rng.randint(0, 20)) for _ in range(500)]
    lines = ["calcfield %d %d %d %d" % f for f in fields]
    _, out = run([chartcalc], "\n".join(lines) + "\n")
    for f, line in zip(fields, out.splitlines()):
        name, value = line.split()
        want_name, want_value = field(*f)
        if name != want_name or float(value) != float("%.9g" % want_value):
            fail("calcfield %s: want %s %.9g, got %s" % (f, want_name, want_value, line))
            break


# ---------------------------------------------------------------- distance

def distance(chartcalc):
    rng = random.Random(103)
    pairs = []
    for _ in range(300):
        lat1 = rng.uniform(-70, 70)
        lon1 = rng.uniform(-179, 179)
        lat2 = max(-75, min(75, lat1 + rng.uniform(-5, 5)))
        lon2 = max(-179.9, min(179.9, lon1 + rng.uniform(-5, 5)))
        pairs.append((lat1, lon1, lat2, lon2))
    _, out = run([chartcalc], "".join("distance %.9f %.9f %.9f %.9f\n" % p for p in pairs))
    r = subprocess.run(["RhumbSolve", "-i", "-p", "6"], input="".join("%.9f %.9f %.9f %.9f\n" % p for p in pairs),
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("RhumbSolve failed: " + r.stderr)
        return
    for p, ours, theirs in zip(pairs, out.splitlines(), r.stdout.splitlines()):
        name, nm = ours.split()
        metres = float(theirs.split()[1])
        if metres < 100:
            continue
        if name != "GP_OK" or abs(float(nm) * 1852 - metres) > 0.005 * metres:
            fail("distance %s: %s nm, RhumbSolve %.1f m" % (p, ours, metres))
            break


def main():
    what = sys.argv[1]
    if what == "conversions":
        conversions(sys.argv[2], sys.argv[3], sys.argv[4])
    elif what == "calendar":
        calendar_checks(sys.argv[2])
    elif what == "numbers":
        numbers(sys.argv[2])
    elif what == "distance":
        distance(sys.argv[2])
    else:
        sys.exit("unknown check " + what)
    for f in failures[:20]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
