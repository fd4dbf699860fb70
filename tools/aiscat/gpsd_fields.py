"""gpsd's reading of AIS messages in the unit's terms.

gpsdecode (unscaled, type 24 parts apart) gives the raw fields of each
message; from_gpsd turns one of its JSON records into the fields that
message type carries, converted to the unit's units, or "na" where the value
is "not available" or out of its range, as the unit decides. Texts have
their blanks written as '~'. Used by aiscat's side-by-side view and by the
decoder's oracle test.
"""
import json
import subprocess

SUPPORTED = {1, 2, 3, 5, 9, 18, 19, 24}


def text(s):
    # Many stations pad their texts with blanks instead of '@'; gpsd drops
    # trailing blanks, and libais keeps them.
    s = (s or "").split("@")[0].rstrip("\r\n ")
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
        # A part B right after its part A comes out joined to it, with no
        # "part" named, even with -s.
        if r.get("part", "B") == "A":
            out["part"] = "0"
            out["name"] = text(r.get("shipname"))
        else:
            out["part"] = "1"
            out["callsign"] = text(r.get("callsign"))
            static(out, r)
    return out


def gpsdecode(raw):
    """gpsd's JSON records of a log (bytes), types the unit decodes only."""
    out = subprocess.run(["gpsdecode", "-u", "-s"], input=raw, capture_output=True, check=True)
    records = [json.loads(l) for l in out.stdout.decode().splitlines() if l.startswith("{")]
    return [r for r in records if r["type"] in SUPPORTED]
