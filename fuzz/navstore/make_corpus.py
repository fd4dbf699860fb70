#!/usr/bin/env python3
"""Seeds of the navigation stream fuzzers: a waypoint, a group body, a
route, a header split at a segment end, a refused item, and a card track
file of the second format; and of the flash record files the start-up scan
reads (fuzz_nav_file: the file's size, 4 bytes little-endian, then its first
bytes), one of each type and each refusal.
usage: make_corpus.py (writes beside itself)"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def item(kind, version, index, record, size=None):
    return struct.pack(">BBHHH", kind, version, 8 + len(record) if size is None else size,
                       index, 0) + record


wp = item(2, 3, 5, struct.pack(">BBHIii12s", 1, 3, 0, 77, 100, -200, b"WP005"))
body = item(2, 3, 1, struct.pack(">BBH12H", 0x11, 0, 0xCFFF, 5, *([0xFFFF] * 11)))
rt = item(3, 3, 0, struct.pack(">II20s50H", 2, 9, b"R", 5, 6, *([0] * 48)))
split = rt * 7 + wp * 3  # headers across the first segment end
refused = wp + item(3, 1, 0, bytes(68)) + wp
track_v2 = item(1, 2, 3, struct.pack(">HHIiiii20s", 2, 0, 5, 0, 0, 1, 1, b"T") + bytes(4 * 1999))


def flash(kind, version, index, record, size=None, word=0x00024210):
    """A flash record file as the scan sees it: claimed size, then its start."""
    data = struct.pack("<IBBH", word, kind, version, index) + record
    return struct.pack("<I", len(data) if size is None else size) + data


fwp = struct.pack("<BBHIii12s", 1, 3, 0, 77, 100, -200, b"WP005")
frt = struct.pack("<II20s50H", 3, 9, b"R", 5, 6, 7, *([0] * 47))
ftrack = struct.pack("<HHIiiiiiiii20s", 5, 21833, 7, 100, -200, 400, -100, -50, -250, 450, 10,
                     b"T")
flp = struct.pack("<II12s", 2, 9, b"LP") + bytes(236) + struct.pack("<4i", 1, 2, 3, 4) + bytes(2800)
file_seeds = {
    "waypoint": flash(2, 3, 5, fwp),
    "waypoint_unfiled": flash(2, 0x83, 6, fwp),
    "waypoint_v2": flash(2, 2, 7, fwp),
    "route": flash(3, 3, 2, frt),
    "route_count_beyond": flash(3, 3, 2, struct.pack("<I", 51) + frt[4:]),
    "track": flash(1, 3, 4, ftrack, size=8 + 131072),
    "track_body_short": flash(1, 3, 4, ftrack, size=8 + 131071),
    "track_ring_beyond": flash(1, 3, 4, struct.pack("<HH", 5, 21835) + ftrack[4:], size=8 + 131072),
    "lorpath": flash(4, 1, 0, flp),
    "lorpath_short": flash(4, 1, 0, flp[:100]),
    "wrong_format": flash(2, 3, 5, fwp, word=0x00024211),
    "index_out_of_range": flash(3, 3, 100, frt),
    "other_type": flash(9, 1, 0, b"\0" * 16),
    "short_header": struct.pack("<I", 5) + b"\x10\x42\x02\x00\x02",
}
seeds = {
    "corpus_stream": {"items": wp + body + rt, "split": split, "refused": refused},
    "corpus_card": {"waypoints": wp + body + rt, "track_v2": track_v2, "refused": refused},
    "corpus_file": file_seeds,
}
for folder, files in seeds.items():
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(here, folder, name), "wb") as f:
            f.write(data)
