#!/usr/bin/env python3
"""Coastlines of a box for chart scenes, from GMT's GSHHG data.

  coast_rings.py WEST SOUTH EAST NORTH [--resolution l|i|h|f|c]

Runs `gmt coast -D<res> -W -M` over the box (degrees) and prints JSON:
{"box": [west, south, east, north], "rings": [...], "lines": [...]}, each
ring or line a list of [lon, lat] points. A shoreline that closes inside the
box (an island, a lake) is a ring, its first point repeated at the end; one
cut by the box's edge is a line. The low resolution (gmt-gshhg-low) is the
default."""

import argparse
import json
import subprocess
import sys
import tempfile


def segments(text):
    current = []
    for line in text.splitlines():
        if line.startswith(">"):
            if current:
                yield current
            current = []
            continue
        fields = line.split()
        if len(fields) >= 2:
            current.append([float(fields[0]), float(fields[1])])
    if current:
        yield current


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for edge in ("west", "south", "east", "north"):
        p.add_argument(edge, type=float)
    p.add_argument("--resolution", default="l", choices="lihfc")
    a = p.parse_args()
    if not (a.west < a.east and a.south < a.north):
        sys.exit("coast_rings: the box needs west < east and south < north")
    region = "-R%r/%r/%r/%r" % (a.west, a.east, a.south, a.north)
    # GMT leaves a history file in its working folder: give it one of its own.
    with tempfile.TemporaryDirectory() as work:
        r = subprocess.run(["gmt", "coast", region, "-D" + a.resolution, "-W", "-M"], capture_output=True,
                           text=True, cwd=work)
    if r.returncode != 0:
        sys.exit("coast_rings: gmt coast failed: " + r.stderr.strip())
    rings, lines = [], []
    for seg in segments(r.stdout):
        if len(seg) >= 4 and seg[0] == seg[-1]:
            rings.append(seg)
        elif len(seg) >= 2:
            lines.append(seg)
    json.dump({"box": [a.west, a.south, a.east, a.north], "rings": rings, "lines": lines}, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
