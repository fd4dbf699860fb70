#!/usr/bin/env python3
"""Checks the command frames an emulated radar sensor logged against frames
built here from the sensor's command table, independently of the unit's
own composers.

  radar_frames.py LOG startup    the read-status and preset-values request,
                                 then the warm-up acknowledgement, the
                                 default commands, the preset request and the
                                 32-frame set-up, each block in one piece, and
                                 a heartbeat every 10 s
  radar_frames.py LOG transmit   a set-up followed by the start command
  radar_frames.py LOG range NM   the operating-range frame of NM sent
  radar_frames.py LOG frame HEX  that frame sent (hex bytes, no spaces)

A frame is a lead ('$' or '&' for a command, '#' for an acknowledgement),
a code, a parameter of 1, 2 or 4 bytes (two-byte values high byte first) and
a carriage return. Exit status 0 when the log holds what is asked.
"""
import sys

CR = 0x0D
RANGES_NM = [0.125, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 36, 48]


def f8(lead, code, value):
    return bytes([ord(lead), code, value & 0xFF, CR])


def f16(lead, code, value):
    return bytes([ord(lead), code, (value >> 8) & 0xFF, value & 0xFF, CR])


def op_range(nm):
    metres = int(nm * 1852)
    return bytes([ord("&"), 0x20 + (metres >> 16), (metres >> 8) & 0xFF, metres & 0xFF, CR])


def sweep_format():
    return [f16("&", 0xA0, 512), f16("&", 0xA1, 1024), f8("&", 0xA2, 4), f8("&", 0xA3, 4)]


def image_size():
    return [f16("&", ord("x"), 480), f16("&", ord("y"), 480)]


def preset_request():
    return [f8("&", 0xA9, 0x11), f8("&", 0xFD, 0x11), f8("&", 0xA7, 0x11), f8("&", ord("r"), 0xFF),
            f8("$", ord("N"), 0x11)]


def defaults():
    return (sweep_format() + [f8("&", ord("i"), 34)] + image_size() +
            [f8("&", ord("b"), 0), f8("&", 0xA5, 0), f8("&", 0xAC, 0), f8("&", 0xFF, 0),
             f16("&", 0x9B, 0), f8("&", 0xFB, 0), f8("&", 0xFC, 1)])


def setup(range_nm=0.125, gain=200, stc=170, ftc=0, ir=0, mbs=221, trigger=166, heading=0,
          sector=(0, 0)):
    ftc_byte = 0x11 * ftc if 1 <= ftc <= 8 else 0
    return ([f8("&", 0x81, 0x0B), f8("&", 0x82, 0x0B), f8("&", 0x83, 0), f8("&", 0x84, 0),
             f8("&", 0x87, 0), f8("&", 0x88, 4), f8("&", 0x86, mbs), f8("&", 0xB8, 6)] +
            sweep_format() + [f8("&", ord("i"), 34)] + image_size() +
            [f8("&", 0xA4, 0), op_range(range_nm), f8("$", ord("A"), 0x22), f8("&", ord("I"), ir),
             f8("&", ord("E"), 0), f8("&", ord("R"), 72), f16("&", 0x10, 0), f8("&", ord("s"), 0),
             f8("&", 0xFF, 0), f8("$", ord("g"), 0), f8("$", 0x80, 0), f8("$", ord("G"), gain),
             f8("$", ord("S"), stc), f8("&", ord("F"), ftc_byte), f8("&", ord("D"), trigger),
             f16("&", ord("0"), heading),
             bytes([ord("&"), 0x9C, sector[0] >> 8, sector[0] & 0xFF, sector[1] >> 8,
                    sector[1] & 0xFF, CR])])


def received(path):
    frames = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[1] == "rx":
                frames.append((float(parts[0]), bytes(int(h, 16) for h in parts[2:])))
    return frames


def find_block(frames, block, start=0):
    data = [f for _, f in frames]
    for i in range(start, len(data) - len(block) + 1):
        if data[i:i + len(block)] == block:
            return i
    return -1


def fail(why):
    print("radar_frames: " + why)
    sys.exit(1)


def main():
    log, what = sys.argv[1], sys.argv[2]
    frames = received(log)
    if what == "startup":
        assert len(setup()) == 32
        first = find_block(frames, [f8("&", 0x9A, 0x11)] + preset_request())
        if first < 0:
            fail("no read-status and preset request")
        block = [f8("#", ord("a"), 0x11)] + defaults() + preset_request()
        at = find_block(frames, block, first)
        if at < 0:
            fail("no warm-up acknowledgement, default commands and preset request in one piece")
        # The set-up follows; its gain and STC are the sensor model's defaults
        # at the first range.
        if find_block(frames, setup(), at + len(block)) != at + len(block):
            fail("the 32-frame set-up does not follow the preset request")
        beats = [t for t, f in frames if f == f8("&", 0xAB, 0x11)]
        if len(beats) < 2:
            fail("fewer than two heartbeats")
        for a, b in zip(beats, beats[1:]):
            if not 9.0 <= b - a <= 11.0:
                fail("heartbeats %.3f s apart" % (b - a))
    elif what == "transmit":
        start = f8("&", ord("t"), 0x11)
        data = [f for _, f in frames]
        if start not in data:
            fail("no start command")
        at = data.index(start)
        s = setup(range_nm=float(sys.argv[3]) if len(sys.argv) > 3 else 0.125,
                  stc=int(sys.argv[4]) if len(sys.argv) > 4 else 170)
        if data[at - len(s):at] != s:
            fail("the start command does not follow a set-up")
    elif what == "range":
        if op_range(float(sys.argv[3])) not in [f for _, f in frames]:
            fail("no operating range frame for %s NM" % sys.argv[3])
    elif what == "frame":
        if bytes.fromhex(sys.argv[3]) not in [f for _, f in frames]:
            fail("no frame " + sys.argv[3])
    else:
        fail("unknown check " + what)


if __name__ == "__main__":
    main()
