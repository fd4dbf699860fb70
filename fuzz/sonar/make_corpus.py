#!/usr/bin/env python3
"""Writes the seed inputs of the sonar fuzz targets (run from this folder)."""
import math
import os
import struct


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sequence(khz, cycles, samples, noise):
    # Three pulses {kHz, cycles, mode, output, duty}, powers, levels, rate,
    # sample and noise counts, receive frequency, bandwidth, enable, fail.
    pulses = struct.pack("<HBBBB", khz, cycles, 2, 1, 0) + struct.pack("<HBBBB", 0, 0, 3, 0, 1) * 2
    return pulses + struct.pack("<BBBBBHHBBBB", 1, 1, 0, 0, 0, samples, noise, 1, 1, 253, 0)


def frame(khz, samples, noise, bottom):
    seq = sequence(khz, 10, samples, noise)
    assert len(seq) == 31
    data = bytearray()
    for k in range(noise + samples):
        v = 6 if k < noise else 6 + (200 if bottom <= k - noise < bottom + 30 else 0)
        data += bytes((v, v // 2, 3))
    return b"\xa5\x5a\x00\x01" + seq + bytes(data)


write("corpus_frame", "bottom_200", b"\x01" + frame(200, 600, 50, 300))
write("corpus_frame", "bottom_83_short", b"\x00" + frame(83, 400, 20, 100)[:700])
write("corpus_frame", "detect", b"\x04" + frame(200, 32, 50, 0))
write("corpus_frame", "huge_counts", b"\x02" + frame(455, 60000, 300, 10)[:2000])


def record(beam, hz, samples, period=26, count=None):
    n = len(samples) if count is None else count
    head = struct.pack(">BIiiBBII", beam, hz, 1000, -2000, 9, 236, n, period)
    return head + bytes(samples)


def recording(records, offsets=None):
    data = b""
    idx = b""
    for r in records:
        idx += struct.pack(">I", len(data))
        data += r
    if offsets is not None:
        idx = b"".join(struct.pack(">I", o) for o in offsets)
    return struct.pack(">H", len(idx)) + idx + data


def echo(n, bottom):
    return [min(255, 4 + (int(220 * math.exp(-(k - bottom) / 40.0)) if k >= bottom else 0))
            for k in range(n)]


write("corpus_recording", "two_beams",
      recording([record(1, 200000, echo(600, 250)), record(0, 83000, echo(600, 252))]))
write("corpus_recording", "bad_beam_between",
      recording([record(1, 200000, echo(300, 100)), record(7, 200000, echo(300, 100)),
                 record(0, 83000, echo(300, 120))]))
write("corpus_recording", "too_many_samples",
      recording([record(1, 200000, echo(100, 50), count=55001)]))
write("corpus_recording", "index_past_data",
      recording([record(1, 200000, echo(200, 80))], offsets=[0, 100000, 0x7FFFFFFF]))
write("corpus_recording", "odd_period",
      recording([record(3, 455000, echo(400, 90), period=0), record(2, 455000, echo(400, 90), period=1000)]))
# A period near 2^32 once overflowed the fish code's pulse-length sums.
write("corpus_recording", "huge_period",
      recording([record(1, 200000, echo(300, 120), period=0xFFFFFFF0)]))


def ping_image(beam, hz, samples, count=None):
    # The 276-byte image of a shared ping (little-endian, the board's
    # padding), then the samples.
    n = len(samples) if count is None else count
    head = struct.pack("<BBBBIII", beam, 0, 12, 1, n, 0, 0)
    head += struct.pack("<B3xIHH", 0, 26, 0, 0)
    head += struct.pack("<BB2x", 1, 0) + bytes(6 * 32)
    head += struct.pack("<B3xii", 1, 1000, -2000)
    head += struct.pack("<ffBBBxII", 12.5, 0.0, 6, 9, 1, hz, 123456)
    head += struct.pack("<B3xIB3xIB3x", 2, 7, 0, 0, 0)
    assert len(head) == 276
    return head + bytes(samples)


# The first byte picks the group: 0 2D, 1 imaging, 2 360, 3 none.
write("corpus_net_ping", "whole_2d", b"\x00" + ping_image(1, 200000, echo(400, 150)))
write("corpus_net_ping", "imaging", b"\x01" + ping_image(3, 455000, echo(300, 90)))
write("corpus_net_ping", "claims_more", b"\x00" + ping_image(0, 83000, echo(100, 40), count=5000))
write("corpus_net_ping", "too_many", b"\x00" + ping_image(1, 200000, echo(64, 10), count=55001))
write("corpus_net_ping", "short", b"\x00" + ping_image(1, 200000, [])[:100])
write("corpus_net_ping", "bad_beam", b"\x02" + ping_image(7, 200000, echo(50, 10)))
# Beam 4 reached the fish scan, which stops the unit on it.
write("corpus_net_ping", "beam_4", b"\x00" + ping_image(4, 200000, echo(50, 10)))
write("corpus_net_ping", "no_source", b"\x03" + ping_image(1, 200000, echo(50, 10)))


def ping_payload(samples, count=None, version=1):
    # Version, beam, channel, cycles, power, the counted samples, then the
    # fixed fields with the location led by its own version.
    n = len(samples) if count is None else count
    head = struct.pack("<IBBBBI", version, 1, 0, 8, 1, n) + bytes(samples)
    fixed = struct.pack("<BIHH", 0, 26, 90, 0)
    fixed += struct.pack("<IBii", 1, 1, -123456, 654321)
    fixed += struct.pack("<ffBBBIIBIBI", 12.5, 0.0, 7, 9, 1, 200000, 5000, 1, 42, 0, 0)
    return head + fixed


write("corpus_payloads", "request", b"\x00" + struct.pack("<IIII", 1, 1, 55000, 0))
write("corpus_payloads", "control_change", b"\x01" + struct.pack("<IIII", 1, 0x444D5359, 50, 0))
write("corpus_payloads", "ping_depth", b"\x02" + struct.pack("<Iff", 1, 35.0, 12.0))
write("corpus_payloads", "transducer", b"\x03" + struct.pack("<III", 1, 3, 1))
write("corpus_payloads", "ping", b"\x04" + ping_payload(range(0, 250, 5)))
write("corpus_payloads", "ping_count_too_big", b"\x04" + ping_payload(range(8), count=55001))
write("corpus_payloads", "ping_short", b"\x04" + ping_payload(range(40))[:60])
