#!/usr/bin/env python3
"""Writes the seeds of fuzz_autopilot_path into corpus_path: a first byte
(bit 7: to be followed; low bits: the language of names), then a recorded
path in its plain wire form (little-endian, the record's version word
first, the coordinate list as a count and its S32 values, longitude then
latitude per point, 1/6,000,000 degree).

Paths to store and to follow, the longest a path holds, an empty one, and
refused ones: an odd member count, a point more than a path holds, a
target past the points, points beyond the map's latitudes.

usage: path_seeds.py (writes beside itself)
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
DEG = 6000000


def name(text):
    units = [ord(c) for c in text][:12]
    return struct.pack("<12H", *(units + [0] * (12 - len(units))))


def path(words, target=0, flags=0, title="LP0001"):
    return (struct.pack("<II", 1, flags) + name(title) +
            struct.pack("<IIIHBBHHIIIIIii", 0x12345678, 0x6ABC0000, 1700000000, 0, 1, 0,
                        120, 450, 3000, 1700000500, 1, 17, target, -83 * DEG, 34 * DEG) +
            struct.pack("<I%di" % len(words), len(words), *words))


def points(n, lon=-83.96, lat=34.32, step=0.0001):
    words = []
    for i in range(n):
        words += [int((lon + step * i) * DEG), int((lat + step * (i % 7)) * DEG)]
    return words


FOLLOW = 0x80
seeds = {
    "store_three_points": bytes([0]) + path(points(3)),
    "follow_target_middle": bytes([FOLLOW]) + path(points(3), target=1, flags=0x4000),
    "follow_recording_so_far": bytes([1]) + path(points(5), target=9, flags=0x5000,
                                                 title="\u00c5ngel"),
    "store_longest": bytes([0]) + path(points(352)),
    "store_empty": bytes([0]) + path([]),
    "odd_member_count": bytes([0]) + path(points(3)[:-1]),
    "one_point_too_many": bytes([0]) + path(points(353)),
    "follow_target_past_points": bytes([FOLLOW]) + path(points(4), target=4),
    "follow_empty": bytes([FOLLOW]) + path([]),
    "points_beyond_latitudes": bytes([FOLLOW]) + path([0, 85 * DEG, 181 * DEG, -89 * DEG]),
}
os.makedirs(os.path.join(here, "corpus_path"), exist_ok=True)
for file, data in seeds.items():
    with open(os.path.join(here, "corpus_path", file), "wb") as f:
        f.write(data)
