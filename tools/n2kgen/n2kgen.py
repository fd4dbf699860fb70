#!/usr/bin/env python3
"""An NMEA 2000 gateway's data-item broadcasts, for units under test.

  n2kgen.py [--to ADDRESS] [--port PORT] [--interval SECONDS] [--cycles N]
            [--stop DEVICE] [--set DEVICE:ITEM=VALUE]... [--source DEVICE=TEXT]...
            [--drop DEVICE:ITEM]...
            [--hostile] [--quiet]

Every interval (0.5 s) it sends one cycle: the gateway's heartbeat and each
device's items, as 96-byte item packets in UDP datagrams to ADDRESS:PORT
(127.0.0.1:60000 by default; tests give a network namespace's broadcast
address). The packet, all fields little-endian:

  0  start tag 0x45448083        4  checksum of bytes 6 to 91
  6  length 86                   8  version 1
  9  packet type, 10 source type (0)
  11 data type (28 float, 30 unsigned count)
  12 address (0), 16 sequence number
  20 value (a float's bits, or the count)
  24 item number                 28 source text, 64 bytes, zero-padded
  92 end tag 0x45448045

The checksum is a 16-bit register, 0 at first; each byte b enters it as
register = ((register << 8) | b) ^ T[register >> 8], kept to 16 bits, where
T[i] is the remainder of i * x^16 divided by x^16 + x^12 + x^5 + 1 (so over
"abc" it is 0x1EE4).

The devices (their source texts: a line "N2KGEN", then maker, model and
"Instance n" separated by commas, then a serial number line):

  engine1  engine2  two engine monitors (RPM 2500 and 3100, oil pressure,
                    temperatures, check-engine flag 0; the first also its
                    running time, 12:34:56)
  tank1    tank2    two tank senders (fuel level 0.5 and 0.75)
  depth1   depth2   two depth sounders (2.0 m and 40.0 m)
  speed             a speed log (through the water 100 km/h)
  weather           a weather station (air 21.5 C, 1013 hPa, humidity 0.6)
  wind              a wind vane (apparent 20 km/h at 45 degrees)
  gps               a GPS: position, speed 36 km/h, course 123.5, fix type
                    2, HDOP 1.2, date, local and UTC time (12:00), and
                    satellites PRN 1, 5, 12 (used) and 20 (tracked)

--stop DEVICE leaves one device out; --set DEVICE:ITEM=VALUE changes one
value (ITEM is the item number; the value is sent as the item's type);
--source DEVICE=TEXT gives a device another source text ("|" for each line
break); --drop DEVICE:ITEM leaves one item of a device out;
--hostile adds, each cycle, items a broken or hostile peer could send:
non-finite floats, a source text of all 64 bytes, invented sources.
Each datagram sent is printed, one line: "DEVICE ITEM VALUE".
"""
import argparse
import math
import socket
import struct
import sys
import time

START_TAG = 0x45448083
END_TAG = 0x45448045
HEARTBEAT_ITEM = 333
HEARTBEAT_VALUE = 0xAA55A55A
D_FLOAT = 28
D_UNSIGNED32 = 30


def crc_table():
    table = []
    for i in range(256):
        r = i << 8
        for _ in range(8):
            r = ((r << 1) ^ 0x1021) if r & 0x8000 else (r << 1)
        table.append(r & 0xFFFF)
    return table


TABLE = crc_table()


def checksum(data):
    r = 0
    for b in data:
        r = (((r << 8) | b) ^ TABLE[r >> 8]) & 0xFFFF
    return r


def packet(item, data_type, raw, source, sequence):
    text = source.encode("latin-1")[:64].ljust(64, b"\0")
    body = struct.pack("<HBBBBIIII", 86, 1, 0, 0, data_type, 0, sequence, raw, item) + text
    return struct.pack("<IH", START_TAG, checksum(body)) + body + struct.pack("<I", END_TAG)


def raw_value(data_type, value):
    if data_type == D_FLOAT:
        return struct.unpack("<I", struct.pack("<f", value))[0]
    return int(value) & 0xFFFFFFFF


def text(model, instance, serial):
    return "N2KGEN\nKVG,%s,Instance %d\n%s" % (model, instance, serial)


def sat_status(elevation, azimuth, used):
    return (elevation << 8) | (azimuth << 16) | (0x80000000 if used else 0)


F, U = D_FLOAT, D_UNSIGNED32
# Item numbers, as the unit numbers them.
DEVICES = {
    "engine1": (text("Engine Monitor", 0, "5100000001"),
                [(42, F, 2500), (71, F, 300), (75, F, 90), (95, F, 80), (178, U, 0),
                 (67, U, 45296)]),
    "engine2": (text("Engine Monitor", 1, "5100000002"),
                [(42, F, 3100), (71, F, 310), (75, F, 92), (95, F, 82), (178, U, 0)]),
    "tank1": (text("Tank Sender", 0, "5100000003"), [(47, F, 0.5)]),
    "tank2": (text("Tank Sender", 1, "5100000004"), [(47, F, 0.75)]),
    "depth1": (text("Depth Sounder", 0, "5100000005"), [(8, F, 2.0)]),
    "depth2": (text("Depth Sounder", 0, "5100000006"), [(8, F, 40.0)]),
    "speed": (text("Speed Log", 0, "5100000007"), [(1, F, 100.0)]),
    "weather": (text("Weather Station", 0, "5100000008"),
                [(155, F, 21.5), (158, F, 1013.0), (160, F, 0.6)]),
    "wind": (text("Wind Vane", 0, "5100000009"), [(161, F, 20.0), (162, F, 45.0)]),
    "gps": (text("GPS Receiver", 0, "5100000010"),
            [(147, U, 1765584000), (146, U, 43200), (149, U, 43200), (129, F, 26.5), (130, F, -80.25),
             (2, F, 36.0), (123, F, 123.5), (136, U, 2), (138, F, 1.2),
             (205, U, sat_status(40, 200, True)), (269, F, 31.0),
             (209, U, sat_status(45, 205, True)), (273, F, 35.0),
             (216, U, sat_status(52, 212, True)), (280, F, 42.0),
             (224, U, sat_status(20, 100, False)), (288, F, 20.0)]),
}
GATEWAY = "N2KGEN\nKVG,Gateway,Instance 0\n5100000000"


def hostile(cycle):
    nan = float("nan")
    return [
        ("hostile", 125, F, nan, text("Compass", 0, "6100000001")),
        ("hostile", 125, F, math.inf, text("Compass", 0, "6100000001")),
        ("hostile", 8, F, -math.inf, text("Depth Sounder", 0, "5100000005")),
        ("hostile", 129, F, 1e38, "X" * 64),
        ("hostile", 42, F, 1.0, "E" * 64),
        ("hostile", 154, F, 10.0, "invented,%d,x\n%d" % (cycle, cycle)),
        ("hostile", 125, F, 3e38, text("Compass", 0, "6100000001")),
    ]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--to", default="127.0.0.1")
    p.add_argument("--port", type=int, default=60000)
    p.add_argument("--interval", type=float, default=0.5)
    p.add_argument("--cycles", type=int, default=0, help="0: until stopped")
    p.add_argument("--stop", action="append", default=[], choices=sorted(DEVICES))
    p.add_argument("--set", action="append", default=[], metavar="DEVICE:ITEM=VALUE")
    p.add_argument("--source", action="append", default=[], metavar="DEVICE=TEXT")
    p.add_argument("--drop", action="append", default=[], metavar="DEVICE:ITEM")
    p.add_argument("--hostile", action="store_true")
    p.add_argument("--quiet", action="store_true")
    a = p.parse_args()

    values = {name: list(items) for name, (_, items) in DEVICES.items()}
    for s in a.set:
        try:
            dev, rest = s.split(":", 1)
            item, value = rest.split("=", 1)
            item = int(item)
            rows = values[dev]
        except (ValueError, KeyError):
            p.error("bad --set %s" % s)
        for i, (it, t, _) in enumerate(rows):
            if it == item:
                rows[i] = (it, t, float(value))
                break
        else:
            rows.append((item, F, float(value)))

    for s in a.drop:
        dev, _, item = s.partition(":")
        if dev not in values or not item.isdigit():
            p.error("bad --drop %s" % s)
        values[dev] = [row for row in values[dev] if row[0] != int(item)]

    sources = {name: source for name, (source, _) in DEVICES.items()}
    for s in a.source:
        dev, _, source = s.partition("=")
        if dev not in sources or not source or len(source) > 63:
            p.error("bad --source %s" % s)
        sources[dev] = source.replace("|", "\n")

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    out = sys.stdout
    sequence = 0
    cycle = 0
    while a.cycles == 0 or cycle < a.cycles:
        sends = [("gateway", HEARTBEAT_ITEM, U, HEARTBEAT_VALUE, GATEWAY)]
        for name in DEVICES:
            if name in a.stop:
                continue
            sends += [(name, item, t, v, sources[name]) for item, t, v in values[name]]
        if a.hostile:
            sends += hostile(cycle)
        for name, item, t, v, source in sends:
            sequence += 1
            sock.sendto(packet(item, t, raw_value(t, v), source, sequence), (a.to, a.port))
            if not a.quiet:
                out.write("%s %d %s\n" % (name, item, v if t == F else int(v)))
        out.flush()
        cycle += 1
        if a.cycles == 0 or cycle < a.cycles:
            time.sleep(a.interval)
    return 0


if __name__ == "__main__":
    sys.exit(main())
