#!/usr/bin/python3
"""A lake card written outside the project, from the card format alone (not
by lakecard, not through the library), rendered with lakerender, and the
colours the depth rules give checked at known places; then broken copies of
it, which lakerender must refuse or report without a crash or a reset.

One 256 m cell of zone 33 holds a 64 x 64 tile: in its northern half four
stripes west to east (a 0-10 area, a 10 contour, the standard-resolution
and the high-definition markers), in its southern half white and another
colour; a point object lies in the cell, named by the type-name list. The
cursor texts there are checked too. Positions come from GeographicLib's
GeoConvert.

usage: lake_card_writer.py LAKERENDER OUTDIR
Prints "colours checked" and exits 0, or names the first fault and exits 1.
"""
import os
import struct
import subprocess
import sys

import lzo
from PIL import Image

SIDE = 64
CELL = 256
ZONE = 33


def fail(msg):
    print(msg)
    sys.exit(1)


def geoconvert(args, text):
    return subprocess.run(["GeoConvert"] + args, input=text, capture_output=True, text=True,
                          check=True).stdout.split()


def rle(raw):
    out = bytearray()
    for at in range(0, len(raw), 100):
        chunk = raw[at:at + 100]
        if len(set(chunk)) == 1:
            out += struct.pack("<bB", -len(chunk), chunk[0])
        else:
            out += struct.pack("<b", len(chunk)) + chunk
    return bytes(out)


def coded(k):
    v = k + 32768
    return bytes([254, v >> 8, v & 0xFF, 0])


def tile():
    palette = bytearray(1024)
    entries = [coded(0), coded(1), bytes([240, 240, 0, 0]), bytes([251, 128, 0, 0]),
               bytes([255, 255, 255, 0]), bytes([30, 200, 10, 0])]
    for i, e in enumerate(entries):
        palette[4 * i:4 * i + 4] = e
    rows = []
    for row in range(SIDE):  # rows downward
        if row < SIDE // 2:
            rows.append(bytes(col * 4 // SIDE for col in range(SIDE)))
        else:
            rows.append(bytes(4 if col < SIDE // 2 else 5 for col in range(SIDE)))
    pixels = b"".join(reversed(rows))  # BMP rows bottom-up
    image = bytes(54) + bytes(palette) + pixels
    return lzo.compress(rle(image), 1, False)


def write_card(folder, north):
    os.makedirs(folder, exist_ok=True)
    min_x, min_y = 500000 - 4 * CELL, north - 4 * CELL
    setup = struct.pack("<ii2sBB12s", ZONE, 7, b"mn", ord("A"), 0, b"OUTSIDE CARD")
    open(folder + "setup.bin", "wb").write(setup)
    grids = [(1, 8.0, 512, 4), (2, 4.0, 256, 8)]
    grd = struct.pack("<i", len(grids))
    for gid, mpp, cell, n in grids:
        grd += struct.pack("<9id", gid, min_x, min_y, min_x + 2048, min_y + 2048, cell, cell, n, n, mpp)
    grd += struct.pack("<ii", 0, 0)
    open(folder + "mngrddef.bin", "wb").write(grd)
    open(folder + "mnsymls2.bin", "wb").write(struct.pack("<hhhhhh", 0, 1, 0, 10, 10, 0))
    cid = 4 + 4 * 8
    payload = tile()
    body = struct.pack("<ii", cid, len(payload)) + payload + struct.pack("<ii", 0x7FFFFFFF, -1)
    index_at = len(body)
    body += struct.pack("<iiii", cid, 0, 0x7FFFFFFF, -1)
    body += struct.pack("<6i", SIDE, SIDE, 1, 1, index_at, 0)
    open(folder + "mn2A.bin", "wb").write(body)
    cx, cy = min_x + 4 * CELL, min_y + 4 * CELL
    open(folder + "mn2X.bin", "wb").write(struct.pack("<4i", cx, cy, cx + CELL, cy + CELL))
    # The font list and its one glyph file: a render initialises the fonts
    # of its labels even where the card has nothing to label. One glyph,
    # "0", a 2 x 3 bar of ink (0) in a background (1).
    open(folder + "fonts.txt", "wb").write(b"18 ,f18.bin\r\n")
    pixels = bytes([0, 1, 0, 1, 0, 1])
    glyphs = struct.pack("<i", 1) + struct.pack("<4i", ord("0"), 8 + 16, 2, 3) + pixels
    open(folder + "f18.bin", "wb").write(struct.pack("<i", len(glyphs)) + glyphs)
    # One point object without a text in the tile's cell, half way east and
    # a quarter north, and the list that names its type.
    record = struct.pack("<ihhhh64s", 0, 7, 0, 5000, 2500, b"")
    body = struct.pack("<ii", cid, len(record)) + record + struct.pack("<ii", 0x7FFFFFFF, -1)
    index_at = len(body)
    body += struct.pack("<iiii", cid, 0, 0x7FFFFFFF, -1)
    body += struct.pack("<5i", 2, 1, 1, index_at, 0)
    open(folder + "mnpnts.bin", "wb").write(body)
    open(folder + "mnobjlst.txt", "wb").write(b"|3,Buoy\r\n|7,Boat ramp\r\n")
    # Its symbol: a 4 x 4 palette image, black on see-through white.
    symbol = Image.new("P", (4, 4), 0)
    symbol.putpalette([255, 255, 255, 0, 0, 0] + [0, 0, 0] * 254)
    symbol.putpixel((1, 1), 1)
    symbol.putpixel((2, 2), 1)
    symbol.save(folder + "mn7.bmp", "BMP")
    return cx + CELL // 2, cy + CELL // 2


def render(lakerender, root, lat, lon, png):
    run = subprocess.run([lakerender, root, "%.9f,%.9f,4,0,%s,north,colors=0" % (lat, lon, png)],
                         capture_output=True, text=True)
    return run.returncode, run.stdout


def main():
    lakerender, out = sys.argv[1], sys.argv[2]
    north = int(float(geoconvert(["-u", "-z", str(ZONE), "-p", "3"], "59.3 15.0\n")[2]))
    folder = out + "/card/Tarnwl/"
    e, n = write_card(folder, north)
    lat, lon = (float(v) for v in geoconvert(["-g", "-p", "9"], "%dn %d %d\n" % (ZONE, e, n)))
    status, text = render(lakerender, out + "/card", lat, lon, out + "/out.png")
    if status != 0 or "card zone 33 name OUTSIDE CARD" not in text or "result 0 " not in text:
        fail("lakerender: status %d\n%s" % (status, text))
    img = Image.open(out + "/out.png").convert("RGB")
    w, h = img.size
    x0, y0 = w // 2 - SIDE // 2, h // 2 - SIDE // 2  # the tile's north-west corner
    want = [
        ((x0 + 8, y0 + 16), (180, 180, 255), "a 0-10 area without depth colours: water"),
        ((x0 + 24, y0 + 16), (0, 0, 0), "the 10 contour"),
        ((x0 + 40, y0 + 16), (106, 196, 229), "the standard-resolution marker"),
        ((x0 + 56, y0 + 16), (0, 128, 255), "the high-definition marker"),
        ((x0 + 16, y0 + 48), (255, 255, 255), "white stays"),
        ((x0 + 48, y0 + 48), (10, 200, 30), "another colour stays"),
        ((10, 10), (64, 64, 64), "no tile: the background"),
    ]
    for (x, y), colour, what in want:
        if img.getpixel((x, y)) != colour:
            fail("%s at (%d, %d): %s, not %s" % (what, x, y, img.getpixel((x, y)), colour))

    # Cursor texts: the depth under the cursor from the tile's codes, then
    # the object near it by its type's name.
    cx, cy = e - CELL // 2, n - CELL // 2  # the cell's south-west corner
    cursor = [
        ((cx + 8 * 4 + 2, cy + CELL - 16 * 4 - 2, 1), ["0 to 10 feet "], "the 0-10 area"),
        ((cx + 24 * 4 + 2, cy + CELL - 16 * 4 - 2, 1), ["10 feet "], "the 10 contour"),
        ((cx + 16 * 4 + 2, cy + 48 * 4 / 2 + 2, 1), ["-999"], "white"),
        ((cx + CELL // 2, cy + CELL // 4, 40), ["-999", "Boat ramp"], "the object"),
    ]
    for (x, y, radius), texts, what in cursor:
        plat, plon = (float(v) for v in geoconvert(["-g", "-p", "9"], "%dn %d %d\n" % (ZONE, x, y)))
        run = subprocess.run([lakerender, out + "/card", "text:%.9f,%.9f,%d,4" % (plat, plon, radius)],
                             capture_output=True, text=True)
        want = "texts %d\n" % len(texts) + "".join("text %s\n" % t for t in texts)
        if run.returncode != 0 or not run.stdout.endswith(want):
            fail("cursor on %s: status %d\n%s" % (what, run.returncode, run.stdout))

    # Broken copies: refused ("card none", status 1) or a data error
    # (result 3); never a crash or a reset (status 10).
    tile_file = open(folder + "mn2A.bin", "rb").read()
    broken = [
        ("mngrddef.bin", struct.pack("<i", 19) + open(folder + "mngrddef.bin", "rb").read()[4:], 1),
        ("mnsymls2.bin", struct.pack("<hh", 0, 4096), 1),
        ("mn2X.bin", bytes(16 * 40), 1),
        ("mn2A.bin", tile_file[:4] + struct.pack("<i", 1 << 30) + tile_file[8:], 3),
        ("mn2A.bin", tile_file[:8] + bytes(30) + tile_file[38:], 3),
        ("mn2A.bin", tile_file[:-24] + struct.pack("<6i", SIDE, SIDE, 1 << 28, 1, 0, 0), 3),
    ]
    for name, data, expect in broken:
        original = open(folder + name, "rb").read()
        open(folder + name, "wb").write(data)
        status, text = render(lakerender, out + "/card", lat, lon, out + "/broken.png")
        open(folder + name, "wb").write(original)
        if expect == 1 and (status != 1 or not text.endswith("card none\n")):
            fail("broken %s: status %d\n%s" % (name, status, text))
        if expect == 3 and (status != 0 or "result 3 " not in text):
            fail("broken %s: status %d\n%s" % (name, status, text))
    print("colours checked")


main()
