#!/usr/bin/env python3
"""Writes the seeds of fuzz_nav_groups into corpus_groups: the store's
record files as the target takes them (records {u8 folder: 0 waypoints,
1 routes; u16 file number; u16 length; the file}, little-endian), each
file an 8-byte header (format word, type, version, slot index) and the
record's flash form.

A whole tree (the root's shared chain ending in the locked part at slot
2999, a group with two waypoints, a route, a locked waypoint), and the
same tree broken the ways a flash can be: chains that loop, a group that
is its own parent or holds itself, no root, two roots, links to free slots
and to ids of nothing, a route naming a lost waypoint, a waypoint in the
locked chain's slot, a record cut short.

usage: group_seeds.py (writes beside itself)
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
NONE = 0xFFFF
GROUP = 0xC000
LOCKED_CHAIN = 0xCFFF  # slot 2999
HEADER, BODY = 0x10, 0x11
NOT_SHARED = 0x80


def file(kind, index, record):
    return struct.pack("<IBBH", 0x00024210, kind, 3, index) + record


def slot(index, record):
    return (0, index, file(2, index, record))


def waypoint(index, name, status=1, x=100, y=200):
    return slot(index, struct.pack("<BBHIii12s", status, 1, 10, 1700000000 + index, x + index,
                                   y, name))


def header(index, parent, first, name, status=HEADER):
    return slot(index, struct.pack("<BBHIHHHH12s", status, 0, 0, 1700000000, parent, 0, first, 0,
                                   name))


def body(index, nxt, items, status=BODY):
    items = list(items) + [NONE] * (12 - len(items))
    return slot(index, struct.pack("<BBH12H", status, 0, nxt, *items))


def route(index, points, name=b"RT001", word_flags=0):
    pts = list(points) + [0] * (50 - len(points))
    return (1, index, file(3, index, struct.pack("<II20s50H", len(points) | word_flags,
                                                 1700000000, name, *pts)))


def pack(records):
    out = bytearray()
    for folder, number, data in records:
        out += struct.pack("<BHH", folder, number, len(data)) + data
    return bytes(out)


def tree(**changes):
    """The whole tree, with records replaced (by slot) or removed (None)."""
    parts = {
        0: header(0, NONE, GROUP | 1, b"Root"),
        1: body(1, LOCKED_CHAIN, [GROUP | 3, 5, 0x8800]),
        2999: body(2999, NONE, [6], status=BODY | NOT_SHARED),
        3: header(3, GROUP, GROUP | 4, b"GP001"),
        4: body(4, NONE, [7, 8]),
        5: waypoint(5, b"WP001"),
        6: waypoint(6, b"WP002", status=1 | NOT_SHARED),
        7: waypoint(7, b"WP003"),
        8: waypoint(8, b"WP004"),
        "r0": route(0, [7, 8]),
    }
    for key, value in changes.items():
        key = int(key[1:]) if key[0] == "s" else key
        if value is None:
            parts.pop(key, None)
        else:
            parts[key] = value
    return pack(parts.values())


seeds = {
    "tree_whole": tree(),
    "root_chain_loops": tree(s1=body(1, GROUP | 1, [GROUP | 3, 5, 0x8800])),
    "group_chain_loops": tree(s4=body(4, GROUP | 4, [7, 8])),
    "locked_chain_loops_back": tree(s2999=body(2999, GROUP | 1, [6], status=BODY | NOT_SHARED)),
    "group_its_own_parent": tree(s3=header(3, GROUP | 3, GROUP | 4, b"GP001")),
    "group_holds_itself": tree(s4=body(4, NONE, [7, GROUP | 3, GROUP])),
    "chain_into_a_header": tree(s4=body(4, GROUP | 3, [7, 8])),
    "no_root": tree(s0=None),
    "two_roots": tree(s10=header(10, NONE, GROUP | 4, b"Other")),
    "links_to_nothing": tree(s4=body(4, NONE, [20, 0x3FFF, 0xBFFF, 0x8831, 0x4C31, 0xCBB7])),
    "route_names_lost_waypoint": tree(r0=route(0, [7, 20, 8])),
    "waypoint_in_locked_chain_slot": tree(s0=None, s2999=waypoint(2999, b"WP999")),
    "body_cut_short": tree(s4=(0, 4, body(4, NONE, [7, 8])[2][:20])),
}
os.makedirs(os.path.join(here, "corpus_groups"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, "corpus_groups", name), "wb") as f:
        f.write(data)
