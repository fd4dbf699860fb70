#!/usr/bin/env python3
"""What a unit fed an NMEA log must show, worked out independently of it:
the last GGA/RMC position in map metres by PROJ (a Mercator projection of
the sphere of radius 6378388 m, applied to the latitude reduced as the
unit's map metres define it), the RMC time by Python's calendar, the speed
in metres per second and the satellite words of the last GSA/GSV cycle.

  nmea_oracle.py LOG   prints "KEY VALUE" lines
"""
import calendar
import math
import subprocess
import sys

KNOT = 1852.0 / 3600.0
# tan(reduced latitude) = tan(latitude) x this
LAT_REDUCTION = 0.9932811555305968


def fields(line):
    body = line.strip().lstrip("$!")
    return body.split("*")[0].split(",")


def degrees(text, hemi, digits):
    v = int(text[:digits]) + float(text[digits:]) / 60.0
    return -v if hemi in "SW" else v


def main():
    lines = [l for l in open(sys.argv[1], newline="") if l.startswith("$")]
    rmc = fields([l for l in lines if l[3:6] == "RMC"][-1])
    lat = degrees(rmc[3], rmc[4], 2)
    lon = degrees(rmc[5], rmc[6], 3)
    reduced = math.degrees(math.atan(math.tan(math.radians(lat)) * LAT_REDUCTION))
    out = subprocess.run(["proj", "+proj=merc", "+R=6378388", "-f", "%.4f"],
                         input="%.12f %.12f\n" % (lon, reduced), capture_output=True,
                         text=True, check=True).stdout.split()
    print("ILAT %s" % out[1])
    print("ILON %s" % out[0])
    t, d = rmc[1], rmc[9]
    when = calendar.timegm((2000 + int(d[4:6]), int(d[2:4]), int(d[0:2]),
                            int(t[0:2]), int(t[2:4]), int(t[4:6])))
    print("IDTM %d" % when)
    print("ISOG %.6f" % (float(rmc[7]) * KNOT))
    print("IHDG %s" % rmc[8])
    print("IPFI %s" % int(fields([l for l in lines if l[3:6] == "GGA"][-1])[6]))

    gsa = fields([l for l in lines if l[3:6] == "GSA"][-1])
    used = [int(x) for x in gsa[3:15] if x]
    gsv = [fields(l) for l in lines if l[3:6] == "GSV"]
    total = int(gsv[-1][1])
    cycle = gsv[-total:]
    for msg in cycle:
        m = int(msg[2])
        sats = msg[4:]
        for k in range(0, len(sats) // 4):
            prn, el, az, snr = (int(x) if x else 0 for x in sats[4 * k:4 * k + 4])
            slot = 4 * (m - 1) + k
            ok = prn <= 99 and 0 <= el <= 90 and 0 <= az <= 359 and 0 <= snr <= 99
            word = (prn | el << 8 | az << 15 | snr << 24 | (1 << 31 if prn in used else 0)) if ok else 0
            print("ISA%s %d" % ("123456789ABCDEFGHIJK"[slot], word))
    for slot in range(4 * total, 20):
        print("ISA%s 0" % "123456789ABCDEFGHIJK"[slot])


if __name__ == "__main__":
    main()
