#!/usr/bin/env python3
"""Writes the seeds of fuzz_nav_slice: waypoint-sharing slices as the
serializer puts them on the wire (version 1, operation, first slot, count,
the array's element count, then the 28-byte records in their stored
little-endian form: status, icon, depth, time, x, y, name)."""
import os
import struct
import sys

ADD, EDIT, DELETE = 0, 1, 2


def waypoint(i, kind=1):
    return struct.pack("<BBHIii", kind, i % 40, 100 + i, 0x5A000000 + i, 5000 * i, -3000 * i) \
        + f"MARK{i:03d}".encode().ljust(12, b"\0")


def slice_(op, first, count, records):
    return struct.pack("<5I", 1, op, first, count, len(records)) + b"".join(records)


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "add_table": slice_(ADD, 0, 3, [waypoint(i) for i in range(3)]),
        "edit_one": slice_(EDIT, 40, 1, [waypoint(40)]),
        "edit_to_free": slice_(EDIT, 7, 1, [waypoint(7, kind=0)]),
        "delete_range": slice_(DELETE, 10, 5, []),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus_slice"))
