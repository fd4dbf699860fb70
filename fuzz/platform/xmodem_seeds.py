#!/usr/bin/env python3
"""Writes the seeds of fuzz_xmodem_receive: the receiver's choice byte (bit 0
a block call-back, bit 1 its verdict, else (byte >> 2) * 128 bytes of
buffer), then what an XMODEM-1K sender puts on the line, block by block as
U_XMODEM_bTransmit and lrzsz's sx send them."""
import binascii
import os
import sys

SOH, STX, EOT, CAN = 0x01, 0x02, 0x04, 0x18


def block(number, data, header=STX):
    size = 1024 if header == STX else 128
    data = data.ljust(size, b"\x1a")
    crc = binascii.crc_hqx(data, 0)
    return bytes([header, number & 0xFF, 255 - (number & 0xFF)]) + data + bytes([crc >> 8, crc & 0xFF])


def main(out):
    os.makedirs(out, exist_ok=True)
    waypoints = bytes(range(256)) * 4
    damaged = bytearray(block(1, waypoints))
    damaged[100] ^= 0xFF
    seeds = {
        "two_blocks": bytes([0x03]) + block(1, waypoints) + block(2, b"end of the stream") + bytes([EOT, EOT]),
        "short_blocks_repeat": bytes([8 << 2]) + block(1, b"first", SOH) + block(1, b"first", SOH)
        + block(2, b"second", SOH) + bytes([EOT, EOT]),
        "damaged_then_resent": bytes([0x01]) + bytes(damaged) + block(1, waypoints) + bytes([EOT, EOT]),
        "refused_by_caller": bytes([0x01]) + block(1, waypoints) + bytes([EOT, EOT, EOT]),
        "cancelled": bytes([0x00]) + bytes([CAN, CAN]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus_xmodem"))
