#!/usr/bin/env python3
"""Writes the seeds of fuzz_mmc_png and fuzz_mmc_bmp (run from this folder).

PNG: 800 x 480 8-bit RGB pictures laid out as the unit writes its
screenshots (IHDR, IDAT chunks, IEND), rows of filter type 0 and 1, the
data in one chunk or split into many with an empty one and an ancillary
chunk between; and refused ones (another size, cut short, a broken stream,
an empty file).
BMP: the first two bytes are the target's screen width and height less one,
then a 24-bit BMP of that size (a good one, one row short, one byte long).
"""
import os
import struct
import zlib

W, H = 800, 480


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr(w=W, h=H, depth=8, colour=2):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))


def rows(filter_type):
    out = bytearray()
    for y in range(H):
        out.append(filter_type)
        for x in range(W):
            if filter_type == 1:
                out += bytes((1, 0, 0)) if x else bytes((y & 0xFF, 40, 200))
            else:
                out += bytes((x // 100 * 30, y // 60 * 30, 90 if (x // 40 + y // 40) % 2 else 160))
    return bytes(out)


def png(stream, pieces=1, extra=b"", w=W, h=H):
    z = zlib.compress(stream, 9)
    body = b""
    step = (len(z) + pieces - 1) // pieces
    for i in range(0, len(z), step):
        body += chunk(b"IDAT", z[i:i + step])
        if i == 0 and pieces > 1:
            body += chunk(b"IDAT", b"") + extra
    return b"\x89PNG\r\n\x1a\n" + ihdr(w, h) + body + chunk(b"IEND", b"")


def bmp(w, h, cut=0, more=0):
    row = (w * 3 + 3) & ~3
    size = 54 + h * row
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, w, h, 1, 24, 0, h * row, 2835, 2835, 0, 0)
    body = b""
    for y in range(h):
        r = b"".join(bytes((x * 4 & 0xFF, y * 4 & 0xFF, 128)) for x in range(w))
        body += r + b"\0" * (row - w * 3)
    data = head + body
    data = data[:len(data) - cut] + b"\0" * more
    return bytes((w - 1, h - 1)) + data


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


plain, sub = rows(0), rows(1)
write("corpus_png", {
    "plain_one_chunk": png(plain),
    "sub_rows_split": png(sub, pieces=6, extra=chunk(b"tEXt", b"Comment\0korvid")),
    "cut_short": png(plain)[:3000],
    "other_size": png(rows(0)[:(W * 3 + 1) * 10], w=W, h=10),
    "broken_stream": png(plain)[:60] + b"\xff" * 64 + png(plain)[124:],
    # A file with no bytes at all: the reader's first read gets nothing.
    "empty_file": b"",
})
write("corpus_bmp", {
    "good_16x8": bmp(16, 8),
    "good_odd_7x5": bmp(7, 5),
    "row_short": bmp(16, 8, cut=48),
    "byte_long": bmp(16, 8, more=1),
})
