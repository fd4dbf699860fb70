#!/usr/bin/python3
"""What two independent AIS decoders make of a log, in the unit's terms.

  ais_oracle.py LOG

Runs gpsd's gpsdecode (unscaled, type 24 parts apart) over the log and, for
every message of a type the unit decodes (1, 2, 3, 5, 9, 18, 19, 24), prints
one line of key=value pairs: the fields that message type carries, converted
to the unit's units, or "na" where the value is "not available" or out of
its range. Texts have their blanks written as '~'.

Each message is also decoded with libais (python3-ais) where libais takes it
(it refuses payloads of other than the standard length); when the two
decoders disagree on a field, the script fails, since the comparison would
then prove nothing.

Run with Debian's python3, which has the ais module.
"""
import json
import subprocess
import sys

import ais

SUPPORTED = {1, 2, 3, 5, 9, 18, 19, 24}


def text(s):
    s = (s or "").split("@")[0].rstrip("\r\n")
    return s.replace(" ", "~") if s else "na"


def position(lat_raw, lon_raw):
    if lon_raw == 108600000 or lat_raw == 54600000:
        return "na", "na"
    lat, lon = lat_raw / 600000.0, lon_raw / 600000.0
    if not (-90.0 <= lat <= 90.0 and -180.0 <= lon <= 180.0):
        return "na", "na"
    return "%.7f" % lat, "%.7f" % lon


def rate_of_turn(r):
    # ITU-R M.1371: r = 4.733 sqrt(degrees per minute), signed; +-127 turning
    # faster than 5 degrees per 30 s; -128 not available.
    if r == -128:
        return "na"
    if abs(r) == 127:
        return "%.4f" % (10.0 if r > 0 else -10.0)
    v = (r / 4.733) ** 2
    return "%.4f" % (v if r >= 0 else -v)


def eta(month, day, hour, minute):
    date_ok = 1 <= month <= 12 and 1 <= day <= 31
    time_ok = hour <= 23 and minute <= 59
    if not (date_ok or time_ok):
        return "na", "na"
    return (str(day * 10000 + month * 100 if date_ok else 0),
            str(hour * 10000 + minute * 100 if time_ok else 0))


def dims(bow, stern, port, starboard):
    if (bow or stern) and (port or starboard):
        return [str(bow), str(stern), str(port), str(starboard)]
    return ["na"] * 4


def ship_type(t):
    return str(t) if 1 <= t <= 99 else "na"


def motion(r, sog_scale):
    out = {}
    out["sog"] = "na" if r["speed"] == 1023 else "%.1f" % (r["speed"] * sog_scale)
    out["acc"] = "1" if r["accuracy"] else "0"
    out["cog"] = "na" if r["course"] == 3600 else "%.1f" % (r["course"] / 10.0)
    out["lat"], out["lon"] = position(r["lat"], r["lon"])
    out["second"] = str(r["second"]) if r["second"] <= 59 else "na"
    return out


def heading(h):
    return str(h) if h < 360 else "na"


def static(out, r):
    out["shiptype"] = ship_type(r["shiptype"])
    out["bow"], out["stern"], out["port"], out["starboard"] = dims(
        r["to_bow"], r["to_stern"], r["to_port"], r["to_starboard"])


def from_gpsd(r):
    t = r["type"]
    out = {"type": str(t), "mmsi": str(r["mmsi"])}
    if t in (1, 2, 3):
        out["status"] = str(r["status"])
        out["rot"] = rate_of_turn(r["turn"])
        out.update(motion(r, 0.1))
        out["heading"] = heading(r["heading"])
    elif t == 5:
        out["name"] = text(r.get("shipname"))
        out["callsign"] = text(r.get("callsign"))
        out["destination"] = text(r.get("destination"))
        static(out, r)
        imo = r["imo"]
        out["imo"] = str(imo) if 1 <= imo <= 999999999 else "na"
        mo, rest = r["eta"].split("-")
        d, rest = rest.split("T")
        h, m = rest.rstrip("Z").split(":")
        out["eta_date"], out["eta_time"] = eta(int(mo), int(d), int(h), int(m))
        out["draught"] = "%.1f" % (r["draught"] / 10.0) if r["draught"] else "na"
    elif t == 9:
        out.update(motion(r, 1.0))
        out["alt"] = str(r["alt"]) if r["alt"] <= 4094 else "na"
    elif t in (18, 19):
        out.update(motion(r, 0.1))
        out["heading"] = heading(r["heading"])
        if t == 19:
            out["name"] = text(r.get("shipname"))
            static(out, r)
    elif t == 24:
        if r["part"] == "A":
            out["part"] = "0"
            out["name"] = text(r.get("shipname"))
        else:
            out["part"] = "1"
            out["callsign"] = text(r.get("callsign"))
            static(out, r)
    return out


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
    for key in ("name", "callsign", "destination"):
        if key in m and key in gpsd:
            pairs.append((key, text(m[key]), gpsd[key]))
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
    out = subprocess.run(["gpsdecode", "-u", "-s"], input=raw, capture_output=True, check=True)
    decoded = [json.loads(l) for l in out.stdout.decode().splitlines() if l.startswith("{")]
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
        if r["type"] not in SUPPORTED:
            continue
        rec = from_gpsd(r)
        m = by_key.get((r["mmsi"], r["type"], int(rec.get("part", 0))))
        if m is not None:
            check_with_libais(m, rec)
        print(" ".join("%s=%s" % kv for kv in rec.items()))


if __name__ == "__main__":
    main()
