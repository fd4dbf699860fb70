#!/usr/bin/env python3
"""Seeds of fuzz_nvram_files: a settings store's bitmap file and value file
as a unit writes them (the bitmap's length, 2 bytes little-endian, then the
two files), whole, cut short by a power cut, and longer than the layout.
usage: nvram_seeds.py (writes corpus_nvram beside itself)"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
BITMAP_BYTES = 5836
NVER, CREV = 46656, 46657
LAYOUT_VERSION = 0xFFFFFFF8


def slot(key):
    """Slot of an 'S' key: its other three characters in base 36."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return sum(digits.index(c) * 36 ** (2 - i) for i, c in enumerate(key[1:]))


def store(items, bitmap_cut=None, values_cut=None, tail=b""):
    bits = bytearray(BITMAP_BYTES)
    values = bytearray()
    for s, v in items.items():
        bits[s // 8] |= 1 << (s % 8)
        if len(values) < 4 * s + 4:
            values += bytes(4 * s + 4 - len(values))
        values[4 * s:4 * s + 4] = struct.pack("<I", v)
    bits = bytes(bits[:bitmap_cut] if bitmap_cut is not None else bits) + tail
    values = bytes(values[:values_cut] if values_cut is not None else values)
    return struct.pack("<H", len(bits)) + bits + values


# Keys of the first slots, so that the value file stays small (a unit's own
# store reaches past 180 KB); the version entry's bit alone in "version".
unit = {slot("S001"): 1, slot("S00A"): 7660, slot("S010"): 0xFFFFFFFF, slot("S05Z"): 0}
seeds = {
    "version": store({NVER: LAYOUT_VERSION, CREV: 3}, values_cut=0),
    "unit": store(unit),
    "values_cut": store(unit, values_cut=4 * slot("S05Z") + 2),
    "bitmap_cut": store(unit, bitmap_cut=2000),
    "bitmap_long": store(unit, tail=b"\xff" * 64),
    "all_set": struct.pack("<H", BITMAP_BYTES) + b"\xff" * BITMAP_BYTES + bytes(range(256)) * 4,
}
os.makedirs(os.path.join(here, "corpus_nvram"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, "corpus_nvram", name), "wb") as f:
        f.write(data)
