#!/usr/bin/env python3
"""Writes the seed inputs of the platform fuzz targets (run from this folder)."""
import os
import struct


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def ping(index, time, samples, magic=0xC0DEAB21, beam=0, count=None):
    # Tagged fields: the top two bits of a tag give the value size (0, 1,
    # 4 or 8 bytes), the rest its id; id 33 starts the samples.
    s = be32(magic)
    for tag, v in ((0x80, index), (0x81, time), (0x82, 1000), (0x83, 2000),
                   (0x84, 0x10000 | 1234), (0x85, 0x10000 | 55), (0x92, 200000),
                   (0x95, 50), (0xA0, len(samples) if count is None else count)):
        s += bytes([tag]) + be32(v)
    for tag, v in ((0x50, beam), (0x51, 1), (0x53, 8), (0x54, 3), (0x56, 4), (0x57, 5)):
        s += bytes([tag, v])
    return s + b"\x21" + bytes(samples)


def echo(n, bottom):
    # A bottom echo and its tail for the depth and fish scans to find.
    return [min(255, 6 + (220 * 40 // (40 + k - bottom) if k >= bottom else 0)) for k in range(n)]


def recording(modes, beam, times, header_extra=b"", damage=None):
    son, idx = b"", b""
    for i, t in enumerate(times):
        idx += be32(t) + be32(len(son))
        son += damage(i, t) if damage else ping(i, t, [i & 0xFF] * 16)
    header = bytes([193, 1, 120, 0]) + be32(289) + be32(20) + be32(0) + bytes(16) + \
        b"R00001.SON\0\0" + be32(len(times)) + be32(times[-1]) + be32(83) + \
        be32(times[1] - times[0]) + be32(1 << beam)
    assert len(header) == 64
    return bytes(modes) + bytes([beam]) + header + struct.pack(">H", len(idx)) + idx + son


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


FWD, X2, REV, END, BEGIN, PAUSED = 7, 8, 3, 10, 0, 5  # mode - 1
write("corpus_record", "forward", recording([FWD] * 8, 0, [i * 100 for i in range(6)]))
write("corpus_record", "fast_two_beams",
      recording([X2, X2, FWD, FWD, 9, 9, FWD, FWD], 0x81, [i * 50 for i in range(8)]))
write("corpus_record", "end_then_reverse",
      recording([END, REV, REV, REV, 4, 2, 11, PAUSED], 2, [i * 200 for i in range(5)]))
write("corpus_record", "seek_and_begin",
      recording([BEGIN, FWD | 0x10, FWD, 6, FWD, 1, FWD, FWD], 4, [i * 40 for i in range(7)]))


def update(strings, body=2048):
    t = b"".join(s + b"\0" for s in strings)
    return b"\xee" * body + t + bytes(512 - len(t))


write("corpus_update", "model_version", update([b"junk", b"model=all", b"version=7661"]))
write("corpus_update", "named_model", update([b"version=7700", b"model=X5", b"date=2015"]))
write("corpus_update", "no_strings", update([], 512))
write("corpus_update", "long_value", update([b"model=" + b"A" * 200, b"version=1"]))


def profile(version, ids, personal):
    lines = ["Profile:Ver.1.000", "Ver.%s;Dat.May 1 2015;Rev.A;Spd.550Mhz" % version]
    keys = ["SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU",
            "SETB", "SMDL", "SIMT", "WVER", "RVER", "TVER"]
    lines += ["%s;0x%08x" % (k, v) for k, v in zip(keys, ids)]
    lines += ["P%d;%s" % (i + 1, t) for i, t in enumerate(personal)]
    return "".join(l + "\r\n" for l in lines).encode("latin-1")


write("corpus_profile", "typical",
      profile("7.660", [i * 0x1111 for i in range(12)], ["Owner", "", "Boat", ""]))
write("corpus_profile", "full_texts",
      profile("7.700", [0xFFFFFFFF] * 12, ["A" * 20, "B" * 20, "C" * 20, "D" * 20]))
write("corpus_profile", "truncated", profile("7.660", [1] * 12, ["x"] * 4)[:200])
# Pings whose fields the sonar chain cannot take between good ones: a beam
# outside 0 to 3 (which reset the unit in the fish scan) and a sample count
# beyond the buffer.
write("corpus_record", "bad_fields_between",
      recording([FWD] * 8, 1, [i * 100 for i in range(8)],
                damage=lambda i, t: ping(i, t, echo(300, 120), beam={2: 7, 3: 4}.get(i, 1),
                                         count=60000 if i == 5 else None)))
