#!/usr/bin/python3
"""Checks the NMEA 0183 output a unit wrote on its GPS port with pynmea2
(Debian python3-nmea2), an independent parser.

  nmea_out_check.py CAPTURE nofix
  nmea_out_check.py CAPTURE fix LAT LON KNOTS COURSE

Every "$IN" sentence must parse with its checksum checked and carry the
field count of its type, in the valid and the invalid forms alike. With
"nofix" every GPS sentence must be the invalid form; with "fix" the last of
each must carry the given position (degrees), speed and course. Prints one
line per problem and exits 1 when there is any.
"""
import sys

import pynmea2

FIELDS = {"DPT": 2, "HDG": 5, "HDT": 2, "GLL": 6, "VTG": 8, "GGA": 14, "ZDA": 6, "RMC": 11,
          "MTW": 2, "APB": 14, "BWR": 12, "RMB": 13}


def number(msg, name):
    try:
        return float(getattr(msg, name))
    except (TypeError, ValueError, AttributeError):
        return float("nan")


def main():
    capture, mode = sys.argv[1], sys.argv[2]
    problems = []
    last = {}
    with open(capture, "rb") as f:
        text = f.read().decode("ascii", errors="replace")
    for line in text.split("\r\n"):
        start = line.find("$IN")
        if start < 0:
            continue
        line = line[start:]
        try:
            msg = pynmea2.parse(line, check=True)
        except pynmea2.ParseError as e:
            problems.append("unparsable %r: %s" % (line, e))
            continue
        want = FIELDS.get(msg.sentence_type)
        if want is None:
            problems.append("unexpected sentence %r" % line)
        elif len(msg.data) != want:
            problems.append("%d fields, want %d: %r" % (len(msg.data), want, line))
        last[msg.sentence_type] = msg
    for kind in ("DPT", "HDG", "HDT", "GLL", "VTG", "GGA", "ZDA", "RMC", "MTW"):
        if kind not in last:
            problems.append("no %s" % kind)
    if mode == "nofix":
        invalid = {"HDG": "$INHDG,,,V,,V", "HDT": "$INHDT,,T", "GLL": "$INGLL,,,,,,V",
                   "VTG": "$INVTG,,T,,M,,N,,K", "GGA": "$INGGA,,,,,,0,,,,,,,,",
                   "ZDA": "$INZDA,,,,,,", "RMC": "$INRMC,,V,,,,,,,,,"}
        for kind, body in invalid.items():
            if kind in last and str(last[kind]).split("*")[0] != body:
                problems.append("%s not invalid: %s" % (kind, last[kind]))
    else:
        lat, lon, knots, course = (float(v) for v in sys.argv[3:7])
        for kind in ("GLL", "GGA", "RMC"):
            m = last.get(kind)
            if m is None:
                continue
            if not (abs(number(m, "latitude") - lat) <= 1e-4 and abs(number(m, "longitude") - lon) <= 1e-4):
                problems.append("%s position %f %f, want %f %f" %
                                (kind, number(m, "latitude"), number(m, "longitude"), lat, lon))
        rmc, vtg = last.get("RMC"), last.get("VTG")
        if rmc is not None and (rmc.status != "A" or not abs(number(rmc, "spd_over_grnd") - knots) <= 0.15
                                or not abs(number(rmc, "true_course") - course) <= 0.15):
            problems.append("RMC %s, want %.1f kn %.1f deg" % (rmc, knots, course))
        if vtg is not None and not abs(number(vtg, "spd_over_grnd_kts") - knots) <= 0.15:
            problems.append("VTG %s, want %.1f kn" % (vtg, knots))
        gll = last.get("GLL")
        if gll is not None and gll.status != "A":
            problems.append("GLL not valid: %s" % gll)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
