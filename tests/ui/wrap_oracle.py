#!/usr/bin/env python3
"""Word wrap of dialog texts, written apart from the unit's code.

Reads a JSON object {"widths": [256 glyph widths], "cases": [{"text": ...,
"width": W}, ...]} on standard input and prints, for each case, the list of
lines [first character, character count, pixel width - 1].

The rule: a line is filled with chunks (the blanks before a word, then the
word) while the line's pixels stay within W; a chunk that does not fit ends
the line unless the line is still empty (a word wider than W stands alone);
the next line starts after the blanks; at most 20 lines, at most 255
characters a line.
"""
import json
import re
import sys

CHUNK = re.compile(r" *[^ ]*")


def wrap(text, widths, limit):
    data = text.encode("latin-1")
    size = lambda b: sum(widths[c] for c in b)
    lines = []
    pos = 0
    while pos < len(data) and len(lines) < 20:
        start, count, pixels = pos, 0, 0
        for m in CHUNK.finditer(text, pos):
            chunk = data[m.start():m.end()]
            if not chunk:
                break
            too_wide = pixels + size(chunk) > limit or count + len(chunk) > 255
            if count and too_wide:
                pos = m.start()
                while pos < len(data) and data[pos] == 0x20:
                    pos += 1
                break
            if count + len(chunk) > 255:
                take = 255 - count
                pixels += size(chunk[:take])
                count += take
                pos = m.start() + take
                break
            pixels += size(chunk)
            count += len(chunk)
            pos = m.end()
        lines.append([start, count, max(pixels - 1, 0)])
    return lines


def main():
    req = json.load(sys.stdin)
    out = [wrap(c["text"], req["widths"], c["width"]) for c in req["cases"]]
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
