#!/usr/bin/python3
"""Writes TPG tiled photos, and reads and writes their metadata section.

  tpgwrite.py write IMAGE OUT.tpg [--tile 256] [--quality 90]
        [--tables builtin|explicit] [--empty C,R ...] [--meta ID:SIZE:HEX ...]
        [--tag TPG100a0] [--greyscale-tile C,R ...]
  tpgwrite.py meta FILE.tpg            prints "ID SIZE COUNT HEX" per key
  tpgwrite.py add-meta FILE.tpg ID:SIZE:HEX ...   appends or rewrites the section

A TPG file: a 52-byte header, the tile index (24 bytes a tile, row by row),
an optional tables block, the tiles' JPEG streams without the tables
block's bytes, and an optional metadata section; numbers are little-endian
u32. Tiles are encoded by PIL. With the built-in tables block each tile
stream loses its first 10 bytes (start of image and the start of the JFIF
segment); with an explicit one it loses every byte up to its frame header,
which all tiles of one quality share.
"""
import argparse
import io
import struct
import sys

from PIL import Image

BUILTIN = bytes.fromhex("FFD8FFE000104A464946")
HEADER = 52


def encode_tile(img, quality, grey=False):
    buf = io.BytesIO()
    (img.convert("L") if grey else img).save(buf, "JPEG", quality=quality, subsampling=0)
    return buf.getvalue()


def frame_start(stream):
    """Offset of the first frame header (SOF0), the end of the shared tables."""
    i = stream.find(b"\xff\xc0")
    if i < 0:
        raise SystemExit("tpgwrite: tile stream without a baseline frame header")
    return i


def parse_meta(spec):
    ident, size, hexdata = spec.split(":")
    size = int(size)
    data = bytes.fromhex(hexdata)
    if size <= 0 or len(data) % size:
        raise SystemExit(f"tpgwrite: {spec}: data is not whole elements of {size} bytes")
    return int(ident, 0), size, data


def meta_section(keys):
    """The section bytes for keys [(id, size, data)], offsets from its start."""
    head = b"0100" + struct.pack("<I", len(keys))
    at = 8 + 16 * len(keys)
    directory, values = b"", b""
    for ident, size, data in keys:
        directory += struct.pack("<IIII", ident, size, at, len(data) // size)
        values += data
        at += len(data)
    return head + directory + values


def read_meta(path):
    with open(path, "rb") as f:
        blob = f.read()
    if len(blob) < HEADER:
        raise SystemExit("tpgwrite: short header")
    start = struct.unpack_from("<I", blob, 48)[0]
    if start == 0:
        return []
    if blob[start:start + 4] < b"0100":
        raise SystemExit("tpgwrite: metadata version below 0100")
    (n,) = struct.unpack_from("<I", blob, start + 4)
    keys = []
    for k in range(n):
        ident, size, off, count = struct.unpack_from("<IIII", blob, start + 8 + 16 * k)
        keys.append((ident, size, blob[start + off:start + off + size * count]))
    return keys


def cmd_write(a):
    img = Image.open(a.image).convert("RGB")
    w, h = img.size
    t = a.tile
    across, down = (w + t - 1) // t, (h + t - 1) // t
    empty = {tuple(map(int, s.split(","))) for s in a.empty}
    grey = {tuple(map(int, s.split(","))) for s in a.greyscale_tile}
    streams = []
    for r in range(down):
        for c in range(across):
            box = (c * t, r * t, min(w, c * t + t), min(h, r * t + t))
            data = b"" if (c, r) in empty else encode_tile(img.crop(box), a.quality, (c, r) in grey)
            streams.append((box, data))
    if a.tables == "builtin":
        tables = BUILTIN
        for _, data in streams:
            if data and not data.startswith(BUILTIN):
                raise SystemExit("tpgwrite: a tile stream does not start with the built-in bytes")
    else:
        first = next(d for _, d in streams if d)
        tables = first[:frame_start(first)]
        for _, data in streams:
            if data and not data.startswith(tables):
                raise SystemExit("tpgwrite: tiles do not share their tables")
    index_off = HEADER
    tables_off = 0 if a.tables == "builtin" else index_off + 24 * len(streams)
    at = index_off + 24 * len(streams) + (0 if a.tables == "builtin" else len(tables))
    index, body = b"", b""
    for (x0, y0, x1, y1), data in streams:
        tile = data[len(tables):] if data else b""
        index += struct.pack("<IIIIII", x0, y0, x1 - x0, y1 - y0, at if tile else 0, len(tile))
        body += tile
        at += len(tile)
    keys = [parse_meta(m) for m in a.meta]
    meta_off = at if keys else 0
    tag = a.tag.encode("ascii")[:8].ljust(8, b"\0")
    header = tag + struct.pack("<11I", t, 0, 0, w, h, across, down, index_off, tables_off,
                               len(tables), meta_off)
    with open(a.out, "wb") as f:
        f.write(header + index)
        if a.tables != "builtin":
            f.write(tables)
        f.write(body)
        if keys:
            f.write(meta_section(keys))


def cmd_meta(a):
    for ident, size, data in read_meta(a.file):
        print(f"{ident} {size} {len(data) // size if size else 0} {data.hex()}")


def cmd_add_meta(a):
    keys = [parse_meta(m) for m in a.meta]
    with open(a.file, "r+b") as f:
        header = f.read(HEADER)
        start = struct.unpack_from("<I", header, 48)[0]
        if start == 0:
            f.seek(0, 2)
            start = f.tell()
            f.seek(48)
            f.write(struct.pack("<I", start))
        f.seek(start)
        f.write(meta_section(keys))
        f.truncate()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    w = sub.add_parser("write")
    w.add_argument("image")
    w.add_argument("out")
    w.add_argument("--tile", type=int, default=256)
    w.add_argument("--quality", type=int, default=90)
    w.add_argument("--tables", choices=["builtin", "explicit"], default="builtin")
    w.add_argument("--empty", action="append", default=[])
    w.add_argument("--greyscale-tile", action="append", default=[])
    w.add_argument("--meta", action="append", default=[])
    w.add_argument("--tag", default="TPG100a0")
    m = sub.add_parser("meta")
    m.add_argument("file")
    am = sub.add_parser("add-meta")
    am.add_argument("file")
    am.add_argument("meta", nargs="+")
    a = p.parse_args()
    {"write": cmd_write, "meta": cmd_meta, "add-meta": cmd_add_meta}[a.cmd](a)


if __name__ == "__main__":
    sys.exit(main())
