#!/usr/bin/env python3
"""aiscat beside gpsd's gpsdecode on one log.

  side_by_side.py LOG [AISCAT]

Prints, for every message of a type the unit decodes, aiscat's line and the
same fields as gpsdecode reads them (in aiscat's format: "-" where the
message carries no value or says it has none), marking every line where the
two differ. Exits 1 when any line differs or one decoder kept a message the
other dropped. AISCAT defaults to build/test/tools/aiscat/aiscat.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gpsd_fields import from_gpsd, gpsdecode  # noqa: E402

FIELDS = ["lat", "lon", "sog", "cog", "heading"]


def as_aiscat(rec):
    out = ["type", rec["type"], "mmsi", rec["mmsi"]]
    for f in FIELDS:
        v = rec.get(f, "na")
        out += [f, "-" if v == "na" else v]
    return out


def same(a, b):
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if x == y:
            continue
        try:
            if abs(float(x) - float(y)) <= 2e-6:
                continue
        except ValueError:
            pass
        return False
    return True


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2])
    log = sys.argv[1]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..")
    aiscat = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "build/test/tools/aiscat/aiscat")
    ours = [l.split() for l in subprocess.run([aiscat, log], capture_output=True, text=True,
                                              check=True).stdout.splitlines()]
    with open(log, "rb") as fh:
        theirs = [as_aiscat(from_gpsd(r)) for r in gpsdecode(fh.read())]
    differ = len(ours) != len(theirs)
    for i in range(max(len(ours), len(theirs))):
        a = " ".join(ours[i]) if i < len(ours) else "(none)"
        b = " ".join(theirs[i]) if i < len(theirs) else "(none)"
        mark = "  " if i < len(ours) and i < len(theirs) and same(ours[i], theirs[i]) else "! "
        differ = differ or mark != "  "
        print("%saiscat    %s\n%sgpsdecode %s" % (mark, a, mark, b))
    print("%d messages by aiscat, %d by gpsdecode%s" % (len(ours), len(theirs),
                                                        ", differences marked !" if differ else ""))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
