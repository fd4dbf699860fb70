#!/usr/bin/env python3
"""Writes three hand-made memory-card folders of navigation data with struct,
independently of korvid's stream code, from the card file layouts: items
of an 8-byte header {type u8, version u8, size u16 BE, index u16 BE,
reserved u16} and a big-endian record.

  OUTDIR/old/KORVID  a card of the first kind: no group slots, version-2
                     waypoints (one position-hold point with the ice-hole
                     icon), a version-2 track (ring of 1999 deltas) and a
                     recorded path.
  OUTDIR/new/KORVID  a grouped card: root "Home" with its two chain heads,
                     a sub-group "Reef" holding a waypoint, a route over
                     two waypoints, a version-3 track.
  OUTDIR/moved/KORVID  the grouped card with its route in "Reef".

usage: nav_card_fixtures.py OUTDIR
"""
import os
import struct
import sys


def item(kind, version, index, record, size=None):
    if size is None:
        size = 8 + len(record)
    return struct.pack(">BBHHH", kind, version, size, index, 0) + record


def waypoint(status, icon, dt, x, y, name, depth=0):
    return struct.pack(">BBHIii12s", status, icon, depth, dt, x, y, name.encode())


def group_header(status, icon, dt, parent, first, name):
    return struct.pack(">BBHIHHHH12s", status, icon, 0, dt, parent, 0, first, 0, name.encode())


def group_body(status, nxt, items):
    items = list(items) + [0xFFFF] * (12 - len(items))
    return struct.pack(">BBH12H", status, 0, nxt, *items)


def route(word, dt, name, points):
    pts = list(points) + [0] * (50 - len(points))
    return struct.pack(">II20s50H", word, dt, name.encode(), *pts)


def track_v2(count, first_delta, dt, first, last, name, deltas):
    ring = [(0, 0)] * 1999
    for k, d in deltas.items():
        ring[k] = d
    head = struct.pack(">HHIiiii20s", count, first_delta, dt, first[0], first[1], last[0], last[1],
                       name.encode())
    return head + b"".join(struct.pack(">hh", *d) for d in ring)


def track_v3(count, dt, first, last, box, name, deltas):
    head = struct.pack(">HHIiiiiiiii20s", count, 0, dt, first[0], first[1], last[0], last[1],
                       box[0], box[1], box[2], box[3], name.encode())
    body = b"".join(struct.pack(">hhH", *d) for d in deltas)
    body += bytes(6 * (21835 - len(deltas)))
    return head + body + bytes(2)


def lorpath(count, dt, name, uid, points):
    h = struct.pack(">II12s", count, dt, name.encode())
    h += struct.pack("<II", 0, 0)  # pad, flags (travel unconverted)
    h += struct.pack(">IIIIIiiii", 1000, 0, 1, 0, 5, -10, -20, 30, 40)
    h += struct.pack(">QI", uid, 0)
    h += struct.pack("<I", 0)  # displayed on chart
    h += struct.pack(">III", 0, 0, 0)
    h += struct.pack("<IiiI", 0, 0, 0, 0)  # import id, origin, points hash
    h += bytes(148)
    pts = b"".join(struct.pack(">ii", *p) for p in points)
    return h + pts + bytes(8 * (352 - len(points)))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def old_card(out):
    d = os.path.join(out, "old", "KORVID")
    qwr = item(2, 2, 3, waypoint(0x01, 7, 1000, 5000, 6000, "BUOY"))
    qwr += item(2, 2, 4, waypoint(0x01, 31, 1001, 5100, 6100, "SV001"))
    qwr += item(2, 2, 9, waypoint(0x81, 31, 1002, 5200, 6200, "ICE"))
    qwr += item(3, 3, 0, route(2, 2000, "HOME RUN", [3, 4]))
    # A route naming a slot the file does not hold, with no date-time: dropped.
    qwr += item(3, 3, 1, route(2, 0, "LOST", [3, 77]))
    write(os.path.join(d, "DATA.QWR"), qwr)
    write(os.path.join(d, "002.QT"),
          item(1, 2, 2, track_v2(2000, 1998, 3000, (100, 200), (130, 180), "Old track",
                                 {1998: (10, -5), 0: (20, -15)})))
    write(os.path.join(d, "DATA.QIT"),
          item(4, 1, 0, lorpath(2, 4000, "PATH1", 0x600000000000ABCD, [(1, 2), (3, 4)])))


def new_card(out, name="new", route_in_reef=False):
    """The grouped card; with route_in_reef its route OUT is a member of the
    group Reef instead of Home."""
    d = os.path.join(out, name, "KORVID")
    root, shared_head, reef, reef_body, wa, wb, wc = 0, 1, 2, 3, 4, 5, 6
    route_id = [0x8800 | 0]
    home = [0xC000 | reef, wa, wb] + ([] if route_in_reef else route_id) + [0x8000 | 0x40 | 5]
    qwr = item(2, 3, root, group_header(0x10, 1, 0, 0xFFFF, 0xC000 | shared_head, "Home"))
    qwr += item(2, 3, shared_head, group_body(0x11, 0xCFFF, home))
    qwr += item(2, 3, reef, group_header(0x10, 3, 500, 0xC000 | root, 0xC000 | reef_body, "Reef"))
    qwr += item(2, 3, reef_body, group_body(0x11, 0xFFFF, [wc] + (route_id if route_in_reef else [])))
    qwr += item(2, 3, wa, waypoint(0x01, 2, 1100, -7000, 8000, "ALPHA", 40))
    qwr += item(2, 3, wb, waypoint(0x03, 9, 1101, -7100, 8100, "MOB1"))
    qwr += item(2, 3, wc, waypoint(0x01, 4, 1102, -7200, 8200, "REEF1"))
    qwr += item(2, 3, 2999, group_body(0x91, 0xFFFF, []))
    qwr += item(3, 3, 0, route(2, 2100, "OUT", [wa, wc]))
    write(os.path.join(d, "DATA.QWR"), qwr)
    write(os.path.join(d, "005.QT"),
          item(1, 3, 5, track_v3(3, 3100, (0, 0), (30, 10), (0, 0, 30, 10), "New track",
                                 [(10, 5, 1), (20, 5, 2)]), size=0))


def main():
    out = sys.argv[1]
    old_card(out)
    new_card(out)
    new_card(out, "moved", route_in_reef=True)


main()
