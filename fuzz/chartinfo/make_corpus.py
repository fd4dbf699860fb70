#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_tide_station (run from this folder).

Each seed: flags, hour, u16 method, u16 reference kind, u32 reference, then
the station record's data (little-endian, as on a card)."""
import os
import struct

MISSING = b"\xff\xff\xff\xff"


def f32(*v):
    return b"".join(struct.pack("<f", x) for x in v)


def head(flags, hour, method, kind=0, ref=0):
    return struct.pack("<BBHHI", flags, hour, method, kind, ref)


def harmonic_tide(z0, pairs):
    return bytes(2) + struct.pack("<h", 0) + bytes(12) + MISSING * 4 + f32(z0) + \
        b"".join(f32(a, g) for a, g in pairs)


def secondary_tide(*v):
    return bytes(2) + struct.pack("<h", 0) + f32(*v)


def harmonic_current(flood, ebb, mean, pairs, axis_b=None):
    out = bytes(2) + struct.pack("<h", 0) + bytes(16) + f32(flood) + bytes(12) + f32(ebb, mean)
    out += b"".join(f32(a, g) for a, g in pairs)
    if axis_b is not None:
        out += f32(0) + b"".join(f32(a, g) for a, g in axis_b)
    return out


def standard_port():
    return bytes(2) + struct.pack("<h", 0) + bytes(12) + \
        f32(3.3, 2.7, 1.3, 0.7, 2.0, 40, 1.0, 70, 0.3, 100, 0.1, 90, 0.08, 0, 0, 0, 0) + bytes(4)


def streams():
    out = bytes(2) + struct.pack("<h", 0) + f32(0)
    for k in range(13):
        out += struct.pack("<Bh", 0, 45 if k < 7 else 225) + f32(0.5 + k * 0.1) + \
            struct.pack("<h", 0) + f32(1.0 + k * 0.1)
    return out


SEEDS = {
    "harmonic_tide": head(0, 12, 0x00) + harmonic_tide(2.0, [(1.2, 40), (0.4, 70), (0.2, 100)]),
    "secondary_tide": head(2, 6, 0x00, 13, 12) + secondary_tide(30, 1.0, 0, 30, 1.0, 0),
    "standard_port_daily": head(4, 0, 0x80) + standard_port(),
    "harmonic_current": head(1, 9, 0x00) + harmonic_current(10, 190, -1.2, [(1.0, 0), (0.3, 60)]),
    "rotary_current": head(3, 3, 0x08) + harmonic_current(0, 180, 0, [(1.0, 0)], [(0.5, 90)]),
    "stream_table": head(5, 0, 0x20, 13, 18) + streams(),
}

os.makedirs("corpus_station", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("corpus_station", name), "wb") as f:
        f.write(data)
