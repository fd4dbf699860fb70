#!/usr/bin/python3
"""What two independent AIS decoders make of a log, in the unit's terms.

  ais_oracle.py LOG

Runs gpsd's gpsdecode over the log and, for every message of a type the
unit decodes (1, 2, 3, 5, 9, 18, 19, 24), prints one line of key=value pairs:
the fields that message type carries in the unit's terms (see
tools/aiscat/gpsd_fields.py).

Each message is also decoded with libais (python3-ais) where libais takes it
(it refuses payloads of other than the standard length); when the two
decoders disagree on a field, the script fails, since the comparison would
then prove nothing.

Run with Debian's python3, which has the ais module.
"""
import os
import sys

import ais

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tools/aiscat"))
from gpsd_fields import from_gpsd, gpsdecode, text  # noqa: E402


def check_with_libais(m, gpsd):
    """Fails when libais read the same message differently."""
    pairs = [("mmsi", m["mmsi"], gpsd["mmsi"])]
    for key, lkey in (("status", "nav_status"), ("heading", "true_heading"),
                      ("second", "timestamp"), ("alt", "alt"), ("shiptype", "type_and_cargo")):
        if lkey in m and key in gpsd and gpsd[key] != "na":
            pairs.append((key, m[lkey], gpsd[key]))
    if "x" in m and gpsd.get("lat", "na") != "na":
        pairs.append(("lat", "%.6f" % m["y"], "%.6f" % float(gpsd["lat"])))
        pairs.append(("lon", "%.6f" % m["x"], "%.6f" % float(gpsd["lon"])))
    if "rot" in m and not m.get("rot_over_range") and gpsd.get("rot", "na") != "na":
        pairs.append(("rot", "%.2f" % m["rot"], "%.2f" % float(gpsd["rot"])))
    # libais reads the six-bit character 31 as '-'; the table has '_' there.
    for key in ("name", "callsign", "destination"):
        if key in m and key in gpsd:
            pairs.append((key, text(m[key]), gpsd[key].replace("_", "-")))
    for a, b, c in pairs:
        if str(b) != str(c):
            sys.exit("oracles disagree on %s of MMSI %s: libais %s, gpsd %s" % (a, m["mmsi"], b, c))


def payloads(lines):
    """The complete payloads of the log in order, as (payload, fill) pairs."""
    parts = []
    for line in lines:
        line = line.strip()
        if not line.startswith("!") or "*" not in line:
            continue
        body, cs = line[1:].split("*", 1)
        x = 0
        for c in body:
            x ^= ord(c)
        if "%02X" % x != cs[:2].upper():
            continue
        f = body.split(",")
        if len(f) < 7:
            continue
        if f[2] == "1":
            parts = []
        parts.append(f[5])
        if f[1] == f[2]:
            yield "".join(parts), int(f[6] or 0)
            parts = []


def main():
    log = sys.argv[1]
    with open(log, "rb") as fh:
        raw = fh.read()
    decoded = gpsdecode(raw)
    # libais takes only payloads of the standard length; where it took one,
    # it must agree with gpsd (the generated MMSIs do not repeat).
    by_key = {}
    for payload, fill in payloads(raw.decode(errors="replace").splitlines()):
        try:
            m = ais.decode(payload, fill)
        except Exception:
            continue
        by_key[(m["mmsi"], m["id"], m.get("part_num", 0))] = m
    for r in decoded:
        rec = from_gpsd(r)
        m = by_key.get((r["mmsi"], r["type"], int(rec.get("part", 0))))
        if m is not None:
            check_with_libais(m, rec)
        print(" ".join("%s=%s" % kv for kv in rec.items()))


if __name__ == "__main__":
    main()
