#!/usr/bin/env python3
"""Writes the seed inputs of the AIS fuzz target (run from this folder):
sentences of every decoded type from tools/aisgen, multi-sentence reports,
broken ones, and a log long enough to fill the pool."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tools/aisgen"))
import aisgen  # noqa: E402


def write(name, source, lines):
    os.makedirs("corpus", exist_ok=True)
    with open(os.path.join("corpus", name), "wb") as f:
        f.write(bytes([source]) + "".join(lines).encode())


rng = random.Random(34)
for key in [1, 2, 3, 5, 9, 18, 19, "24A", "24B", 4, 21]:
    write("type_%s" % key, 0, aisgen.report(rng, key, "1", "A"))
write("broken", 1, [aisgen.broken(rng) for _ in range(6)])
write("boundary", 2, aisgen.boundary(rng))
write("mixed", 0, aisgen.log(rng, 60, True))
write("many_targets", 1, aisgen.log(rng, 170, False))
