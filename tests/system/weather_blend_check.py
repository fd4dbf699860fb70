#!/usr/bin/python3
"""Checks a screenshot of the weather view against the weather colour blend.

Usage: weather_blend_check.py RAW BOAT_X KIND
       weather_blend_check.py table      the blend of every colour entry
                                         over a few chart colours and alphas:
                                         "KIND VALUE UNDER ALPHA RESULT" a line

RAW holds 800 x 480 RGB565 pixels, top row first, little-endian. The chart
under the weather is a chart pane without charts: white with grid lines,
its scale bar (at the pane's left edge, left out) and corner notices; the
colours of the pane east of the boat,
where no weather lies, are taken as the chart's. KIND "current" or "forecast" names the
colour table. Written from the overlay's rule, apart from the unit's code:
a weather pixel becomes, channel by channel (5-bit red, 6-bit green, 5-bit
blue), (colour x (256 - a) + chart x a) / 256 with a = 86, the normal
palette's byte of the alpha vector 0x8C8C56. With the colour grid alone
(and the alert squares' outline colour) every pixel of the pane left of
the boat is a chart colour or one of those blends over white or over a
chart colour, and some are blends over white; no pixel right of it is a
blend. Prints what it found; exits 1 on a mismatch.
"""
import sys

import numpy as np

CURRENT = [0xFBFF, 0xA7FF, 0x1B94, 0x6467, 0xEF21, 0xF559, 0x5A8C, 0x781F, 0x781F, 0x459B,
           0x1F48, 0x32A3, 0xF800, 0xE81C, 0x8C11]
FORECAST = [0xFBFF, 0x1F48, 0xF559, 0x8C11]
ALERT = 0x98C3
WHITE = 0xFFFF
ALPHA = 0x56


def channels(c):
    c = np.asarray(c, dtype=np.uint32)
    return (c >> 11) & 0x1F, (c >> 5) & 0x3F, c & 0x1F


def blend(colour, under, a=ALPHA):
    cr, cg, cb = channels(colour)
    ur, ug, ub = channels(under)
    r = (cr * (256 - a) + ur * a) // 256
    g = (cg * (256 - a) + ug * a) // 256
    b = (cb * (256 - a) + ub * a) // 256
    return (r << 11 | g << 5 | b).astype(np.uint16)


def blend_table():
    for kind, colours in (("current", CURRENT), ("forecast", FORECAST)):
        for v, c in enumerate(colours):
            for under in (0xFFFF, 0x0000, 0x8410, 0x07E0, 0xA145):
                for a in (0, 0x56, 0x8C):
                    r = c if a == 0 else int(blend([c], under, a)[0])
                    print(kind, v, under, a, r)
    return 0


def main():
    if sys.argv[1] == "table":
        return blend_table()
    raw, boat_x, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    px = np.fromfile(raw, dtype="<u2").reshape(480, 800)
    table = CURRENT if kind == "current" else FORECAST
    # Value 0 is never drawn; 7 (no data) draws in its colour in both modes.
    values = [v for v in range(1, len(table))] + ([] if kind == "current" else [7])
    colours = [table[v] if v < len(table) else 0x781F for v in values]
    blends = set(int(b) for b in blend(colours, WHITE))
    # The pane right of the readout column, above the legend and the bar.
    pane = px[:480 - 45, 160:]
    west = pane[:, :boat_x - 160 - 8]
    east = pane[:, boat_x - 160 + 8:]
    chart = set(int(c) for c in np.unique(east)) | {WHITE}
    over_chart = set()
    for under in chart:
        over_chart |= set(int(b) for b in blend(colours, under))
    allowed = np.array(sorted(over_chart | chart | {ALERT}), dtype=np.uint16)
    bad_west = ~np.isin(west, allowed)
    weather = np.isin(west, np.array(sorted(blends - chart), dtype=np.uint16))
    # The chart's scale bar stands at the pane's left edge, level with the
    # boat, over the weather: its pixels are the chart's own.
    bar = (slice(200, 280), slice(0, 64))
    bad_west[bar] = False
    weather[bar] = False
    bad_east = np.isin(east, np.array(sorted(blends - chart), dtype=np.uint16))
    print("west weather pixels %d, other %d; east weather pixels %d" %
          (int(weather.sum()), int(bad_west.sum()), int(bad_east.sum())))
    if bad_west.any():
        y, x = np.argwhere(bad_west)[0]
        print("west pixel (%d, %d) is 0x%04x" % (x + 160, y, int(west[y, x])))
    if bad_east.any():
        y, x = np.argwhere(bad_east)[0]
        print("east pixel (%d, %d) is 0x%04x" % (x + boat_x + 8, y, int(east[y, x])))
    return 0 if weather.sum() > 1000 and not bad_west.any() and not bad_east.any() else 1


if __name__ == "__main__":
    sys.exit(main())
