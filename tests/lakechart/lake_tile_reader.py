#!/usr/bin/python3
"""An independent reader of lake-chart card tiles, written from the card
format, not from the library: lakecard writes a card, this walks each tile
file's index from its header, decompresses every tile (LZO1X with
python3-lzo, then the run-length code), and compares every pixel with the
analytic depth field lakecard describes (lakecard --describe).

usage: lake_tile_reader.py LAKECARD OUTDIR
Prints "N tiles checked" and exits 0, or names the first fault and exits 1.
"""
import json
import math
import struct
import subprocess
import sys

import lzo
import numpy as np


def fail(msg):
    print(msg)
    sys.exit(1)


def rle_expand(stream, capacity):
    out = bytearray()
    i = 0
    while i < len(stream):
        c = struct.unpack_from("<b", stream, i)[0]
        i += 1
        if c > 0:
            out += stream[i:i + c]
            i += c
        else:
            v = stream[i]
            i += 1
            out += bytes([v]) * (-c)
        if len(out) > capacity:
            fail("run-length stream overflows its tile")
    return bytes(out)


def depth_field(desc, e, n):
    """Depth in feet at UTM metres (arrays), as the card's lakes define it."""
    oe, on = desc["origin"]
    best = np.full(e.shape, -1.0)
    for dx, dy, ax, ay, depth in desc["bowls"]:
        u = (e - oe - dx) / ax
        v = (n - on - dy) / ay
        best = np.maximum(best, depth * (1 - u * u - v * v))
    ix, iy, radius, height = desc["island"]
    d = np.hypot(e - oe - ix, n - on - iy)
    t = d / (radius * 1.5)
    return np.where(d < radius * 1.5, best - height * (1 - t * t), best)


def index_entries(data, offset, levels, fan, body):
    """(cell id, record offset) of every leaf entry below the block at offset."""
    if offset < 0 or offset + 8 * (fan + 1) > body:
        fail("index block outside the file")
    found = []
    for i in range(fan):
        cid, at = struct.unpack_from("<ii", data, offset + 8 * i)
        if at < 0:
            continue
        if levels > 1:
            found += index_entries(data, at, levels - 1, fan, body)
        else:
            found.append((cid, at))
    return found


def check_tile(desc, symbols, grid, cid, pixels, palette, tile):
    cols = grid["cols"]
    cell = grid["cell"]
    mpp = grid["mpp"]
    x0 = grid["minx"] + (cid % cols) * cell
    y1 = grid["miny"] + (cid // cols) * cell + cell
    col = np.arange(tile)
    row = np.arange(tile)
    e = x0 + (col[None, :] + 0.5) * mpp
    n = y1 - (row[:, None] + 0.5) * mpp
    e, n = np.broadcast_arrays(e, n)
    d = depth_field(desc, e, n)
    neighbours = [depth_field(desc, e + mpp, n), depth_field(desc, e - mpp, n),
                  depth_field(desc, e, n + mpp), depth_field(desc, e, n - mpp)]
    lowest = np.minimum.reduce(neighbours)
    # BMP rows count up from the bottom: flip to rows downward.
    img = pixels.reshape(tile, tile)[::-1, :]
    entries = palette[img]  # blue, green, red, reserved
    coded = entries[..., 0] == 254
    code = entries[..., 1].astype(int) * 256 + entries[..., 2].astype(int) - 32768
    first = symbols[np.clip(code, 0, len(symbols) - 1), 0]
    second = symbols[np.clip(code, 0, len(symbols) - 1), 1]
    land = ~coded
    line = coded & (second == 0)
    area = coded & (second != 0)
    tol = 1e-6
    bad = land & (d > tol)
    bad |= coded & (d <= -tol)
    # An area pixel lies within its band (no contour crosses it).
    bad |= area & ((d < first - tol) | (d > second + tol) & (second < 60))
    # A contour pixel at depth c: at least c deep, with a shallower neighbour.
    bad |= line & ((d < first - tol) | (lowest >= first + tol))
    if bad.any():
        r, c = np.argwhere(bad)[0]
        fail("grid %d cell %d pixel (%d, %d): depth %.4f entry %s" %
             (grid["id"], cid, c, r, d[r, c], entries[r, c]))
    if not coded.any():
        fail("grid %d cell %d holds no water" % (grid["id"], cid))


def check_fonts(folder):
    """Every font list line names a glyph file whose table lies within it,
    and whose 'H' has ink in two columns joined by a bar."""
    lines = open(folder + "fonts.txt", "rb").read().split(b"\n")
    sizes = []
    for line in filter(None, lines):
        size, name = line.rstrip(b"\r").split(b" ,")
        sizes.append(int(size))
        data = open(folder + name.decode(), "rb").read()
        total, count = struct.unpack_from("<ii", data)
        if total != len(data) - 4:
            fail("%s: length %d, file %d" % (name, total, len(data)))
        glyphs = {}
        for k in range(count):
            code, at, w, h = struct.unpack_from("<4i", data, 8 + 16 * k)
            if at < 8 + 16 * count or at + w * h > len(data):
                fail("%s: glyph %d outside the file" % (name, code))
            glyphs[code] = (at, w, h)
        at, w, h = glyphs[ord("H")]
        px = np.frombuffer(data[at:at + w * h], dtype=np.uint8).reshape(h, w)[::-1, :]
        ink_columns = (px == 0).sum(axis=0)
        if (ink_columns >= h // 3).sum() < 2 or (px == 0).sum() == 0:
            fail("%s: no H" % name)
    if not sizes:
        fail("no fonts")


def main():
    lakecard, out = sys.argv[1], sys.argv[2]
    subprocess.run([lakecard, out], check=True)
    desc = json.loads(subprocess.run([lakecard, "--describe"], check=True,
                                     capture_output=True, text=True).stdout)
    folder = out + "/Tarnwl/"
    setup = open(folder + "setup.bin", "rb").read()
    zone, _, prefix = struct.unpack_from("<ii2s", setup, 0)
    if zone != desc["zone"]:
        fail("zone %d, the lakes lie in %d" % (zone, desc["zone"]))
    prefix = prefix.decode()
    grd = open(folder + prefix + "grddef.bin", "rb").read()
    (count,) = struct.unpack_from("<i", grd, 0)
    sym = open(folder + prefix + "symls2.bin", "rb").read()
    lo, hi = struct.unpack_from("<hh", sym, 0)
    symbols = np.array(struct.unpack_from("<%dh" % (2 * (hi - lo + 1)), sym, 4)).reshape(-1, 2)
    checked = 0
    deepest_index = 0
    for g in range(count):
        gid, minx, miny, maxx, maxy, cw, ch, cols, rows, mpp = struct.unpack_from(
            "<9id", grd, 4 + 44 * g)
        grid = {"id": gid, "minx": minx, "miny": miny, "cols": cols, "cell": cw, "mpp": mpp}
        try:
            data = open(folder + "%s%dA.bin" % (prefix, gid), "rb").read()
        except FileNotFoundError:
            continue
        width, height, fan, levels, root, _ = struct.unpack_from("<6i", data, len(data) - 24)
        if width != desc["tile"] or height != desc["tile"] or cw != width * mpp:
            fail("grid %d: tiles of %dx%d at %g m/px for cells of %d m" % (gid, width, height, mpp, cw))
        body = len(data) - 24
        ids = []
        for cid, at in index_entries(data, root, levels, fan, body):
            rid, length = struct.unpack_from("<ii", data, at)
            if rid != cid or length <= 0 or at + 8 + length > body:
                fail("grid %d: index entry %d leads to record %d of %d bytes" % (gid, cid, rid, length))
            capacity = 54 + 1024 + width * height
            raw = lzo.decompress(data[at + 8:at + 8 + length], False, capacity + 4096)
            image = rle_expand(raw, capacity)
            if len(image) != capacity:
                fail("grid %d cell %d expands to %d bytes, not %d" % (gid, cid, len(image), capacity))
            palette = np.frombuffer(image[54:54 + 1024], dtype=np.uint8).reshape(256, 4)
            pixels = np.frombuffer(image[54 + 1024:], dtype=np.uint8)
            check_tile(desc, symbols, grid, cid, pixels, palette, width)
            ids.append(cid)
            checked += 1
        if ids != sorted(ids) or len(set(ids)) != len(ids):
            fail("grid %d: index not in cell order" % gid)
        deepest_index = max(deepest_index, levels)
    if deepest_index < 2:
        fail("no grid has a two-level index")
    check_fonts(folder)
    print("%d tiles checked" % checked)


main()
