#!/usr/bin/env python3
"""Writes the seeds of fuzz_route_series: a kind byte, then the messages of
route series laid out as the gateway link writes them (gwn_write_route_page:
message number, last message, waypoints in the message, then the route
header's first word, date and name, or 15-register waypoint records, or the
trailer's counts), each as a register count and big-endian registers."""
import os
import sys

TWO, MODIFIED, TRAVEL, OLD_FIRST, TRAILER = 1, 2, 4, 8, 16


def words32(v):
    return [v >> 16 & 0xFFFF, v & 0xFFFF]


def name(text, chars):
    raw = text.encode().ljust(chars, b"\0")[:chars]
    return [raw[i] << 8 | raw[i + 1] for i in range(0, chars, 2)]


def head(count, title):
    return words32(count) + words32(0x5A000000) + name(title, 20)


def waypoint(i):
    return [1, i % 40, 120 + i] + words32(0x5A000000 + i) + words32(0x01000000 + 5000 * i) \
        + words32(0x02000000 + 3000 * i) + name(f"WP{i:03d}", 12)


def groups(n):
    return (min(n, 50) + 5) // 6


def series(kind, counts, title="HARBOUR"):
    """Messages of a series moving routes of these point counts."""
    last = sum(groups(n) for n in counts) + 1
    msgs = [[0, last, 0] + sum((head(n, title) for n in counts), [])]
    m = 1
    for n in counts:
        for g in range(groups(n)):
            k = min(6, n - 6 * g)
            msgs.append([m, last, k] + sum((waypoint(6 * g + i) for i in range(k)), []))
            m += 1
    msgs.append([last, last, 0, 0, 7, 3, 1, 12, 2, 4, 1])
    out = bytes([kind])
    for regs in msgs:
        out += bytes([len(regs)]) + b"".join(bytes([r >> 8, r & 0xFF]) for r in regs)
    return out


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "new_route_14": series(TRAILER, [14]),
        "travelled_route_50": series(TRAVEL | TRAILER, [50]),
        "empty_route": series(0, [0]),
        "modified_route": series(TWO | MODIFIED | OLD_FIRST | TRAILER, [8, 13]),
    }
    for name_, data in seeds.items():
        with open(os.path.join(out, name_), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus_series"))
