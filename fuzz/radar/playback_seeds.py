#!/usr/bin/env python3
"""Writes the seeds of fuzz_radar_playback: short radar recordings made with
the record writer of tools/radarimage/radar_recording.py. Each record of
4324 bytes is far above libFuzzer's usual input length, so the seeds hold
two or three records: a good stretch of a turn, one whose data length and
range index no table holds, and one behind bytes that are no marker."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "radarimage"))
import radar_recording as rr  # noqa: E402


def main(out):
    os.makedirs(out, exist_ok=True)
    good = 44 + rr.PER_PACKET * rr.CELLS // 2
    bad = bytearray(rr.record(8, 5000, rr.PER_PACKET, rr.by_cell))
    bad[44:48] = (99).to_bytes(4, "little")  # a range index past the table
    seeds = {
        "turn_start": rr.record(0, good, rr.PER_PACKET, rr.by_spoke) + rr.record(4, good, rr.PER_PACKET, rr.by_cell),
        "refused_record": bytes(bad) + rr.record(12, good, rr.PER_PACKET, rr.by_spoke),
        "lost_marker": b"CRD" + b"\0" + rr.record(1020, good, rr.PER_PACKET, rr.by_cell),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus_playback"))
