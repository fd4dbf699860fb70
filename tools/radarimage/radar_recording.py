#!/usr/bin/env python3
"""Writes radar recordings field by field from the record layout and checks
radarimage's picture of them against an atan2/sqrt reference.

  radar_recording.py RADARIMAGE WORKDIR

A record: "CRDR", 16 zero bytes, Cmd 131 and seven U32 little-endian (step,
first sweep, data length, sweeps a turn, sweeps a packet, range index,
gain), then 4272 data bytes: the sensor's packet, a 44-byte header and the
sweeps of 256 bytes, two 4-bit samples a byte, the earlier one high.

Two recordings of a whole turn: one whose samples say which part of the turn
their spoke lies in, one whose samples say how far out their cell lies. In
the pictures every pixel the conversion writes (distance squared 4 to
512 x 512) must come from the spoke of its bearing within one spoke and
from the cell of its distance; every other pixel must stay 0. Records that
must be refused (data lengths outside 44 to 4272, no sweeps) are added to a
third recording, whose picture must equal the first's.
"""
import math
import os
import struct
import subprocess
import sys

SPOKES, CELLS, PER_PACKET = 1024, 512, 4


def record(position, data_len, sweeps, samples_of):
    packet = bytearray(44)
    packet[0] = ord("{")
    packet[37] = sweeps
    packet[38:44] = struct.pack("<HHH", CELLS, SPOKES, position)
    for k in range(sweeps):
        s = samples_of(position + k)
        packet += bytes((s[2 * i] << 4) | s[2 * i + 1] for i in range(CELLS // 2))
    packet = bytes(packet[:4272]).ljust(4272, b"\0")
    head = b"CRDR" + bytes(16) + struct.pack("<8I", 131, 4, position, data_len, SPOKES, sweeps,
                                            4, 200)
    return head + packet


def turn(samples_of):
    return b"".join(record(p, 44 + PER_PACKET * CELLS // 2, PER_PACKET, samples_of)
                    for p in range(0, SPOKES, PER_PACKET))


def spoke_value(spoke):
    return spoke // 64 % 15 + 1  # 1 to 15, a new value every 64 spokes


def cell_value(cell):
    return min(15, cell // 32 + 1)


def by_spoke(spoke):
    return [spoke_value(spoke)] * CELLS


CELL_ROW = [cell_value(c) for c in range(CELLS)]


def by_cell(_spoke):
    return CELL_ROW


def picture(tool, path, records):
    with open(path, "wb") as f:
        f.write(records)
    pgm = path + ".pgm"
    subprocess.run([tool, path, pgm], check=True, stderr=subprocess.DEVNULL)
    data = open(pgm, "rb").read()
    header = b"P5\n1024 1024\n15\n"
    if not data.startswith(header) or len(data) != len(header) + 1024 * 1024:
        sys.exit("radar_recording: not a 1024 x 1024 P5 of maxval 15")
    return data[len(header):]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    spokes = picture(tool, os.path.join(work, "spokes"), turn(by_spoke))
    cells = picture(tool, os.path.join(work, "cells"), turn(by_cell))
    bad = 0
    for y in range(1024):
        for x in range(1024):
            v = spokes[y * 1024 + x]
            dx, dy = x - 511, (1023 - y) - 511
            r2 = dx * dx + dy * dy
            if r2 < 4 or r2 > 512 * 512 or x == 1023 or y == 0:
                if v != 0 or cells[y * 1024 + x] != 0:
                    bad += 1
                continue
            bearing = math.atan2(dx, dy) * SPOKES / (2 * math.pi) % SPOKES
            s = int(bearing)
            if v not in (spoke_value((s - 1) % SPOKES), spoke_value(s), spoke_value((s + 1) % SPOKES)):
                bad += 1
            cell = min(511, int(math.sqrt(r2)))
            if cells[y * 1024 + x] != CELL_ROW[cell]:
                bad += 1
    if bad:
        sys.exit("radar_recording: %d pixels differ from the reference" % bad)
    hostile = b"".join([
        record(0, 43, PER_PACKET, lambda s: [9] * CELLS),
        record(8, 4273, PER_PACKET, lambda s: [9] * CELLS),
        record(16, 0xFFFFFFFF, PER_PACKET, lambda s: [9] * CELLS),
        record(24, 44 + 1024, 0, lambda s: [9] * CELLS),
    ])
    mixed = picture(tool, os.path.join(work, "hostile"), turn(by_spoke) + hostile + b"CRD")
    if mixed != spokes:
        sys.exit("radar_recording: refused records changed the picture")


if __name__ == "__main__":
    main()
