#!/usr/bin/env python3
"""The 3D chart's height colour map from its seven colour stops.

Prints 256 lines of 256 RGB565 values: line j is height class j, value k
its colour at shade k. Each row's colour runs linearly between the stops
around it (rounded to nearest), a row at a stop's index starting the next
segment and the last row keeping the sixth stop's colour; the colour at
shade k is the row's colour scaled by k/256 with a rounding offset of 255,
truncated to 5, 6 and 5 bits; shade 0 is black.
"""
STOPS = [((17, 82, 97), 0), ((46, 115, 135), 42), ((76, 169, 196), 84), ((78, 203, 236), 127),
         ((255, 244, 89), 129), ((255, 244, 89), 255), ((255, 255, 255), 255)]


def row_colour(j):
    i = 0
    while i + 2 < len(STOPS) and STOPS[i + 1][1] <= j:
        i += 1
    (a, ia), (b, ib) = STOPS[i], STOPS[i + 1]
    span = ib - ia
    if span == 0:
        return a
    out = []
    for ca, cb in zip(a, b):
        num = (j - ia) * (cb - ca) + span // 2
        # Integer division truncating toward zero, as C does.
        q = abs(num) // span
        out.append(ca + (q if num >= 0 else -q))
    return out


for j in range(256):
    r, g, b = row_colour(j)
    vals = [0] + [((r * k + 255) & 0xF800) | (((g * k + 255) >> 10) << 5) | ((b * k + 255) >> 11)
                  for k in range(1, 256)]
    print(" ".join(str(v) for v in vals))
