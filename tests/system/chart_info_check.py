#!/usr/bin/python3
"""Checks the chart information panel of a unit against the card's own
description (the chartfixture spec), independently of the unit's code:

  chart_info_check.py SPEC.json PANEL_DUMP ICLT ICLN SITE_KEY

PANEL_DUMP is the unit's "info-panel" dump (ISO 8859-1), ICLT and ICLN the
cursor's map metres and SITE_KEY the key of the port the cursor was put on.
The panel must list the cursor's position formatted from the port's degrees
in degrees and minutes to the last shown digit, "PORT: " and the port's
name, and each of the port's services by its token's text under its group;
the cursor must lie where pyproj's Mercator of the reduced latitude on the
sphere of radius 6378388 m puts the port, within 3 map metres. Each
business record of the chart ("psg") must be listed as a run of unindented
lines after an empty one: its name, street, "city, state zip", nation,
"tel: " and "http://" lines, those of absent values left out, each '&'
written "and" (the fixture's inline texts are at most 14 characters, all
the reader keeps).
"""

import json
import math
import shlex
import sys

from pyproj import Proj

DEGREE = "\xba"  # the degree mark of the unit's fonts


def ports_description(spec):
    for chart in spec["charts"]:
        lines = chart.get("ports", [])
        if isinstance(lines, str):
            lines = lines.splitlines()
        yield lines


def parse(lines):
    tokens, groups, items, sites, services = {}, {}, {}, {}, []
    for line in lines:
        w = shlex.split(line.split("#")[0])
        if not w:
            continue
        if w[0] == "token":
            tokens[w[1]] = w[2]
        elif w[0] == "group":
            groups[w[1]] = tokens[w[3]]
        elif w[0] == "item":
            items[w[1]] = (tokens[w[3]], groups.get(w[4]) if len(w) > 4 else None)
        elif w[0] == "site" and w[2] == "deg":
            sites[w[1]] = (float(w[3]), float(w[4]), w[5])
        elif w[0] == "service":
            services.append((w[1], w[2]))
    return tokens, items, sites, services


def position(value, hemispheres, width):
    letter = hemispheres[0] if value >= 0 else hemispheres[1]
    v = abs(value)
    deg = int(v)
    minutes = (v - deg) * 60.0
    if round(minutes, 3) >= 60.0:
        deg, minutes = deg + 1, 0.0
    return "%s %0*d%s%06.3f'" % (letter, width, deg, DEGREE, minutes)


def record_lines(r):
    def v(key):
        return r[key].replace("&", "and") if key in r else None

    city = ""
    for key, post in (("city", ", "), ("state", " "), ("zip", "")):
        if v(key) is not None:
            city += v(key) + post
    rows = [v("name"), v("street"), city or None, v("nation")]
    rows += [None if v("tel") is None else "tel: " + v("tel")]
    rows += [None if v("web") is None else "http://" + v("web")]
    return ["0 "] + ["0 " + x for x in rows if x is not None]


def has_run(lines, run):
    return any(lines[i : i + len(run)] == run for i in range(len(lines)))


def main():
    spec_path, dump_path, iclt, icln, key = sys.argv[1:6]
    spec = json.load(open(spec_path))
    panel = open(dump_path, encoding="latin-1").read().splitlines()
    lines = [l[5:] for l in panel if l.startswith("line ")]
    faults = []
    for description in ports_description(spec):
        tokens, items, sites, services = parse(description)
        if key not in sites:
            continue
        lat, lon, name = sites[key]
        want = [
            "0 Latitude: " + position(lat, "NS", 2),
            "0 Longitude: " + position(lon, "EW", 3),
        ]
        if lines[:2] != want:
            faults.append("position lines %r, expected %r" % (lines[:2], want))
        port = "0 PORT: " + name
        if port not in lines:
            faults.append("no line %r" % port)
        for site, item in services:
            if site != key:
                continue
            text, group = items[item]
            # A service of a group stands under it, one without at its level.
            line = ("2 " if group else "1 ") + text
            if line not in lines:
                faults.append("no service line %r" % line)
            if group and "1 " + group not in lines:
                faults.append("no group line %r" % ("1 " + group))
        for chart in spec["charts"]:
            for r in chart.get("psg", []):
                if not has_run(lines, record_lines(r)):
                    faults.append("no run of lines %r" % record_lines(r))
        merc = Proj("+proj=merc +R=6378388 +no_defs")
        reduced = math.degrees(math.atan(0.9932811555305968 * math.tan(math.radians(lat))))
        x, y = merc(lon, reduced)
        if abs(x - int(icln)) > 3 or abs(y - int(iclt)) > 3:
            faults.append("cursor %s %s, pyproj puts the port at %.1f %.1f" % (icln, iclt, x, y))
        break
    else:
        faults.append("no site %s in the description" % key)
    if faults:
        print("\n".join(faults))
        return 1
    print("panel and cursor agree with the card's description")
    return 0


if __name__ == "__main__":
    sys.exit(main())
