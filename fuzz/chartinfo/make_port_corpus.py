#!/usr/bin/env python3
"""Writes the seeds of fuzz_port_services: cards of the independent Python
writer (tests/chartinfo/bp_oracle.py) and of portcard, each behind the
target's 5-byte prefix (kind and language byte, kind 2 address).

  make_port_corpus.py PORTCARD OUTDIR
"""
import os
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "chartinfo"))
import bp_oracle  # noqa: E402

portcard, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
model = bp_oracle.make_model(51, nsites=24)


def seed(name, flags, address, card):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([flags]) + struct.pack("<I", address) + card)


seed("python_kind3_header", 0, 0, bp_oracle.write_card(model, 3, 0, True))
seed("python_kind3_italian", 4, 0, bp_oracle.write_card(model, 3, 0, False))
seed("python_kind2", 2, 1024, bp_oracle.write_card(model, 2, 1024))
demo = os.path.join(here, "..", "..", "tests", "chartinfo", "data", "portcard_demo.txt")
with tempfile.TemporaryDirectory() as work:
    for kind, flags in (("kind 3", 4), ("kind 1", 1)):
        text = open(demo).read().replace("kind 3", kind)
        with open(os.path.join(work, "d.txt"), "w") as f:
            f.write(text)
        subprocess.run([portcard, os.path.join(work, "d.txt"), os.path.join(work, "d.bp2")], check=True)
        seed("portcard_" + kind.replace(" ", ""), flags, 0, open(os.path.join(work, "d.bp2"), "rb").read())
