#!/usr/bin/python3
"""Writes fuzz_terrain's hostile seed (a fuzzing find, kept as a
regression) from its seed corpus/bowl_zlib_tile.bin (u32 length of the
dataset file, the dataset file, the tile record).

tile_edges_past_fixed_range.bin: the dataset's one tile given edges far
past the fixed-point range (held at its ends): west -2e8 and east 2e8
make the widest cells, and a south edge of 2e8 puts the grid's upper rows,
the south edge plus their scaled grid position, past the range of an int.

usage: hostile_seeds.py (run from this folder)
"""
import struct

HEADER_TILE_DIR = 100  # the header's u32 offset of the tile directory
ENTRY_BOUNDS = 16 + 8  # after the tile's name and two int32 words


def main():
    seed = open("corpus/bowl_zlib_tile.bin", "rb").read()
    length = struct.unpack_from("<I", seed)[0]
    dataset = bytearray(seed[4:4 + length])
    entry = struct.unpack_from("<I", dataset, HEADER_TILE_DIR)[0]
    struct.pack_into("<4d", dataset, entry + ENTRY_BOUNDS, -2e8, 2e8, 2e8, 3e8)
    out = struct.pack("<I", length) + bytes(dataset) + seed[4 + length:]
    open("corpus/tile_edges_past_fixed_range.bin", "wb").write(out)


main()
