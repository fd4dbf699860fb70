#!/usr/bin/env python3
"""Converts the chart plotter's picture sources (assets/vchart/patterns.txt
and symbols.txt) into the C++ tables the plotter registers with the raster
library.

    pl_assets.py PATTERNS SYMBOLS PALETTE OUT.cpp

Patterns: 1 bit a pixel, bit 0 of a byte the leftmost pixel, rows top first,
each padded to whole bytes. Symbols: 4 bits a pixel (the high nibble the
left pixel of a byte), rows bottom first as the raster library prints them,
each padded to a multiple of 4 bytes; the pivot is turned into a count of
rows from the bottom, so that the pen at the position minus the pivot puts
the marked pixel on the position. The point symbols (slot 55) have a second
pivot table for the object-information display, from the optional pivot a
symbol's header gives after its own (the chart's pivot when none). Every table must have exactly its size and
count: a missing or misshapen picture stops the build.
"""

import sys

# slot: (C name, width, height, count)
PATTERNS = {
    0: ("kPattern8x8", 8, 8, 16),
    1: ("kPattern16x16", 16, 16, 12),
    3: ("kPattern64x64", 64, 64, 3),
    4: ("kPattern104x104", 104, 104, 3),
    5: ("kPattern105x105", 105, 105, 34),
}
SYMBOLS = {
    0: ("Sites", 27, 27, 13),
    53: ("Navaids", 32, 28, 179),
    55: ("Point", 29, 33, 54),
    56: ("SmallWRO", 14, 12, 12),
    57: ("Lights", 18, 18, 14),
    58: ("WRO", 28, 21, 13),
    59: ("TrackRoute", 30, 29, 26),
    60: ("SMNavaids", 24, 15, 156),
    64: ("Small_Lights", 21, 33, 25),
    65: ("Panoromic", 23, 23, 16),
    66: ("PSGII", 20, 20, 29),
}


def fail(msg):
    sys.stderr.write(f"pl_assets: {msg}\n")
    sys.exit(1)


def blocks(path, keyword):
    """(header fields, rows) of every block of the file."""
    out = []
    with open(path, encoding="ascii") as f:
        lines = [l.rstrip("\n") for l in f]
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] != keyword:
            fail(f"{path}:{i}: expected '{keyword}'")
        rows = []
        while i < len(lines) and lines[i] != "end":
            rows.append(lines[i])
            i += 1
        if i >= len(lines):
            fail(f"{path}: '{line}' has no end")
        i += 1
        out.append(([int(v) for v in fields[1:]], rows, line))
    return out


def c_bytes(data):
    return ",".join(str(b) for b in data)


def convert_patterns(path):
    tables = {slot: {} for slot in PATTERNS}
    for (slot, index, w, h), rows, head in blocks(path, "pattern"):
        if slot not in PATTERNS:
            fail(f"no pattern slot {slot}")
        _, tw, th, count = PATTERNS[slot]
        if (w, h) != (tw, th) or len(rows) != h or any(len(r) != w for r in rows):
            fail(f"'{head}' is not {tw} x {th}")
        if not 0 <= index < count or index in tables[slot]:
            fail(f"'{head}': index out of range or repeated")
        data = []
        for r in rows:
            row = bytearray((w + 7) // 8)
            for x, ch in enumerate(r):
                if ch == "#":
                    row[x >> 3] |= 1 << (x & 7)
                elif ch != ".":
                    fail(f"'{head}': '{ch}' is neither '#' nor '.'")
            data += row
        tables[slot][index] = data
    out = []
    for slot, (name, w, h, count) in PATTERNS.items():
        if len(tables[slot]) != count:
            fail(f"pattern slot {slot} has {len(tables[slot])} of {count} patterns")
        size = (w + 7) // 8 * h
        data = b"".join(bytes(tables[slot][i]) for i in range(count))
        out.append(f"const UCHAR {name}[{count * size}] = {{{c_bytes(data)}}};")
    return out


POINT_SLOT = 55


def convert_symbols(path):
    tables = {slot: {} for slot in SYMBOLS}
    info_pivots = {}
    for fields, rows, head in blocks(path, "symbol"):
        if len(fields) not in (6, 8):
            fail(f"'{head}': 'symbol SLOT INDEX WIDTH HEIGHT PIVOTX PIVOTY [INFOX INFOY]'")
        slot, index, w, h, px, py = fields[:6]
        if len(fields) == 8:
            ix, iy = fields[6:]
            if slot != POINT_SLOT or not (0 <= ix < w and 0 <= iy < h):
                fail(f"'{head}': an object-information pivot only inside a point symbol")
            info_pivots[index] = (ix, h - 1 - iy)
        if slot not in SYMBOLS:
            fail(f"no symbol slot {slot}")
        _, tw, th, count = SYMBOLS[slot]
        if (w, h) != (tw, th) or len(rows) != h or any(len(r) != w for r in rows):
            fail(f"'{head}' is not {tw} x {th}")
        if not 0 <= index < count or index in tables[slot]:
            fail(f"'{head}': index out of range or repeated")
        if not (0 <= px < w and 0 <= py < h):
            fail(f"'{head}': pivot outside the picture")
        row_bytes = ((w + 1) // 2 + 3) // 4 * 4
        data = bytearray()
        for r in reversed(rows):
            row = bytearray(row_bytes)
            for x, ch in enumerate(r):
                v = 7 if ch == "." else int(ch, 16) if ch in "0123456789abcdef" else None
                if v is None:
                    fail(f"'{head}': '{ch}' is no palette entry")
                row[x >> 1] |= v << (0 if x & 1 else 4)
            data += row
        tables[slot][index] = (bytes(data), (px, h - 1 - py))
    out = []
    for slot, (name, w, h, count) in SYMBOLS.items():
        if len(tables[slot]) != count:
            fail(f"symbol slot {slot} has {len(tables[slot])} of {count} symbols")
        data = b"".join(tables[slot][i][0] for i in range(count))
        pivots = ",".join(f"{{{tables[slot][i][1][0]},{tables[slot][i][1][1]}}}" for i in range(count))
        out.append(f"const UCHAR Icon_Table_{name}[{len(data)}] = {{{c_bytes(data)}}};")
        out.append(f"const PL_PIVOT {pivot_name(slot)}[{count}] = {{{pivots}}};")
        if slot == POINT_SLOT:
            info = [info_pivots.get(i, tables[slot][i][1]) for i in range(count)]
            text = ",".join(f"{{{x},{y}}}" for x, y in info)
            out.append(f"const PL_PIVOT Pivot_Table_Point_ObjInfo[{count}] = {{{text}}};")
    return out


def pivot_name(slot):
    """The chart's pivot table of a slot (the point symbols have two)."""
    return "Pivot_Table_Point_PLTK" if slot == POINT_SLOT else f"Pivot_Table_{SYMBOLS[slot][0]}"


def convert_palette(path):
    """The palette's three columns as RGB565 arrays (16 entries each)."""
    columns = [[None] * 16 for _ in range(3)]
    with open(path, encoding="ascii") as f:
        for n, line in enumerate(f, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            entry = int(fields[0])
            if not 0 <= entry < 16 or len(fields) < 4:
                fail(f"{path}:{n}: an entry 0-15 and three colours")
            for k in range(3):
                v = int(fields[1 + k], 16)
                r, g, b = v >> 16, (v >> 8) & 255, v & 255
                columns[k][entry] = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    if any(v is None for c in columns for v in c):
        fail(f"{path}: every entry 0-15 needs its colours")
    names = ("kPaletteDay", "kPaletteNight", "kPaletteBright")
    return [f"const U16 {names[k]}[16] = {{{','.join(hex(v) for v in columns[k])}}};"
            for k in range(3)]


def main():
    if len(sys.argv) != 5:
        fail("usage: pl_assets.py PATTERNS SYMBOLS PALETTE OUT.cpp")
    body = convert_patterns(sys.argv[1]) + convert_symbols(sys.argv[2]) + convert_palette(sys.argv[3])
    lines = ["// Generated by pl_assets.py from assets/vchart; do not edit.",
             '#include "vchart/Pl_priv.h"', "", "namespace {", ""] + body + ["", "} // namespace", ""]
    lines.append("const PL_PATTERN_TABLE* pl_pattern_table(UCHAR ucSlot) {")
    lines.append("    switch (ucSlot) {")
    for slot, (name, w, h, count) in PATTERNS.items():
        size = (w + 7) // 8 * h
        lines.append(f"    case {slot}: {{ static const PL_PATTERN_TABLE t{{{name}, {w}, {h}, {size}, {count}}}; return &t; }}")
    lines += ["    default: return nullptr;", "    }", "}", ""]
    lines.append("const PL_SYMBOL_TABLE* pl_symbol_table(UCHAR ucSlot) {")
    lines.append("    switch (ucSlot) {")
    for slot, (name, w, h, count) in SYMBOLS.items():
        size = ((w + 1) // 2 + 3) // 4 * 4 * h
        lines.append(f"    case {slot}: {{ static const PL_SYMBOL_TABLE t{{Icon_Table_{name}, {w}, {h}, {size}, {count}, {pivot_name(slot)}}}; return &t; }}")
    lines += ["    default: return nullptr;", "    }", "}", ""]
    lines.append("const PL_PIVOT* pl_point_pivot_table(BOOL bObjInfo) {")
    lines.append("    return bObjInfo ? Pivot_Table_Point_ObjInfo : Pivot_Table_Point_PLTK;")
    lines += ["}", ""]
    lines.append("const U16* plt_GetChartPalette(PL_DISPLAYMODE mode) {")
    lines.append("    return mode == PL_DISPMODE_NIGHT ? kPaletteNight : mode == PL_DISPMODE_BRIGHT ? kPaletteBright : kPaletteDay;")
    lines += ["}", ""]
    with open(sys.argv[4], "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
