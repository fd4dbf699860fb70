#!/usr/bin/python3
"""The picture a photo read should give, built from reference decoders.

  photo_reference.py FILE L T W H DW DH FACTOR OUT.ppm

  photo_reference.py FILE L T W H DW DH FACTOR OUT.ppm --tiles T

The photo is decoded at 1/FACTOR by Debian's programs (djpeg -dct fast for
JPEG; for TPG each tile's stream, tables block in front, by djpeg -dct fast
-scale 1/FACTOR, laid at its place; opj_decompress -r for JPEG 2000). The
source rectangle, at that reduction, is copied by nearest neighbour with
Q18 steps into DW x DH, and each pixel goes through RGB565 as the unit's
16-bit screen keeps it. Tiles without data stay black. With --tiles the
copy goes tile by tile of T photo pixels, each tile's part placed in the
destination as a tiled read places it (single-precision scale and offset,
each edge rounded on its own).
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image


def djpeg(stream, factor):
    args = ["djpeg", "-dct", "fast", "-ppm"]
    if factor > 1:
        args += ["-scale", f"1/{factor}"]
    out = subprocess.run(args, input=stream, stdout=subprocess.PIPE, check=True).stdout
    return Image.open(io.BytesIO(out)).convert("RGB")


def tpg(path, factor):
    blob = open(path, "rb").read()
    t, _, _, w, h, across, down, index, toff, tsize, _ = struct.unpack_from("<11I", blob, 8)
    tables = bytes.fromhex("FFD8FFE000104A464946") if toff == 0 else blob[toff:toff + tsize]
    f = factor
    out = Image.new("RGB", ((w + f - 1) // f, (h + f - 1) // f))
    for n in range(across * down):
        left, top, _, _, off, length = struct.unpack_from("<6I", blob, index + 24 * n)
        if length:
            out.paste(djpeg(tables + blob[off:off + length], f), (left // f, top // f))
    return out


def jp2(path, factor):
    r = factor.bit_length() - 1
    with tempfile.TemporaryDirectory() as d:
        o = os.path.join(d, "o.ppm")
        subprocess.run(["opj_decompress", "-i", path, "-o", o, "-r", str(r)], check=True,
                       stdout=subprocess.DEVNULL)
        return Image.open(o).convert("RGB")


def main():
    path = sys.argv[1]
    left, top, width, height, dw, dh, factor = map(int, sys.argv[2:9])
    ext = path.rsplit(".", 1)[1].lower()
    if ext == "tpg":
        img = tpg(path, factor)
    elif ext == "jp2":
        img = jp2(path, factor)
    else:
        img = djpeg(open(path, "rb").read(), 1)
    shift = factor.bit_length() - 1
    src = img.load()
    dest = [[(0, 0, 0)] * dw for _ in range(dh)]
    if len(sys.argv) > 11 and sys.argv[10] == "--tiles":
        tiled(src, img.size, int(sys.argv[11]), shift, (left, top, width, height), dw, dh, dest)
    else:
        s = (left >> shift, top >> shift, width >> shift, height >> shift)
        copy(src, img.size, s, (0, 0, dw, dh), dest)
    out = bytearray()
    for row in dest:
        for r, g, b in row:
            r, g, b = r >> 3, g >> 2, b >> 3
            out += bytes((r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2))
    with open(sys.argv[9], "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (dw, dh) + bytes(out))


def copy(src, size, s, d, dest, origin=(0, 0), limit=None):
    """Nearest copy of rectangle s (relative to origin in src) into d, Q18
    steps; source pixels past limit (the tile's decoded size) are black."""
    sl, st, sw, sh = s
    dl, dt, dw, dh = d
    if sw < 1 or sh < 1 or dw < 1 or dh < 1:
        return
    sx, sy = (sw << 18) // dw, (sh << 18) // dh
    for i in range(dh):
        y = st + ((i * sy) >> 18)
        if not 0 <= dt + i < len(dest):
            continue
        for j in range(dw):
            x = sl + ((j * sx) >> 18)
            if not 0 <= dl + j < len(dest[0]):
                continue
            if limit and (x >= limit[0] or y >= limit[1]):
                dest[dt + i][dl + j] = (0, 0, 0)
                continue
            px, py = origin[0] + x, origin[1] + y
            dest[dt + i][dl + j] = src[px, py] if px < size[0] and py < size[1] else (0, 0, 0)


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def axis(s0, sl, d0, dl, image_end):
    if sl == dl:
        return lambda p, n: (d0 + p - s0, n)
    s = f32(dl / sl)
    o = f32(d0 - f32(s * s0))

    def place(p, n):
        start = int(f32(f32(o + 0.5) + f32(p * s)))
        end = int(f32(f32(o + 0.5) + f32((p + n) * s)))
        return start, (image_end - start if image_end < end else end - start)
    return place


def tiled(src, size, t, shift, rect, dw, dh, dest):
    left, top, width, height = rect
    ax = axis(left, width, 0, dw, dw)
    ay = axis(top, height, 0, dh, dh)
    for ty in range(t * (top // t), top + height, t):
        for tx in range(t * (left // t), left + width, t):
            pl, pt = max(tx, left), max(ty, top)
            pw, ph = min(tx + t, left + width) - pl, min(ty + t, top + height) - pt
            dl, dwid = ax(pl, pw)
            dt, dhgt = ay(pt, ph)
            s = ((pl - tx) >> shift, (pt - ty) >> shift, pw >> shift, ph >> shift)
            # The tile holds its decoded pixels in its top-left corner, black beyond.
            tw = (min(size[0] << shift, tx + t) - tx) >> shift
            th = (min(size[1] << shift, ty + t) - ty) >> shift
            copy(src, size, s, (dl, dt, dwid, dhgt), dest, (tx >> shift, ty >> shift), (tw, th))


main()
