#!/usr/bin/python3
"""Writes Debian's topography-and-bathymetry sample (91 x 120, -1437 m to
2205 m) as an ESRI ASCII grid at plausible map metres: 100 m cells, origin
in a UTM-like plane.

Usage: topobathy_asc.py OUT.asc
"""
import sys

import numpy as np

TOPOBATHY = "/usr/share/matplotlib/mpl-data/sample_data/topobathy.npz"
CELL, X0, Y0 = 100, 420000.0, 5320000.0


def grid():
    """Heights with row 0 south (the sample's latitudes rise)."""
    return np.load(TOPOBATHY)["topo"].astype(np.float64)


def write_asc(path, z, cell, x0, y0):
    with open(path, "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %r\nyllcorner %r\ncellsize %d\n" % (z.shape[1], z.shape[0], x0, y0, cell))
        for row in z[::-1]:
            f.write(" ".join("%r" % float(v) for v in row) + "\n")


if __name__ == "__main__":
    write_asc(sys.argv[1], grid(), CELL, X0, Y0)
