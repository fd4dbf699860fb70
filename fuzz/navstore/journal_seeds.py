#!/usr/bin/env python3
"""Writes the seeds of fuzz_nav_journal into corpus_journal: current-track
journal files (a start record x S32, y S32, depth U16, then steps dx S16,
dy S16, depth U16, little-endian). A whole journal with a gap in it, the
same cut at its end as a power cut leaves it, cut in its middle as a full
store left it (part of a lost step, whole steps after it), a marker pair
waiting for its step, and a start record cut short.

usage: journal_seeds.py (writes beside itself)
"""
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def step(dx, dy, depth):
    return struct.pack("<hhH", dx, dy, depth)


start = struct.pack("<iiH", -1200000, 3400000, 250)
steps = [step(round(30 * math.cos(i / 7)), round(20 * math.sin(i / 7)) + 5, 400 + 3 * i)
         for i in range(40)]
gap = step(0x7FFF, 0x7FFF, 0) + step(-0x8000, -0x8000, 0)
whole = start + b"".join(steps[:20]) + gap + b"".join(steps[20:])
lost = step(-17, 23, 999)
seeds = {
    "whole": whole,
    "cut_at_end": whole + lost[:4],
    "cut_in_middle": start + b"".join(steps[:25]) + lost[:2] + b"".join(steps[25:]),
    "cut_in_middle_odd": start + b"".join(steps[:8]) + lost[:3] + b"".join(steps[8:]),
    "gap_waiting": start + b"".join(steps[:5]) + gap,
    "gap_at_start": start + gap + step(1, 1, 250) + b"".join(steps[:3]),
    "start_cut": start[:7],
}
folder = os.path.join(here, "corpus_journal")
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
