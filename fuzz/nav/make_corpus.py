#!/usr/bin/env python3
"""Writes the seed inputs of the nav fuzz targets (run from this folder)."""
import os
import struct


def track(points, steps, first_delta=0):
    # Header: count, ring index of the oldest step, date, first, last,
    # lower-left and upper-right points, 20-byte name; then 6-byte steps.
    fx, fy = points
    head = struct.pack("<HHI8i20s", len(steps) + 1, first_delta, 0x5F000000,
                       fx, fy, fx, fy, fx, fy, fx, fy, b"Track 1")
    body = b"".join(struct.pack("<hhH", x, y, d) for x, y, d in steps)
    return head + body


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


write("corpus_track", "plain", track((1000, 2000), [(10, 20, 5), (-30, 4, 6), (7, 7, 7)]))
write("corpus_track", "gap",
      track((-5000, 300), [(10, 0, 1), (32767, 32767, 0), (-32768, -32768, 0), (40, 40, 2)]))
write("corpus_track", "lone_marker_half",
      track((0, 0), [(1, 1, 1), (-32768, 5, 0), (2, 2, 2)]))
write("corpus_track", "long_steps",
      track((20038000, -15433000), [(32767, 32767, 9)] * 40))

write("corpus_position", "lat_dmm", b"\x00N 45\xba30.000'")
write("corpus_position", "lon_dms", b"\x00W 122\xba15'30.5\"")
write("corpus_position", "lat_dd", b"\x03S 12.50000\xba")
write("corpus_position", "no_blank", b"\x00E12\xba")
