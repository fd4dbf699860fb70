#!/usr/bin/env python3
"""Writes an NMEA 0183 log of a boat under way, and what a reader should
find in it.

  make_nmea_log.py OUT.nmea [--truth OUT.json] [--rate HZ] [--seconds S]
                   [--lat DEG] [--lon DEG] [--knots KN] [--start UNIX]

Every epoch (RATE a second) has GGA, RMC, HDG, HDT and VTG; once a second
GSA and a three-message GSV cycle follow. The boat turns during the first
half of the log and runs straight and steady for the second half, so a
reader that averages speed or course settles on the truth. Positions are
printed with five decimals of minutes; the truth holds the printed values.
The truth file's "final" entry describes the last epoch and the last
satellite cycle; "epochs" lists every epoch's position and time.
"""
import argparse
import calendar
import json
import math
import time
from functools import reduce

SATS = [  # prn, elevation, azimuth, snr
    (2, 12, 40, 31), (5, 45, 100, 44), (9, 78, 180, 48), (12, 23, 359, 40),
    (15, 5, 270, 22), (17, 60, 10, 46), (21, 33, 215, 0), (24, 18, 140, 35),
    (29, 52, 300, 43), (133, 30, 200, 38),  # an SBAS satellite (number above 99)
]
USED = [5, 9, 12, 17, 24, 29]


def sentence(body):
    ck = reduce(lambda a, c: a ^ ord(c), body, 0)
    return "$%s*%02X\r\n" % (body, ck)


def dm(value, degree_digits, pos, neg):
    a = abs(value)
    deg = int(a)
    minutes = round((a - deg) * 60.0, 5)
    if minutes >= 60.0:
        deg, minutes = deg + 1, minutes - 60.0
    text = "%0*d%08.5f" % (degree_digits, deg, minutes)
    printed = deg + minutes / 60.0
    return text, (pos if value >= 0 else neg), (printed if value >= 0 else -printed)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--truth")
    ap.add_argument("--rate", type=float, default=5.0)
    ap.add_argument("--seconds", type=float, default=8.0)
    ap.add_argument("--lat", type=float, default=49.2741)
    ap.add_argument("--lon", type=float, default=-123.1853)
    ap.add_argument("--knots", type=float, default=6.5)
    ap.add_argument("--start", type=int, default=calendar.timegm((2024, 6, 1, 11, 59, 30)))
    a = ap.parse_args()

    lat, lon = a.lat, a.lon
    course = 30.0
    dt = 1.0 / a.rate
    n = int(round(a.seconds * a.rate))
    epochs = []
    lines = []
    final = None
    for i in range(n):
        t = a.start + i * dt
        whole = int(math.floor(t + 1e-9))
        tm = time.gmtime(whole)
        hms = "%02d%02d%05.2f" % (tm.tm_hour, tm.tm_min, tm.tm_sec + (t - whole))
        dmy = "%02d%02d%02d" % (tm.tm_mday, tm.tm_mon, tm.tm_year % 100)
        turning = i < n // 2
        if turning:
            course = (course + 25.0 * dt) % 360.0
        lat_t, ns, plat = dm(lat, 2, "N", "S")
        lon_t, ew, plon = dm(lon, 3, "E", "W")
        lines.append(sentence("GPGGA,%s,%s,%s,%s,%s,1,%02d,0.9,12.5,M,-17.0,M,,"
                              % (hms, lat_t, ns, lon_t, ew, len(USED))))
        lines.append(sentence("GPRMC,%s,A,%s,%s,%s,%s,%.1f,%.1f,%s,16.2,E,A"
                              % (hms, lat_t, ns, lon_t, ew, a.knots, course, dmy)))
        heading = (course + 3.0) % 360.0
        lines.append(sentence("HCHDG,%.1f,0.0,E,16.2,E" % ((heading - 16.2) % 360.0)))
        lines.append(sentence("HEHDT,%.1f,T" % heading))
        lines.append(sentence("GPVTG,%.1f,T,%.1f,M,%.1f,N,%.1f,K,A"
                              % (course, (course - 16.2) % 360.0, a.knots, a.knots * 1.852)))
        cycle = abs((t - whole)) < 1e-6 or i == 0
        if cycle:
            used = USED + [0] * (12 - len(USED))
            lines.append(sentence("GPGSA,A,3,%s,1.8,0.9,1.5"
                                  % ",".join("%02d" % u if u else "" for u in used)))
            groups = [SATS[k:k + 4] for k in range(0, len(SATS), 4)]
            for m, g in enumerate(groups, 1):
                lines.append(sentence("GPGSV,%d,%d,%02d,%s" % (
                    len(groups), m, len(SATS),
                    ",".join("%02d,%02d,%03d,%s" % (p, e, az, ("%02d" % s) if s else "")
                             for p, e, az, s in g))))
        epochs.append({"time": whole, "lat": plat, "lon": plon})
        final = {"time": whole, "lat": plat, "lon": plon, "knots": a.knots, "course": course,
                 "fix": 1, "sats": [{"prn": p, "el": e, "az": az, "snr": s, "used": p in USED}
                                    for p, e, az, s in SATS]}
        # Flat-earth dead reckoning: a nautical mile is a minute of latitude.
        dist = a.knots * dt / 3600.0
        lat += dist * math.cos(math.radians(course)) / 60.0
        lon += dist * math.sin(math.radians(course)) / 60.0 / math.cos(math.radians(lat))
    with open(a.out, "w", newline="") as f:
        f.write("".join(lines))
    if a.truth:
        with open(a.truth, "w") as f:
            json.dump({"final": final, "epochs": epochs, "sentences": len(lines)}, f)


if __name__ == "__main__":
    main()
