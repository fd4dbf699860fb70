#!/usr/bin/python3
"""Writes the object target's hostile seeds (fuzzing finds, kept as
regressions) from its packed card seed corpus_objects/seed1.bin: the files
unpacked, one edited, packed again.

font_glyph_code_127.bin: the glyph file's last glyph (code 128) given code
127, the last printable code, which has the last slot of the glyph table.
object_in_wide_cell.bin: the coarsest grid's cells made 500,000,000 units
wide (the grid table still keeps every corner in range), so that an
object's place within its cell, times the cell's size, passes the int
range. name_in_tall_cell.bin: the same cells made that high instead, and
no object file, so that a name's place does.

usage: hostile_seeds.py (run from this folder)
"""
import struct

FILES = ["setup.bin", "mngrddef.bin", "mnsymls2.bin", "mnpnts.bin", "mncities.bin",
         "mnlnames.bin", "mntext.bin", "mnobjlst.txt", "mnctextA.bin", "mn1S.bin",
         "fonts.txt", "font14.bin", "mn7.bmp", "sh5001a.bmp", "mn4A.bin", "mn4X.bin"]


def unpack(data):
    files, at = {}, 0
    while at + 3 <= len(data):
        index, length = data[at], data[at + 1] | data[at + 2] << 8
        at += 3
        files[index % len(FILES)] = files.get(index % len(FILES), b"") + data[at:at + length]
        at += length
    return files


def pack(files):
    out = bytearray()
    for index in sorted(files):
        data = files[index]
        for at in range(0, max(len(data), 1), 65535):
            chunk = data[at:at + 65535]
            out += struct.pack("<BH", index, len(chunk)) + chunk
    return bytes(out)


def main():
    files = unpack(open("corpus_objects/seed1.bin", "rb").read())

    font = bytearray(files[FILES.index("font14.bin")])
    count = struct.unpack_from("<i", font, 4)[0]
    last = 8 + 16 * (count - 1)
    assert struct.unpack_from("<i", font, last)[0] == 128
    struct.pack_into("<i", font, last, 127)
    glyph = dict(files)
    glyph[FILES.index("font14.bin")] = bytes(font)
    open("corpus_objects/font_glyph_code_127.bin", "wb").write(pack(glyph))

    def grid0_cells(width, height):
        grids = bytearray(files[FILES.index("mngrddef.bin")])
        # Grid record 0: id, minX, minY, maxX, maxY, cell width, cell height, ...
        struct.pack_into("<ii", grids, 4 + 4 * 5, width, height)
        edited = dict(files)
        edited[FILES.index("mngrddef.bin")] = bytes(grids)
        return edited

    wide = grid0_cells(500000000, 4096)
    open("corpus_objects/object_in_wide_cell.bin", "wb").write(pack(wide))
    tall = grid0_cells(4096, 500000000)
    del tall[FILES.index("mnpnts.bin")]
    open("corpus_objects/name_in_tall_cell.bin", "wb").write(pack(tall))

main()
