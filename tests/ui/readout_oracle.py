#!/usr/bin/env python3
"""Readout texts, written apart from the unit's code.

Reads a JSON list of cases from the file named by the first argument and
prints one line per case: the value text, a tab, the unit text.

A case: {"type": data-type name, "value": number, "units": unit name or
null, "digits": "small" | "none", and for times "zone", "dst", "itf", "idf"
(null when the setting is missing), for headings "variation" (null when
missing)}. Values of measured quantities are stored as 32-bit floats in the
unit's internal unit (metres, metres per second, degrees Celsius, degrees
true); the unit factors are 32-bit floats too.
"""
import datetime
import json
import math
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# multiplier, offset (from internal unit to this unit: (v - offset) / multiplier)
FACTORS = {
    "m": (1.0, 0.0), "ft": (0.3048, 0.0), "fthm": (1.8288036, 0.0), "km": (1000.0, 0.0),
    "sm": (1609.3472, 0.0), "nm_ft": (1852.0, 0.0), "nm_m": (1852.0, 0.0),
    "mps": (1.0, 0.0), "kts": (0.5144456, 0.0), "mph": (0.44704, 0.0), "kph": (1.0 / 3.6, 0.0),
    "C": (1.0, 0.0), "F": (5.0 / 9.0, -160.0 / 9.0), "T": (1.0, 0.0), "M": (1.0, 0.0),
}
# The unit's own character table has its degree sign at byte 0xBA.
DEG = "\xba"
LABELS = {"m": "m", "ft": "ft", "fthm": "fthm", "km": "km", "sm": "sm", "nm_ft": "nm",
          "nm_m": "nm", "mps": "", "kts": "kts", "mph": "mph", "kph": "kph",
          "C": DEG + "C", "F": DEG + "F", "T": DEG + "t", "M": DEG + "m"}
INTERNAL = {"m", "mps", "C", "T"}


def convert(v, unit):
    if unit in INTERNAL:
        return v
    mul, off = FACTORS[unit]
    return (v - f32(off)) / f32(mul)


def fits(text):
    return text if len(text) <= 16 else "---"


def fmt(spec, v):
    if not math.isfinite(v):
        return "---"
    return fits(spec % v)


def depth(v, unit, no_tenths):
    x = convert(v, unit)
    tenths = unit in ("m", "ft", "fthm") and not no_tenths and x < 99.95
    return fmt("%.1f" if tenths else "%.0f", x)


def distance(v, unit):
    x = abs(convert(v, unit))
    spec = "%.0f" if x >= 99.95 else "%.1f" if x >= 9.995 else "%.2f"
    if unit == "nm_ft" and x < 0.1:
        unit, x, spec = "ft", x * 6076.1, "%.0f"
    elif unit == "nm_m" and x < 0.1:
        unit, x, spec = "m", x * 1852, "%.0f"
    elif unit == "km" and x < 1.0:
        unit, x, spec = "m", x * 1000, "%.2f"
    elif unit not in ("nm_ft", "nm_m", "km") and x < 0.1:
        unit, x, spec = "ft", x * 5280, "%.0f"
    return fmt(spec, x), LABELS[unit]


def clock(c):
    t = int(c["value"])
    if t == 0:
        return "", ""
    if c["zone"] is not None and c["dst"] is not None:
        t += 60 * c["zone"] + (3600 if c["dst"] else 0)
    d = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)
    if c["itf"] is None:
        time = "---"
    elif c["itf"] == 4:
        time = "%02d:%02d" % (d.hour, d.minute)
    else:
        h = d.hour % 12 or 12
        time = "%d:%02d" % (h, d.minute)
    y = d.year % 100
    if c["idf"] is None:
        date = "---"
    elif c["idf"] == 1:
        date = "%02d.%02d.%02d" % (d.day, d.month, y)
    elif c["idf"] == 2:
        date = "%02d.%02d.%02d" % (y, d.month, d.day)
    else:
        date = "%02d/%02d/%02d" % (d.month, d.day, y)
    return time, date


def one(c):
    kind, v, unit = c["type"], c["value"], c.get("units")
    no_tenths = c.get("digits") == "none"
    tenths = "%.0f" if no_tenths else "%.1f"
    if kind in ("D_DEPTH", "D_DISTANCE", "D_SPEED", "D_TEMPERATURE", "D_HEADING", "D_VOLTAGE",
                "D_FLOAT"):
        v = f32(v)
    if kind == "D_DEPTH":
        return depth(v, unit, no_tenths), LABELS[unit]
    if kind == "D_DISTANCE":
        return distance(v, unit)
    if kind == "D_SPEED":
        x = convert(v, unit)
        limit = 99.95 if unit == "mph" else 9.95
        return fmt("%.0f" if no_tenths or abs(x) >= limit else "%.1f", x), LABELS[unit]
    if kind == "D_TEMPERATURE":
        return fmt(tenths, convert(v, unit)), LABELS[unit]
    if kind == "D_HEADING":
        if unit == "M":
            if c["variation"] is None:
                return "---", ""
            v = math.fmod(v + 360.0 - f32(c["variation"]), 360.0)
        if v >= 359.5:
            v = 0.0
        return fmt("%03.0f", v), LABELS[unit]
    if kind == "D_VOLTAGE":
        return fmt(tenths, v), "V"
    if kind == "D_FLOAT":
        return fmt("%.2f", v), ""
    if kind == "D_TIME":
        s = int(v)
        if s < 0:
            return "---", ""
        return ("%d:%02d" % (s // 60, s % 60) if s < 3600 else
                "%d:%02d" % (s // 3600, s % 3600 // 60)), ""
    if kind == "D_LONG_TIME":
        s = int(v)
        return ("---" if s < 0 else "%02d:%02d:%02d" % (s // 3600, s % 3600 // 60, s % 60)), ""
    if kind == "D_UNKNOWN":
        return "%u" % (int(v) & 0xFFFFFFFF), ""
    if kind == "D_SIGNED32":
        return "%d" % int(v), ""
    if kind == "D_FIXED_POINT":
        return fmt("%.2f", int(v) / 65536.0), ""
    if kind == "CLOCK":
        return clock(c)
    return "%08x" % (int(v) & 0xFFFFFFFF), ""


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    out = sys.stdout.buffer
    for c in cases:
        value, units = one(c)
        out.write(("%s\t%s\n" % (value, units)).encode("latin-1"))


if __name__ == "__main__":
    main()
