#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_n2k_items from n2kgen's packets: records
of two bytes of length, the datagram, and one byte of clock step."""
import importlib.util
import math
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "n2kgen", os.path.join(here, "..", "..", "tools", "n2kgen", "n2kgen.py"))
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)


def record(datagram, step=1):
    return struct.pack("<H", len(datagram)) + datagram + bytes([step])


def cycle(extra=()):
    out = b""
    seq = 0
    for name, (source, items) in gen.DEVICES.items():
        for item, t, v in items:
            seq += 1
            out += record(gen.packet(item, t, gen.raw_value(t, v), source, seq))
    for _, item, t, v, source in extra:
        seq += 1
        out += record(gen.packet(item, t, gen.raw_value(t, v), source, seq))
    return out


def main():
    out = os.path.join(here, "corpus_items")
    os.makedirs(out, exist_ok=True)
    seeds = {
        "one_cycle": cycle(),
        "hostile": cycle(gen.hostile(0)),
        "heartbeat": record(gen.packet(333, 30, 0xAA55A55A, gen.GATEWAY, 1)),
        "silence": cycle() + record(b"", 255) * 3 + cycle(),
        "bad_checksum": record(gen.packet(8, 28, 1, "x", 1)[:4] + b"\0\0" + gen.packet(8, 28, 1, "x", 1)[6:]),
        "trailing": record(gen.packet(8, 28, 1, "x", 1)[:92] + b"\0\0\0\0" + struct.pack("<I", gen.END_TAG)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
