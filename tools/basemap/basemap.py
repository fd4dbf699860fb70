#!/usr/bin/python3
"""The world base map of a unit's internal store, from GMT's GSHHG coastlines.

  basemap.py STORE [--chartfixture PROGRAM] [--cache DIR] [--resolution c|l]

Writes STORE/DIZEVUZO/CHARTS/BASEMAP.NV2: maps of the whole world between
79.89 S and 79.89 N (as far as the unit takes maps) with the land as areas,
its lakes as holes, and the coastline as lines, written by our card
writer (chartfixture). The coastlines come binned from `gmt coast -M -W`
(Debian's gmt and gmt-gshhg-low): the pieces are joined again at the bins'
edges, and a shore cut by the map's edge is closed along that edge, the
land kept on the left as GSHHG gives it.

The same inputs give the same bytes. With --cache the card is kept in DIR
under a name made from its inputs (this script, the GSHHG file, the
writer's program and the resolution), so a second root gets it by a copy."""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy

# The unit takes maps only up to 79.9 degrees north and south, and a map
# no wider than it is tall plus its distance from the equator southwards:
# the world is three maps half its width, the middle one over the others'
# seams, so a view of up to a quarter of the world lies wholly in one.
SOUTH, NORTH = -79.89, 79.89
BOXES = [(-180.0, 0.0), (-90.0, 90.0), (0.0, 180.0)]
# The maps' finest field (metres of ground per pixel of a map's own height,
# a power of two of them): 17 m gives the finest card units the writer
# takes (2^20 pixels, a card unit about 940 m), so the coast keeps the
# shape GSHHG gives it; the maps are the chart from the coarsest scale down
# to a few kilometres, and an over-zoomed background below.
MIN_FIELD = 17.0
GSHHG = "/usr/share/gmt-gshhg/binned_GSHHS_%s.nc"


def shore_pieces(resolution, west, east):
    """(level, [(lon, lat)...]) for each piece gmt gives, in its order."""
    region = "-R%g/%g/%g/%g" % (west, east, SOUTH, NORTH)
    # GMT leaves a history file in its working folder: give it one of its own.
    with tempfile.TemporaryDirectory() as work:
        r = subprocess.run(["gmt", "coast", region, "-D" + resolution, "-W", "-M"], capture_output=True,
                           text=True, cwd=work)
    if r.returncode != 0:
        sys.exit("basemap: gmt coast failed: " + r.stderr.strip())
    pieces, level, points = [], 0, []
    for line in r.stdout.splitlines():
        if line.startswith(">"):
            if len(points) >= 2:
                pieces.append((level, points))
            level = int(line.rsplit("Level", 1)[1]) if "Level" in line else 0
            points = []
            continue
        f = line.split()
        if len(f) >= 2:
            p = (float(f[0]), float(f[1]))
            if not points or points[-1] != p:
                points.append(p)
    if len(points) >= 2:
        pieces.append((level, points))
    return pieces


def join(pieces):
    """Pieces joined end to start where one ends on the next's first point:
    closed rings and the chains left open (both ends on the map's edge)."""
    by_start = {}
    for i, p in enumerate(pieces):
        if p[0] != p[-1]:
            by_start.setdefault(p[0], []).append(i)
    has_before = set()
    for i, p in enumerate(pieces):
        if p[0] != p[-1]:
            for j in by_start.get(p[-1], []):
                if j != i:
                    has_before.add(j)
                    break
    used = [False] * len(pieces)
    rings, chains = [], []

    def follow(i):
        c = list(pieces[i])
        used[i] = True
        while c[0] != c[-1]:
            nxt = [j for j in by_start.get(c[-1], []) if not used[j]]
            if not nxt:
                break
            used[nxt[0]] = True
            c += pieces[nxt[0]][1:]
        (rings if c[0] == c[-1] else chains).append(c)

    for i, p in enumerate(pieces):
        if p[0] == p[-1]:
            used[i] = True
            rings.append(list(p))
    # Chains from their true starts first, then what is left (rings of pieces).
    for i in range(len(pieces)):
        if not used[i] and i not in has_before:
            follow(i)
    for i in range(len(pieces)):
        if not used[i]:
            follow(i)
    return rings, chains


def close_along_edge(chains, west, east):
    """Rings of the chains that the map's edge cuts: from a chain's end the
    edge is followed anticlockwise (the land on the left) past its corners
    to the nearest chain's start, and so on until the ring closes."""
    w, h = east - west, NORTH - SOUTH
    perimeter = 2 * (w + h)

    def position(p):
        # Anticlockwise round the edge from the south-west corner.
        x, y = p
        if y == SOUTH and x < east:
            return x - west
        if x == east and y < NORTH:
            return w + (y - SOUTH)
        if y == NORTH and x > west:
            return w + h + (east - x)
        return (2 * w + h + (NORTH - y)) % perimeter

    def on_edge(p):
        return p[0] in (west, east) or p[1] in (SOUTH, NORTH)

    corners = [(position(c), c) for c in [(east, SOUTH), (east, NORTH), (west, NORTH), (west, SOUTH)]]
    open_chains = [c for c in chains if on_edge(c[0]) and on_edge(c[-1])]
    starts = [position(c[0]) for c in open_chains]
    used = [False] * len(open_chains)
    rings = []
    for first in range(len(open_chains)):
        if used[first]:
            continue
        ring, i = [], first
        while not used[i]:
            used[i] = True
            ring += open_chains[i]
            at = position(ring[-1])
            ahead = [(s - at) % perimeter or perimeter for s in starts]
            i = min(range(len(starts)), key=lambda n: (ahead[n], n))
            ring += [c for d, c in sorted(((pos - at) % perimeter, c) for pos, c in corners)
                     if 0 < d < ahead[i]]
        ring.append(ring[0])
        rings.append(ring)
    return rings


def inside(p, r):
    """Whether a point lies inside a ring (an array of its points): a ray to
    the east crosses it an odd number of times."""
    x1, y1, x2, y2 = r[:-1, 0], r[:-1, 1], r[1:, 0], r[1:, 1]
    x, y = p
    spans = (y1 > y) != (y2 > y)
    with numpy.errstate(divide="ignore", invalid="ignore"):
        cross = x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)
    return bool(numpy.count_nonzero(spans & cross) % 2)


def rounded(points):
    out = []
    for x, y in points:
        q = [round(x, 4), round(y, 4)]
        if not out or out[-1] != q:
            out.append(q)
    return out


def features(resolution, west, east):
    """The land areas (with their lakes as holes) and the coastline of a map."""
    pieces = shore_pieces(resolution, west, east)
    shore = [p for level, p in pieces if level == 1]
    # Lakes come clockwise: reversed, their water is on the left as the
    # land's is, and they close along the edge alike.
    lake = [list(reversed(p)) for level, p in pieces if level == 2]
    land_rings, land_chains = join(shore)
    land = land_rings + close_along_edge(land_chains, west, east)
    lake_rings, lake_chains = join(lake)
    lakes = lake_rings + close_along_edge(lake_chains, west, east)
    # Each lake is a hole in the land around it: the hole's ring turned back
    # to the land's sense.
    boxes = numpy.array([[min(p[0] for p in r), min(p[1] for p in r), max(p[0] for p in r),
                          max(p[1] for p in r)] for r in land])
    holes = [[] for _ in land]
    arrays = {}
    for r in lakes:
        xs, ys = [p[0] for p in r], [p[1] for p in r]
        around = numpy.flatnonzero((boxes[:, 0] <= min(xs)) & (boxes[:, 1] <= min(ys)) &
                                   (boxes[:, 2] >= max(xs)) & (boxes[:, 3] >= max(ys)))
        for i in around:
            if i not in arrays:
                arrays[i] = numpy.asarray(land[i])
            if inside(r[0], arrays[i]):
                holes[i].append(list(reversed(r)))
                break
    areas = []
    for r, hs in zip(land, holes):
        ring = rounded(r)
        if len(ring) < 4:
            continue
        inner = [rounded(h) for h in hs]
        inner = [h for h in inner if len(h) >= 4]
        areas.append([ring] + inner if inner else ring)
    coast = [rounded(c) for c in land_rings + land_chains]
    coast = [c for c in coast if len(c) >= 2]
    return areas, coast


def description(resolution):
    maps = []
    for west, east in BOXES:
        land, coast = features(resolution, west, east)
        maps.append({"bounds": [SOUTH, west, NORTH, east], "min_field": MIN_FIELD, "max_ovz": 14,
                     "land": land, "coast": coast})
    return {"charts": [{"file": "BASEMAP", "maps": maps}]}


def cache_key(resolution, program):
    h = hashlib.sha256()
    for path in (os.path.abspath(__file__), GSHHG % resolution, program):
        with open(path, "rb") as f:
            h.update(hashlib.sha256(f.read()).digest())
    h.update(resolution.encode())
    return h.hexdigest()[:24]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("store", help="the unit's internal store (KORVID_ROOT/usr/korvid)")
    p.add_argument("--chartfixture", default=shutil.which("chartfixture"), help="the card writer")
    p.add_argument("--cache", help="a folder that keeps the card by its inputs")
    p.add_argument("--resolution", default="l", choices="cl", help="GSHHG crude or low")
    p.add_argument("--describe", action="store_true", help="print the card's description instead")
    a = p.parse_args()
    if a.describe:
        json.dump(description(a.resolution), sys.stdout)
        return
    if not a.chartfixture:
        sys.exit("basemap: no chartfixture (give --chartfixture)")
    target = os.path.join(a.store, "DIZEVUZO", "CHARTS", "BASEMAP.NV2")
    cached = None
    if a.cache:
        cached = os.path.join(a.cache, "BASEMAP-%s.NV2" % cache_key(a.resolution, a.chartfixture))
        if os.path.exists(cached):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(cached, target)
            return
    with tempfile.TemporaryDirectory() as work:
        spec = os.path.join(work, "basemap.json")
        with open(spec, "w") as f:
            json.dump(description(a.resolution), f)
        r = subprocess.run([a.chartfixture, spec, work])
        if r.returncode != 0:
            sys.exit("basemap: the card writer failed")
        written = os.path.join(work, "DIZEVUZO", "CHARTS", "BASEMAP.NV2")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(written, target)
        if cached:
            os.makedirs(a.cache, exist_ok=True)
            # A name of this process's own: units started at once may
            # write the same card side by side.
            part = "%s.%d.part" % (cached, os.getpid())
            shutil.copyfile(written, part)
            os.replace(part, cached)


if __name__ == "__main__":
    main()
