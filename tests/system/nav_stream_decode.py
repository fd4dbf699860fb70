#!/usr/bin/env python3
"""Decodes a navigation item stream (as the unit sends it over PC Connect)
independently of korvid: items of an 8-byte header {type u8, version u8,
size u16 BE (0: a 131080-byte track), index u16 BE, reserved u16} and a
big-endian record; a zero size on any other item, or XMODEM padding, ends
the stream. Prints one line per item:

  slot INDEX waypoint NAME X Y      (kinds 1, 2, 3)
  slot INDEX group|body             (group slots)
  route INDEX NAME POINTS           (points comma-separated)
  track INDEX NAME COUNT

usage: nav_stream_decode.py FILE
"""
import struct
import sys


def name(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def main():
    data = open(sys.argv[1], "rb").read()
    pos = 0
    while pos + 8 <= len(data):
        kind, version, size, index = struct.unpack_from(">BBHH", data, pos)
        if kind == 1 and version == 3 and size == 0:
            size = 131080
        if size < 8 or kind not in (1, 2, 3, 4) or pos + size > len(data):
            break
        rec = data[pos + 8:pos + size]
        if kind == 2:
            status = rec[0] & 0x3F
            if status == 0x10:
                print("slot %d group" % index)
            elif status == 0x11:
                print("slot %d body" % index)
            else:
                _, _, _, _, x, y, n = struct.unpack(">BBHIii12s", rec)
                print("slot %d waypoint %s %d %d" % (index, name(n), x, y))
        elif kind == 3:
            word, _, n = struct.unpack_from(">II20s", rec)
            count = min(word & 0x3FFFFFFF, 50)
            pts = struct.unpack_from(">%dH" % count, rec, 28)
            print("route %d %s %s" % (index, name(n), ",".join(str(p) for p in pts)))
        elif kind == 1:
            count = struct.unpack_from(">H", rec)[0]
            print("track %d %s %d" % (index, name(rec[40:60]), count))
        pos += size


main()
