#!/usr/bin/python3
"""Tile images written by damwrite decoded through damprobe.

Lossless JPEG 2000 pictures come back exactly as damwrite drew them; at a
quarter of the size they equal OpenJPEG's own reduced decode of the same
codestream; the composite is the height class's colour shaded; a JPEG colour
picture is close to PIL's decode of it; a height map pointing at a colour
picture (three components for a one-byte texture) is refused.

Usage: textures.py DAMWRITE DAMPROBE
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from damtest import Checks, load_damwrite  # noqa: E402

DAMWRITE, DAMPROBE = sys.argv[1], sys.argv[2]
damwrite = load_damwrite(DAMWRITE)
check = Checks()
failures = check.failures


def texture(dds, tile, kind, size, out):
    r = subprocess.run([DAMPROBE, dds, "--texture", str(tile), str(kind), str(size), out],
                       capture_output=True, text=True)
    return r.returncode, np.asarray(Image.open(out)) if r.returncode == 0 else None


def image_desc(dam, at):
    with open(dam, "rb") as f:
        head = f.read(192)
    return struct.unpack_from("<IIHH", head, at)


def main():
    size, tile, px = 65, 32, 32
    z = damwrite.surface("bowl", size)
    with tempfile.TemporaryDirectory() as d:
        dds = os.path.join(d, "B.DDS")
        subprocess.run([DAMWRITE, "--surface", "bowl", dds, "--size", str(size), "--tile", str(tile),
                        "--images", "jp2", "--image-size", str(px)], check=True)
        out = os.path.join(d, "t.pnm")
        # Tiles in row-major order of the grid, as damwrite lays them out;
        # classes and shading scaled for the whole grid.
        lit, lo, hi = damwrite.shading(z), float(z.min()), float(z.max())
        for t, (x, y) in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)]):
            cut = (slice(y * tile, y * tile + tile + 1), slice(x * tile, x * tile + tile + 1))
            colour, hmap, shade = damwrite.tile_pictures(z[cut], lit[cut], lo, hi, px)
            for kind, want in ((0, colour), (1, hmap), (2, shade)):
                rc, got = texture(dds, t, kind, px, out)
                check(rc == 0 and np.array_equal(got, want), "tile %d kind %d exact" % (t, kind))
            # The composite with damprobe's colours: water blue below class 128.
            rc, got = texture(dds, t, 3, px, out)
            blue, green = np.array([40, 90, 200]), np.array([60, 170, 60])
            base = np.where((hmap < 128)[..., None], blue, green)
            want = ((((shade[..., None].astype(int) + 1) * base) >> 7) + 1) >> 1
            check(rc == 0 and np.array_equal(got, want.astype(np.uint8)), "tile %d composite" % t)

        # A quarter of the size: OpenJPEG's decode reduced by two levels.
        dam = os.path.join(d, "3D", "B000000.dam")
        offset, length, _, codec = image_desc(dam, 156)
        check(codec == 1, "height map stored as JPEG 2000")
        with open(dam, "rb") as f:
            f.seek(offset)
            j2k = os.path.join(d, "h.j2k")
            with open(j2k, "wb") as g:
                g.write(f.read(length))
        ref = os.path.join(d, "ref.pgm")
        subprocess.run(["opj_decompress", "-i", j2k, "-o", ref, "-r", "2"], check=True,
                       stdout=subprocess.DEVNULL)
        rc, got = texture(dds, 0, 1, px // 4, out)
        check(rc == 0 and np.array_equal(got, np.asarray(Image.open(ref))), "reduced by 4 as OpenJPEG")

        # A height map that is a colour picture: refused, nothing written past.
        bad = os.path.join(d, "bad")
        os.makedirs(os.path.join(bad, "3D"))
        shutil.copy(dds, bad)
        raw = bytearray(open(dam, "rb").read())
        struct.pack_into("<II", raw, 156, *image_desc(dam, 136)[:2])
        open(os.path.join(bad, "3D", "B000000.dam"), "wb").write(raw)
        rc, _ = texture(os.path.join(bad, "B.DDS"), 0, 1, px, out)
        check(rc == 1, "three components into a one-byte texture refused")

    with tempfile.TemporaryDirectory() as d:
        dds = os.path.join(d, "B.DDS")
        subprocess.run([DAMWRITE, "--surface", "bowl", dds, "--size", "33", "--tile", "32",
                        "--images", "jpeg", "--image-size", "64"], check=True)
        dam = os.path.join(d, "3D", "B000000.dam")
        offset, length, _, codec = image_desc(dam, 136)
        check(codec == 2, "colour stored as JPEG")
        with open(dam, "rb") as f:
            f.seek(offset)
            ref = np.asarray(Image.open(io.BytesIO(f.read(length))).convert("RGB")).astype(int)
        rc, got = texture(dds, 0, 0, 64, os.path.join(d, "c.ppm"))
        check(rc == 0 and np.abs(got.astype(int) - ref).mean() < 3, "JPEG colour close to PIL's decode")
        rc, got = texture(dds, 0, 0, 16, os.path.join(d, "c.ppm"))
        check(rc == 0 and got.shape == (16, 16, 3), "JPEG colour at a quarter")

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("textures: all cases pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
