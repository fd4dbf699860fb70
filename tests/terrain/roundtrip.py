#!/usr/bin/python3
"""Datasets written by damwrite read back through damprobe.

For each case of the table: heights at grid vertices equal the source within
the fixed-point step, a point on a shared edge is found in the first tile in
search order, water is level minus height, a whole mesh at error 0 lies on
the source and covers each tile's square, and a mesh at screen error 22 has
fewer triangles, smaller near the camera than far away.

Usage: roundtrip.py DAMWRITE DAMPROBE
"""
import os
import subprocess
import sys
import tempfile

import numpy as np


DAMWRITE, DAMPROBE = sys.argv[1], sys.argv[2]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import topobathy_asc  # noqa: E402
from damtest import Checks, load_damwrite  # noqa: E402
from topobathy_asc import write_asc  # noqa: E402

damwrite = load_damwrite(DAMWRITE)
check = Checks()
failures = check.failures


def probe(dds, pts):
    args = [DAMPROBE, dds]
    for x, y in pts:
        args += ["%r" % x, "%r" % y]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout.split("\n")
    res = []
    for line in out:
        p = line.split()
        if len(p) == 8:
            res.append((None if p[3] == "-" else int(p[3]), None if p[5] == "-" else float(p[5]),
                        None if p[7] == "-" else float(p[7])))
    return res


def read_obj(path):
    tiles, verts, cur = {}, [], None
    with open(path) as f:
        for line in f:
            p = line.split()
            if p[0] == "o":
                cur = tiles.setdefault(p[1], [])
            elif p[0] == "v":
                verts.append(tuple(float(v) for v in p[1:]))
            elif p[0] == "f":
                cur.append([verts[int(i) - 1] for i in p[1:]])
    return tiles


def area(t):
    (ax, ay, _), (bx, by, _), (cx, cy, _) = t
    return abs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2


def run_case(name, z, cell, ox, oy, options, tol, water=None, exact=None):
    with tempfile.TemporaryDirectory() as d:
        asc = os.path.join(d, "grid.asc")
        write_asc(asc, z, cell, ox, oy)
        dds = os.path.join(d, "SET.DDS")
        subprocess.run([DAMWRITE, asc, dds] + options + (["--water", str(water)] if water is not None else []),
                       check=True)
        rows, cols = z.shape
        pts = [(ox + c * cell, oy + r * cell) for r in range(0, rows, 3) for c in range(0, cols, 2)]
        got = probe(dds, pts)
        check(len(got) == len(pts), "%s: one line per point" % name)
        worst = 0.0
        for (x, y), (tile, h, w) in zip(pts, got):
            src = z[int(round((y - oy) / cell)), int(round((x - ox) / cell))]
            if h is None:
                check(False, "%s: no height at %r %r" % (name, x, y))
                continue
            worst = max(worst, abs(h - src))
            if water is not None:
                expect = max(0.0, water - h)
                check(abs(w - expect) <= 0.25, "%s: water at %r %r is %r, not %r" % (name, x, y, w, expect))
        check(worst <= tol, "%s: heights at vertices off by %r (allowed %r)" % (name, worst, tol))
        if exact is not None:
            # Anywhere inside, not only at vertices.
            rng = np.random.default_rng(1)
            inner = [(ox + u * (cols - 1) * cell, oy + v * (rows - 1) * cell) for u, v in rng.random((300, 2))]
            off = max(abs(h - exact((x - ox) / cell, (y - oy) / cell)) for (x, y), (_, h, _) in zip(inner, probe(dds, inner)))
            check(off <= 0.125, "%s: heights between vertices off by %r" % (name, off))
        tile = int(options[options.index("--tile") + 1])
        sup = int(options[options.index("--supertile") + 1]) if "--supertile" in options else 0
        # On the edge between the first two supertiles (or tiles): the first.
        edge = (sup if sup else 1) * tile * cell
        (t, _, _), = probe(dds, [(ox + edge, oy + cell)])
        check(t == (sup - 1 if sup else 0), "%s: edge point found in tile %r" % (name, t))
        obj = os.path.join(d, "mesh.obj")
        full = subprocess.run([DAMPROBE, dds, "--mesh", "0", obj], capture_output=True, text=True, check=True)
        tiles = read_obj(obj)
        square = (tile * cell) ** 2
        for tname, tris in tiles.items():
            s = sum(area(t) for t in tris)
            check(abs(s - square) < 1e-6 * square, "%s: %s covers %r, not %r" % (name, tname, s, square))
        off = 0.0
        for tris in tiles.values():
            for tri in tris:
                for x, y, h in tri:
                    c, r = int(round((x - ox) / cell)), int(round((y - oy) / cell))
                    if c < cols and r < rows:
                        off = max(off, abs(h - z[r, c]))
        check(off <= tol, "%s: mesh vertices off the source by %r" % (name, off))
        n_full = int(full.stdout.split()[0])
        # The south-west quarter seen from a camera beside it and from one at
        # the far corner: its triangles are smaller when the camera is near.
        east, north = ox + (cols - 1) * cell, oy + (rows - 1) * cell
        height = float(z.max()) + 10 * cell
        views = {"near": ((ox - 30 * cell, oy - 30 * cell, height), "1,1,-0.7"),
                 "far": ((east + 30 * cell, north + 30 * cell, height), "-1,-1,-0.7")}
        mean = {}
        for which, (cam, direction) in views.items():
            r = subprocess.run([DAMPROBE, dds, "--mesh", "22", obj, "--camera", "%r,%r,%r" % cam, "--dir", direction],
                               capture_output=True, text=True, check=True)
            n22 = int(r.stdout.split()[0])
            check(0 < n22 < n_full, "%s: error 22 gives %d triangles, error 0 %d" % (name, n22, n_full))
            quarter = [t for ts in read_obj(obj).values() for t in ts
                       if sum(v[0] for v in t) / 3 < (ox + east) / 2 and sum(v[1] for v in t) / 3 < (oy + north) / 2]
            mean[which] = sum(area(t) for t in quarter) / max(1, len(quarter))
        check(mean["near"] < mean["far"], "%s: near triangles %r not smaller than far %r" % (name, mean["near"], mean["far"]))
        print("ok" if not failures else "..", name, "worst", worst, "triangles", n_full, "near/far", mean)
        return dds


def surface(kind, size=129):
    return damwrite.surface(kind, size)


cases = [
    ("plane fixed", surface("plane"), 10, 500000.0, 6200000.0, ["--tile", "64", "--blocks", "fixed"], 0.125, None,
     lambda c, r: 12.5 + 0.75 * c - 0.5 * r),
    ("bowl variable supertiled", surface("bowl"), 10, 500000.0, 6200000.0,
     ["--tile", "32", "--supertile", "2", "--blocks", "variable"], 0.125, None),
    ("ridge zlib supertiled water", surface("ridge"), 5, 300000.0, 4100000.0,
     ["--tile", "32", "--supertile", "2", "--blocks", "zlib", "--block-size", "2048"], 0.125, 0.0),
]
if os.path.exists(topobathy_asc.TOPOBATHY):
    topo, at = topobathy_asc.grid(), (topobathy_asc.CELL, topobathy_asc.X0, topobathy_asc.Y0)
    cases += [
        ("topobathy variable", topo, *at, ["--tile", "64", "--blocks", "variable"], 0.375, None),
        ("topobathy zlib supertiled", topo, *at, ["--tile", "32", "--supertile", "2", "--blocks", "zlib"], 0.375, 0.0),
    ]
for case in cases:
    dds = run_case(*case)
sys.exit(1 if failures else 0)
