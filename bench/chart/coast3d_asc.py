#!/usr/bin/python3
"""Writes a stretch of coast as an ESRI ASCII grid for the 3D chart's frame
benchmark: 641 x 641 points of 64 map metres (ten tiles of 64 cells a side,
more than the 3D chart draws around its centre), from 60 m deep in the
south-west to hills of some 60 m in the north-east, with relief at every
scale (spectral synthesis with a fixed seed, so the grid is the same on
every run) as real soundings have it, not the smooth patches of a coarse
grid.

Usage: coast3d_asc.py OUT.asc XLLCORNER YLLCORNER
"""
import sys

import numpy as np

POINTS, CELL = 641, 64


def heights():
    rng = np.random.default_rng(99)
    k2 = np.fft.fftfreq(POINTS)[:, None] ** 2 + np.fft.fftfreq(POINTS)[None, :] ** 2
    k2[0, 0] = 1.0
    # Amplitude falling as frequency^-2.4: fractal relief of dimension 2.3.
    spectrum = (rng.normal(size=k2.shape) + 1j * rng.normal(size=k2.shape)) * k2 ** -1.2
    spectrum[0, 0] = 0
    relief = np.real(np.fft.ifft2(spectrum))
    relief *= 25.0 / relief.std()
    y, x = np.mgrid[0:POINTS, 0:POINTS] / (POINTS - 1.0)
    return -60.0 + 120.0 * (x + y) / 2 + relief  # row 0 south


if __name__ == "__main__":
    out, x0, y0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    z = heights()
    with open(out, "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %d\nyllcorner %d\ncellsize %d\n" % (POINTS, POINTS, x0, y0, CELL))
        for row in z[::-1]:
            f.write(" ".join("%.2f" % v for v in row) + "\n")
