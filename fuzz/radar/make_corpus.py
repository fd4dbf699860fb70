#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_radar_sensor_msg: one sensor datagram a
file, replies, messages the sensor starts, image packets, and some that must
be refused."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus_datagrams")
os.makedirs(here, exist_ok=True)


def image(sweeps, samples, per_rotation, position, fill=0x37):
    head = bytearray(44)
    head[0] = ord("{")
    head[37] = sweeps
    head[38:44] = struct.pack("<HHH", samples, per_rotation, position)
    return bytes(head) + bytes([fill]) * (sweeps * (samples // 2))


status = bytearray(67)
status[0:5] = b"#\x9a\x01\x00\x00"
seeds = {
    "heartbeat": b"#\xab\x11\r",
    "model": b"#r\x0a\r",
    "ip": b"#\xa9\x0a\x4d\x00\x09\r",
    "mask": b"#\xfd\xff\xff\xff\x00\r",
    "transmit_on": b"#t\x11\r",
    "sector": b"#\x9c\x03\xfc\x00\x04\r",
    "status": bytes(status),
    "warmup_count": b"$a\x1e\r",
    "warmup_done": b"$a\x11\r",
    "error": b"&eR\r",
    "tune_done": b"$A3\r",
    "image": image(4, 512, 1024, 0),
    "image_last": image(4, 512, 1024, 1022),
    "image_short": image(4, 512, 1024, 8)[:600],
    "image_big": image(8, 1024, 1024, 16)[:4400],
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
