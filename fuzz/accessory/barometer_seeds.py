#!/usr/bin/env python3
"""Writes the seeds of fuzz_barometer_regs: a request kind byte (0 write,
1 status read, 2 history read), then a barometer's reply as the link hands
it on (unit id, function, byte count, registers high byte first), laid out
as the emulated barometer of tools/accsim answers: register 14 the
count-down, 15 the self-test byte and the history flag, 16 to 39 the
history in tenths of a hectopascal, newest first."""
import os
import sys

UNIT = 1
# The store demonstration's weather, newest first.
HISTORY = [10251, 10250, 10253, 10251, 10242, 10235, 10228, 10217, 10206, 10195, 10185, 10186,
           10189, 10192, 10194, 10201, 10210, 10222, 10231, 10242, 10254, 10263, 10252, 10250]


def read_reply(words):
    body = bytes([UNIT, 3, 2 * len(words)])
    for w in words:
        body += bytes([w >> 8, w & 0xFF])
    return body


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "write": bytes([0]) + bytes([UNIT, 16, 0, 15, 0, 1]),
        "status_trending": bytes([1]) + read_reply([7, 0x0082]),
        "status_battery_low": bytes([1]) + read_reply([0, 0x4002]),
        "history": bytes([2]) + read_reply(HISTORY),
        "history_implausible": bytes([2]) + read_reply([0] * 24),
        "exception": bytes([2]) + bytes([UNIT, 0x83, 2]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus_barometer"))
