#!/usr/bin/env python3
"""chartread against Python's struct on random files.

Writes random files of a few sizes, reads each with chartread (bytes, words
and longs at 509, 510 and 511 and at the last bytes of every block, a block
copy over three cache blocks, reads running past the end, a read after
--close-after), and compares every line with what struct.unpack_from gives.
Prints each difference; exits 1 when there is one.

Usage: chartread_oracle.py CHARTREAD WORKDIR
"""
import os
import random
import struct
import subprocess
import sys


def expected(data, spec):
    kind, rest = spec.split("@")
    if kind == "blk":
        off, length = (int(t) for t in rest.split(":"))
        return data[off:off + length].hex() if off + length <= len(data) else "fail"
    off = int(rest)
    fmt, size = {"b": ("<B", 1), "w": ("<H", 2), "l": ("<I", 4)}[kind]
    if off + size > len(data):
        return "fail"
    return str(struct.unpack_from(fmt, data, off)[0])


def specs_for(size, rng):
    specs = []
    for off in (509, 510, 511):
        specs += ["l@%d" % off, "w@%d" % off, "b@%d" % off]
    # Every block end: the words and longs that cross it.
    for end in range(512, size + 512, 512):
        for back in (1, 2, 3, 4):
            specs.append("l@%d" % (end - back))
        specs.append("w@%d" % (end - 1))
    specs.append("blk@500:1100")              # over three cache blocks
    specs.append("blk@0:0")
    specs.append("l@%d" % (size - 2))         # runs past the end
    specs.append("w@%d" % (size - 1))
    specs.append("b@%d" % size)
    specs.append("blk@%d:2" % (size - 1))
    for _ in range(40):
        specs.append("%s@%d" % (rng.choice("bwl"), rng.randrange(0, size)))
    return [s for s in specs if int(s.split("@")[1].split(":")[0]) >= 0]


def run(chartread, path, args):
    out = subprocess.run([chartread, path] + args, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        sys.exit("chartread %s exited %d: %s" % (path, out.returncode, out.stderr))
    return out.stdout.splitlines()


def main():
    chartread, work = sys.argv[1], sys.argv[2]
    rng = random.Random(44)
    bad = 0
    for size in (1536, 1537, 1600, 2047, 4096, 5000 + rng.randrange(3000)):
        data = bytes(rng.randrange(256) for _ in range(size))
        path = os.path.join(work, "chart%d.bin" % size)
        with open(path, "wb") as f:
            f.write(data)
        specs = specs_for(size, rng)
        got = run(chartread, path, specs)
        want = [expected(data, s) for s in specs]
        if len(got) != len(want):
            print("%s: %d lines for %d reads" % (path, len(got), len(want)))
            bad += 1
        for s, g, w in zip(specs, got, want):
            if g != w:
                print("%s %s: chartread %s, struct %s" % (path, s, g, w))
                bad += 1
        # Closed after the third read: the rest fail.
        got = run(chartread, path, ["--close-after", "3"] + specs[:6])
        want = [expected(data, s) for s in specs[:3]] + ["fail"] * 3
        if got != want:
            print("%s --close-after 3: %s, expected %s" % (path, got, want))
            bad += 1
    sys.exit(1 if bad else 0)


main()
