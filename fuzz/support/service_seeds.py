#!/usr/bin/env python3
"""Writes the seeds of the network service targets (fuzz_alarm_net,
fuzz_temp_net, fuzz_nmea_net, fuzz_radar_client), run from this folder:
the messages the services' tests send, laid out as the standard serializer
writes them (a little-endian version word, then each member; a string with
its terminating NUL). The first byte of each seed picks the table row of
the target; "short" and "long" seeds are cut or padded."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(*v):
    return b"".join(struct.pack("<I", x & 0xFFFFFFFF) for x in v)


def f32(v):
    return struct.pack("<f", v)


def fcid(s):
    return struct.unpack("<I", s.encode())[0]


STATUS = u32(1, 0x190001, 0)
SEEDS = {
    "ui/corpus_alarm_net": {
        # Exactly two words, no version word.
        "ended_depth": b"\x00" + u32(0, 2),
        "ended_none": b"\x00" + u32(0, 0xFFFFFFFF),
        "ended_unknown_kind": b"\x00" + u32(0, 74),
        "raised": b"\x00" + u32(1, 2),
        "short": b"\x00" + u32(0)[:3],
        "long": b"\x00" + u32(0, 5, 7),
    },
    "sonar/corpus_temp_net": {
        "subscribe": b"\x00" + u32(1, 1, 0x40),
        "unsubscribe": b"\x00" + u32(1, 0, 0x41),
        "reading": b"\x01" + u32(1, 0x40) + f32(21.5),
        "reading_no_slot": b"\x01" + u32(1, 0x140) + f32(30.0),
        "reading_nan": b"\x01" + u32(1, 0x40) + struct.pack("<I", 0x7FC00000),
        "status": b"\x02" + STATUS,
        "short": b"\x01" + u32(1, 0x40)[:6],
    },
    "nmea/corpus_nmea_net": {
        "subscribe": b"\x00" + u32(1, 1, 6),
        "unsubscribe": b"\x00" + u32(1, 0, 6),
        "sentence": b"\x01$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n\x00",
        "sentence_unterminated": b"\x01$GPGGA,123519,4807.038,N",
        "status": b"\x02" + STATUS,
    },
    "radar/corpus_radar_client": {
        "range": b"\x00" + u32(1, 0xF0042, fcid("CRRG")) + f32(0.75) + b"\x01",
        "range_nan": b"\x00" + u32(1, 0xF0042, fcid("CRRG"), 0x7FC00000) + b"\x01",
        "range_past_tables": b"\x00" + u32(1, 0xF0042, fcid("CRRG")) + f32(96.0) + b"\x01",
        "park": b"\x00" + u32(1, 0xF0042, fcid("SRPP")) + f32(360.0) + b"\x01",
        "transmit": b"\x00" + u32(1, 0xF0042, fcid("CRXM"), 1) + b"\x01",
        "range_index": b"\x00" + u32(1, 0xF0042, fcid("SRRI"), 40) + b"\x00",
        "register": b"\x01" + u32(1, 1, 0x00123456),
        "short": b"\x00" + u32(1, 0xF0042),
    },
}

for folder, seeds in SEEDS.items():
    path = os.path.join(HERE, "..", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)
