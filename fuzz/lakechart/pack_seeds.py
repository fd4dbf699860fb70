#!/usr/bin/python3
"""Packs lakecard's card into the fuzz target's seeds: records {u8 file,
u16 length, bytes} of the files the target names, long files split into
65535-byte records.

usage: pack_seeds.py LAKECARD_OUTROOT OUTDIR [OBJECTS_OUTDIR]

With OBJECTS_OUTDIR, also the object target's seed: the files of
OBJECT_FILES, in that target's numbering.
"""
import struct
import sys

FILES = ["setup.bin", "mngrddef.bin", "mnsymls2.bin", "mn1A.bin", "mn1X.bin", "mn2A.bin",
         "mn2X.bin", "VXParm.txt", "lakelist.txt", "mnsymlst.bin"]
OBJECT_FILES = ["setup.bin", "mngrddef.bin", "mnsymls2.bin", "mnpnts.bin", "mncities.bin",
                "mnlnames.bin", "mntext.bin", "mnobjlst.txt", "mnctextA.bin", "mn1S.bin",
                "fonts.txt", "font14.bin", "mn7.bmp", "sh5001a.bmp", "mn4A.bin", "mn4X.bin"]


def pack(parts):
    out = bytearray()
    for index, data in parts:
        for at in range(0, max(len(data), 1), 65535):
            chunk = data[at:at + 65535]
            out += struct.pack("<BH", index, len(chunk)) + chunk
    return bytes(out)


def main():
    card, outdir = sys.argv[1] + "/Tarnwl/", sys.argv[2]
    files = {name: open(card + name, "rb").read() for name in FILES[:9]}
    seed1 = pack([(i, files[name]) for i, name in enumerate(FILES[:9])])
    open(outdir + "/seed1.bin", "wb").write(seed1)
    # The older table (one depth per code) and a set-up file with the unused
    # byte before the hemisphere.
    sym = files["mnsymls2.bin"]
    lo, hi = struct.unpack_from("<hh", sym)
    depths = [struct.unpack_from("<h", sym, 4 + 4 * k)[0] for k in range(hi - lo + 1)]
    symlst = struct.pack("<hh", lo, hi) + struct.pack("<%dh" % len(depths), *depths)
    setup = files["setup.bin"][:24] + b"\0" + files["setup.bin"][24:28]
    parts = [(0, setup), (9, symlst)] + [(FILES.index(n), files[n]) for n in
                                        ("mngrddef.bin", "mn1A.bin", "mn1X.bin", "VXParm.txt")]
    open(outdir + "/seed2.bin", "wb").write(pack(parts))
    if len(sys.argv) > 3:
        # fonts.txt names the one glyph file packed, for every size asked.
        objects = {name: open(card + name, "rb").read() for name in OBJECT_FILES}
        objects["fonts.txt"] = b"".join(b"%d ,font14.bin\r\n" % s for s in (14, 16, 18))
        seed = pack([(i, objects[name]) for i, name in enumerate(OBJECT_FILES)])
        open(sys.argv[3] + "/seed1.bin", "wb").write(seed)


main()
