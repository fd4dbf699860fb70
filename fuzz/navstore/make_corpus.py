#!/usr/bin/env python3
"""Seeds of the navigation stream fuzzers: a waypoint, a group body, a
route, a header split at a segment end, a refused item, and a card track
file of the second format. usage: make_corpus.py (writes beside itself)"""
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
seeds = {
    "corpus_stream": {"items": wp + body + rt, "split": split, "refused": refused},
    "corpus_card": {"waypoints": wp + body + rt, "track_v2": track_v2, "refused": refused},
}
for folder, files in seeds.items():
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(here, folder, name), "wb") as f:
            f.write(data)
