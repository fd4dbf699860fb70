#!/usr/bin/env python3
"""Writes the settings files a unit keeps, from a list of KEY=VALUE pairs,
independently of korvid's own writer: slots from base-36, 4-byte
little-endian values, a 5836-byte bitmap of little-endian 32-bit words.

usage: nvram_golden.py DIR KEY=VALUE...   (values decimal or 0x hex)
"""
import os
import struct
import sys

SPECIAL = {"NVER": 46656, "CREV": 46657, "FFST": 46658}


def digit(c):
    c = ord(c) & 0x7F
    if 0x30 <= c <= 0x39:
        return c - 0x30
    if 0x41 <= c <= 0x5A:
        return c - 0x41 + 10
    return 0


def slot(key):
    if key in SPECIAL:
        return SPECIAL[key]
    assert key[0] == "S", key
    return digit(key[1]) * 1296 + digit(key[2]) * 36 + digit(key[3])


def main():
    out = sys.argv[1]
    items = {}
    for arg in sys.argv[2:]:
        k, v = arg.split("=")
        items[slot(k)] = int(v, 0) & 0xFFFFFFFF
    top = max(items) + 1 if items else 0
    values = bytearray(4 * top)
    bits = [0] * 1459
    for s, v in items.items():
        values[4 * s:4 * s + 4] = struct.pack("<I", v)
        bits[s // 32] |= 1 << (s % 32)
    with open(os.path.join(out, "nvr_entries.dat"), "wb") as f:
        f.write(values)
    # The bitmap is written only up to its last non-zero word, as a unit's
    # file grows word by word.
    last = max((i for i, w in enumerate(bits) if w), default=-1)
    with open(os.path.join(out, "nvr_statbit.dat"), "wb") as f:
        f.write(b"".join(struct.pack("<I", w) for w in bits[: last + 1]))


main()
