#!/usr/bin/env python3
"""Packs navigation records with struct, independently of korvid's codecs,
and writes each as OUTDIR/<name>.bin; OUTDIR/check.txt lists per fixture
the CRC-16/XMODEM (binascii.crc_hqx(data, 0)) and zlib.crc32 of its bytes.

usage: nav_fixtures.py OUTDIR
"""
import binascii
import os
import struct
import sys
import zlib

NAME12 = b"ABCDEFGHIJKL"  # twelve characters: no NUL


def waypoint(order, status, icon, depth, dt, x, y, name):
    return struct.pack(order + "BBHIii12s", status, icon, depth, dt, x, y, name)


def group_header(order, status, icon, depth, dt, parent, first, name):
    return struct.pack(order + "BBHIHHHH12s", status, icon, depth, dt, parent, 0, first, 0, name)


def group_body(order, status, icon, nxt, items):
    return struct.pack(order + "BBH12H", status, icon, nxt, *items)


def route(order, word, dt, name, points):
    count = min(word & 0x3FFFFFFF, 50)
    head = struct.pack(order + "II20s", word, dt, name)
    pts = b"".join(struct.pack((order if i < count else "<") + "H", p) for i, p in enumerate(points))
    return head + pts


ROUTE_POINTS = [5, 0x3005, 7] + [0x1100 + i for i in range(47)]


def track():
    head = struct.pack("<HHIiiiiiiii20s", 5, 21833, 0x5A5A0001, 100, -200, 400, -100,
                       -50, -250, 450, 10, b"Morning run")
    deltas = [(0, 0, 0)] * 21835
    ring = [(10, 20, 300), (-5, 30, 310), (0x7FFF, 0x7FFF, 0), (-0x8000, -0x8000, 0)]
    for k, d in enumerate(ring):
        deltas[(21833 + k) % 21835] = d
    body = b"".join(struct.pack("<hhH", *d) for d in deltas)
    return head + body + struct.pack("<H", 0xBEEF)


def lorpath():
    h = struct.pack("<II12sIIIIIIIiiiiQIIIIIIiiI", 3, 0x11223344, b"LP0001\0\0\0\0\0\0", 0,
                    0x55, 1234, 0x66, 1, 1, 17, -10, -20, 30, 40, 0x6ABC000012345678,
                    0x77, 1, 2, 3456, 90, 8, 7, 6, 0xCAFEBABE)
    h += bytes(range(148))
    pts = struct.pack("<6i", -10, -20, 30, 40, 0, 5) + bytes(8 * 349)
    return h + pts


def main():
    out = sys.argv[1]
    fx = {
        "waypoint_le": waypoint("<", 0xC1, 0x47, 1234, 0x12345678, -20038300, 15433198, NAME12),
        "waypoint_be": waypoint(">", 0xC1, 0x47, 1234, 0x12345678, -20038300, 15433198, NAME12),
        "group_header_le": group_header("<", 0x10, 3, 7, 99, 0xC000, 0xC005, b"Fish\0\0\0\0\0\0\0\0"),
        "group_header_be": group_header(">", 0x10, 3, 7, 99, 0xC000, 0xC005, b"Fish\0\0\0\0\0\0\0\0"),
        "group_body_le": group_body("<", 0x91, 0, 0xFFFF, [1, 2, 0x8800, 0x4C31] + [0xFFFF] * 8),
        "group_body_be": group_body(">", 0x91, 0, 0xFFFF, [1, 2, 0x8800, 0x4C31] + [0xFFFF] * 8),
        "route_le": route("<", 0xC0000003, 0xA1B2C3D4, b"Route to the harbour", ROUTE_POINTS),
        "route_be": route(">", 0xC0000003, 0xA1B2C3D4, b"Route to the harbour", ROUTE_POINTS),
        "route_v1_be": struct.pack(">IIHH", 2, 77, 9, 10)
        + struct.pack("<18H", *range(18)) + b"Old route" + bytes(11),
        "track": track(),
        "lorpath": lorpath(),
        "file_header": struct.pack("<IBBH", 0x00024210, 2, 3, 2999),
        "journal_start": struct.pack("<iiH", -20038300, 15433198, 42),
        "journal_delta": struct.pack("<hhH", -32768, 32767, 7),
    }
    # The route's hash words: count's high half without the flags, its low
    # half, the date-time halves, the name pairs, then the points.
    w, dt, name = 0xC0000003, 0xA1B2C3D4, b"Route to the harbour"
    words = [(w >> 16) & 0x3FFF, w & 0xFFFF, dt >> 16, dt & 0xFFFF]
    words += [name[2 * j] << 8 | name[2 * j + 1] for j in range(10)]
    words += ROUTE_POINTS[:3]
    fx["route_hash_words"] = b"".join(struct.pack(">H", v) for v in words)
    with open(os.path.join(out, "check.txt"), "w") as f:
        for k, v in fx.items():
            with open(os.path.join(out, k + ".bin"), "wb") as b:
                b.write(v)
            f.write("%s %u %u\n" % (k, binascii.crc_hqx(v, 0), zlib.crc32(v) & 0xFFFFFFFF))


main()
