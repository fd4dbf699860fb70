#!/usr/bin/python3
"""Checks the tide events of a unit's information panel against an
independent harmonic predictor (tests/chartinfo/neaps_oracle.mjs on the
same station constants):

  tide_panel_check.py PANEL_DUMP ORACLE.mjs STATIONS.json PORT NOW OFFSET

PANEL_DUMP is the unit's "info-panel" dump (ISO 8859-1), PORT the station's
port code in STATIONS.json, NOW the unit's date item (seconds since 1970)
and OFFSET the local time offset in seconds. The panel must list, at
indent 1, exactly the station's high and low waters of the local day of
NOW, in order, as "High Tide: " or "Low Tide: ", the local time of day, a
blank and the height with its unit ("ft" or "m"); each time within one
minute and each height within one centimetre (plus half the last shown
digit) of the predictor's.
"""

import json
import os
import re
import subprocess
import sys

EVENT = re.compile(r"^1 (High|Low) Tide: (\d{1,2}):(\d{2})\s*([AP]M)? (-?\d+\.\d+)\s*(ft|m)$")
FEET = 0.3048


def main():
    dump, oracle, stations, port, now, offset = sys.argv[1:7]
    port, now, offset = int(port), int(now), int(offset)
    day = (now + offset) // 86400 * 86400 - offset  # the local day's start, UTC
    start = subprocess.run(
        ["date", "-u", "-d", "@%d" % day, "+%Y-%m-%dT%H:%M:%SZ"],
        check=True, capture_output=True, text=True).stdout.strip()
    env = dict(os.environ)
    out = subprocess.run(["node", oracle, stations, start, "1", "tide"], check=True,
                         capture_output=True, text=True, env=env).stdout
    units = {s["port"]: s["units"] for s in json.load(open(stations))}
    scale = FEET if units[port] == "feet" else 1.0
    want = []
    for line in out.splitlines():
        w = line.split()
        if w[0] == "E" and int(w[1]) == port and day <= float(w[3]) < day + 86400:
            want.append((int(w[2]), float(w[3]), float(w[4])))
    panel = open(dump, encoding="latin-1").read().splitlines()
    got = []
    for l in panel:
        if not l.startswith("line "):
            continue
        m = EVENT.match(l[5:])
        if not m:
            continue
        kind, hour, minute, half, height, unit = m.groups()
        hour, minute = int(hour), int(minute)
        if half:
            hour = hour % 12 + (12 if half == "PM" else 0)
        metres = float(height) * (FEET if unit == "ft" else 1.0)
        got.append((0 if kind == "High" else 1, hour * 60 + minute, metres,
                    0.005 * (FEET if unit == "ft" else 1.0)))
    faults = []
    if len(got) != len(want):
        faults.append("%d events listed, the predictor has %d" % (len(got), len(want)))
    for g, w in zip(got, want):
        kind, minutes, metres, half_digit = g
        wkind, wt, wlevel = w
        wminutes = (wt - day) / 60.0
        wmetres = wlevel * scale
        if kind != wkind or abs(minutes - wminutes) > 1.0 or \
                abs(metres - wmetres) > 0.01 + half_digit:
            faults.append("listed %r, predicted type %d at minute %.1f, %.3f m" %
                          (g[:3], wkind, wminutes, wmetres))
    if faults:
        print("\n".join(faults))
        return 1
    print("%d events agree with the predictor" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main())
