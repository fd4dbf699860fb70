#!/usr/bin/env python3
"""Writes the seeds of fuzz_presync_storage: the link's storage registers
as the gateway reads them when a synchronisation opens (little-endian
16-bit words): the link's waypoints and routes, the sender's shared and
locked waypoints and routes, and the waypoint and route slots the link's
tables span. Whole blocks of a small store, a full one and one beyond every
limit, a block with registers after it, and reads cut short."""
import os
import struct
import sys


def block(waypoints, routes, sender, waypoint_slots, route_slots):
    return [waypoints, routes] + list(sender) + [waypoint_slots, route_slots]


def registers(words):
    return b"".join(struct.pack("<H", w) for w in words)


def main(out):
    os.makedirs(out, exist_ok=True)
    small = block(12, 3, (10, 2, 3, 0), 14, 3)
    seeds = {
        "small_store": registers(small),
        "full_store": registers(block(3000, 50, (2000, 1000, 40, 10), 3000, 50)),
        "empty_store": registers(block(0, 0, (0, 0, 0, 0), 0, 0)),
        "beyond_limits": registers(block(0xFFFF, 0xFFFF, (0xFFFF,) * 4, 0xFFFF, 0xFFFF)),
        "block_and_more": registers(small + [0x1234, 0xFFFF, 7]),
        "cut_short": registers(small[:7]),
        "one_register": registers(small[:1]),
        "odd_byte": registers(small)[:15],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus_presync"))
