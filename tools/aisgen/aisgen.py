#!/usr/bin/env python3
"""AIS sentence writer: our own encoder of AIVDM/AIVDO sentences.

Builds message payloads field by field from the bit layouts of ITU-R M.1371
(types 1, 2, 3, 4, 5, 9, 18, 19, 21 and 24), armours them into six-bit
characters (IEC 61162-1), splits long payloads into fragments and closes
each sentence with its checksum. Nothing here is taken from a decoder: the
tests decode what this writes with the unit's decoder and with independent
ones, and compare.

  aisgen.py log [--seed N] [--count N]     a mixed log on standard output
  aisgen.py bench [--seed N] [--count N] [--vessels N]
                                           a fleet (120 vessels unless told) reporting, all decodable

Importable: the tests and the fuzz corpus use the builders directly.
"""
import argparse
import random
import sys

# Six-bit text: '@' (0) is padding, 1..31 are 'A'..'_', 32..63 are ' '..'?'.
SIXBIT = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?"


class Bits:
    """A growing string of bits, most significant first."""

    def __init__(self):
        self.bits = []

    def u(self, width, value):
        if value < 0 or value >= (1 << width):
            raise ValueError("%d does not fit %d bits" % (value, width))
        self.bits.extend((value >> (width - 1 - i)) & 1 for i in range(width))
        return self

    def s(self, width, value):
        lo, hi = -(1 << (width - 1)), (1 << (width - 1)) - 1
        if value < lo or value > hi:
            raise ValueError("%d does not fit %d signed bits" % (value, width))
        return self.u(width, value & ((1 << width) - 1))

    def text(self, chars, value):
        value = value[:chars].ljust(chars, "@")
        for c in value:
            self.u(6, SIXBIT.index(c))
        return self

    def __len__(self):
        return len(self.bits)


def armour(bits):
    """Payload characters and fill-bit count of a bit string."""
    b = list(bits.bits)
    fill = (-len(b)) % 6
    b += [0] * fill
    out = []
    for i in range(0, len(b), 6):
        v = 0
        for bit in b[i:i + 6]:
            v = (v << 1) | bit
        out.append(chr(v + 48 if v < 40 else v + 56))
    return "".join(out), fill


def checksum(body):
    x = 0
    for c in body:
        x ^= ord(c)
    return "%02X" % x


def sentences(payload, fill, seq="", channel="A", talker="AI", formatter="VDM", chunk=60):
    """The sentences (with '!', checksum and CR LF) that carry one payload."""
    parts = [payload[i:i + chunk] for i in range(0, len(payload), chunk)] or [""]
    out = []
    for n, part in enumerate(parts, 1):
        f = fill if n == len(parts) else 0
        s = seq if len(parts) > 1 else ""
        body = "%s%s,%d,%d,%s,%s,%s,%d" % (talker, formatter, len(parts), n, s, channel, part, f)
        out.append("!%s*%s\r\n" % (body, checksum(body)))
    return out


# --- Message layouts -----------------------------------------------------------------
# Each builder takes a dict of raw field values (missing ones are 0) and
# returns the bit string.


def _head(b, f, mtype):
    return b.u(6, mtype).u(2, f.get("repeat", 0)).u(30, f["mmsi"])


def msg123(f):
    b = _head(Bits(), f, f.get("type", 1))
    b.u(4, f.get("status", 0)).s(8, f.get("rot", 0)).u(10, f.get("sog", 0))
    b.u(1, f.get("acc", 0)).s(28, f.get("lon", 0)).s(27, f.get("lat", 0))
    b.u(12, f.get("cog", 0)).u(9, f.get("heading", 0)).u(6, f.get("second", 0))
    b.u(2, f.get("maneuver", 0)).u(3, 0).u(1, f.get("raim", 0)).u(19, f.get("radio", 0))
    return b


def msg4(f):
    # Base station report: a type the unit does not decode.
    b = _head(Bits(), f, 4)
    b.u(14, 2024).u(4, 5).u(5, 17).u(5, 12).u(6, 30).u(6, 0)
    b.u(1, 1).s(28, f.get("lon", 0)).s(27, f.get("lat", 0)).u(4, 1).u(10, 0).u(1, 0).u(19, 0)
    return b


def msg5(f):
    b = _head(Bits(), f, 5)
    b.u(2, f.get("version", 0)).u(30, f.get("imo", 0)).text(7, f.get("callsign", ""))
    b.text(20, f.get("name", "")).u(8, f.get("shiptype", 0))
    b.u(9, f.get("bow", 0)).u(9, f.get("stern", 0)).u(6, f.get("port", 0))
    b.u(6, f.get("starboard", 0)).u(4, f.get("epfd", 1))
    b.u(4, f.get("month", 0)).u(5, f.get("day", 0)).u(5, f.get("hour", 24))
    b.u(6, f.get("minute", 60)).u(8, f.get("draught", 0)).text(20, f.get("destination", ""))
    b.u(1, f.get("dte", 0)).u(1, 0)
    return b


def msg9(f):
    b = _head(Bits(), f, 9)
    b.u(12, f.get("alt", 0)).u(10, f.get("sog", 0)).u(1, f.get("acc", 0))
    b.s(28, f.get("lon", 0)).s(27, f.get("lat", 0)).u(12, f.get("cog", 0))
    b.u(6, f.get("second", 0)).u(8, 0).u(1, f.get("dte", 0)).u(3, 0)
    b.u(1, f.get("assigned", 0)).u(1, f.get("raim", 0)).u(20, f.get("radio", 0))
    return b


def _class_b_motion(f, mtype):
    b = _head(Bits(), f, mtype)
    b.u(8, 0).u(10, f.get("sog", 0)).u(1, f.get("acc", 0))
    b.s(28, f.get("lon", 0)).s(27, f.get("lat", 0)).u(12, f.get("cog", 0))
    return b.u(9, f.get("heading", 0)).u(6, f.get("second", 0))


def msg18(f):
    b = _class_b_motion(f, 18).u(2, 0)
    b.u(1, 1).u(1, 0).u(1, 1).u(1, 1).u(1, 1).u(1, f.get("assigned", 0))
    b.u(1, f.get("raim", 0)).u(20, f.get("radio", 0))
    return b


def msg19(f):
    b = _class_b_motion(f, 19).u(4, 0)
    b.text(20, f.get("name", "")).u(8, f.get("shiptype", 0))
    b.u(9, f.get("bow", 0)).u(9, f.get("stern", 0)).u(6, f.get("port", 0))
    b.u(6, f.get("starboard", 0)).u(4, f.get("epfd", 1)).u(1, f.get("raim", 0))
    b.u(1, f.get("dte", 0)).u(1, f.get("assigned", 0)).u(4, 0)
    return b


def msg21(f):
    # Aid-to-navigation report: a type the unit does not decode.
    b = _head(Bits(), f, 21)
    b.u(5, 1).text(20, "BUOY").u(1, 0).s(28, f.get("lon", 0)).s(27, f.get("lat", 0))
    b.u(9, 0).u(9, 0).u(6, 0).u(6, 0).u(4, 1).u(6, 60).u(1, 0).u(1, 0).u(1, 0).u(8, 0)
    b.u(1, 0).u(1, 0)
    return b


def msg24a(f):
    b = _head(Bits(), f, 24)
    return b.u(2, 0).text(20, f.get("name", ""))


def msg24b(f):
    b = _head(Bits(), f, 24)
    b.u(2, f.get("part", 1)).u(8, f.get("shiptype", 0)).text(3, f.get("vendor", "KRV"))
    b.u(4, 1).u(20, f.get("serial", 0)).text(7, f.get("callsign", ""))
    b.u(9, f.get("bow", 0)).u(9, f.get("stern", 0)).u(6, f.get("port", 0))
    b.u(6, f.get("starboard", 0)).u(6, 0)
    return b


BUILDERS = {1: msg123, 2: msg123, 3: msg123, 4: msg4, 5: msg5, 9: msg9, 18: msg18,
            19: msg19, 21: msg21, "24A": msg24a, "24B": msg24b}


# --- Random reports ------------------------------------------------------------------

MIDS = [211, 219, 232, 244, 257, 265, 273, 316, 338, 366, 367, 412, 431, 503, 538, 563, 636]
NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -."


def _text(rng, n):
    return "".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(0, n))).strip()


def _pick(rng, common, edges, p=0.15):
    return rng.choice(edges) if rng.random() < p else common()


def random_fields(rng, key):
    f = {"mmsi": rng.choice(MIDS) * 1000000 + rng.randint(0, 999999),
         "repeat": rng.randint(0, 3)}
    lat = lambda: rng.randint(-54000000, 54000000)
    lon = lambda: rng.randint(-108000000, 108000000)
    f["lat"] = _pick(rng, lat, [54600000, 0, 54000000, -54000000, 60000000, -1])
    f["lon"] = _pick(rng, lon, [108600000, 0, 108000000, -108000000, 110000000, -1])
    f["acc"] = rng.randint(0, 1)
    f["second"] = _pick(rng, lambda: rng.randint(0, 59), [60, 61, 62, 63])
    f["cog"] = _pick(rng, lambda: rng.randint(0, 3599), [3600, 3599, 0, 4095])
    if key in (1, 2, 3):
        f["type"] = key
        f["status"] = rng.randint(0, 15)
        f["rot"] = _pick(rng, lambda: rng.randint(-126, 126), [-128, -127, 127, 0], 0.3)
        f["sog"] = _pick(rng, lambda: rng.randint(0, 300), [1023, 1022, 0])
        f["heading"] = _pick(rng, lambda: rng.randint(0, 359), [511, 360, 0])
        f["radio"] = rng.randint(0, (1 << 19) - 1)
    elif key == 9:
        f["alt"] = _pick(rng, lambda: rng.randint(0, 4094), [4095, 4094, 0])
        f["sog"] = _pick(rng, lambda: rng.randint(0, 400), [1023, 1022, 0])
    elif key in (18, 19):
        f["sog"] = _pick(rng, lambda: rng.randint(0, 300), [1023, 1022, 0])
        f["heading"] = _pick(rng, lambda: rng.randint(0, 359), [511, 360, 0])
    if key in (5, 19, "24A"):
        f["name"] = _text(rng, 20)
    if key in (5, "24B"):
        f["callsign"] = _text(rng, 7)
    if key in (5, 19, "24B"):
        f["shiptype"] = _pick(rng, lambda: rng.randint(1, 99), [0, 100, 255, 99])
        dims = [rng.randint(0, 511), rng.randint(0, 511), rng.randint(0, 63), rng.randint(0, 63)]
        if rng.random() < 0.15:
            k = rng.randint(0, 1) * 2
            dims[k:k + 2] = [0, 0]
        f["bow"], f["stern"], f["port"], f["starboard"] = dims
    if key == 5:
        f["imo"] = _pick(rng, lambda: rng.randint(1, 999999999), [0, 1073741823])
        f["destination"] = _text(rng, 20)
        f["draught"] = rng.randint(0, 255)
        f["month"] = _pick(rng, lambda: rng.randint(1, 12), [0, 13, 15])
        f["day"] = _pick(rng, lambda: rng.randint(1, 31), [0])
        f["hour"] = _pick(rng, lambda: rng.randint(0, 23), [24, 31])
        f["minute"] = _pick(rng, lambda: rng.randint(0, 59), [60, 63])
    return f


def report(rng, key, seq, channel, talker="AI", formatter="VDM"):
    f = random_fields(rng, key)
    payload, fill = armour(BUILDERS[key](f))
    return sentences(payload, fill, seq=seq, channel=channel, talker=talker, formatter=formatter)


def broken(rng):
    """One sentence the decoder must refuse: a bad checksum or a short payload."""
    s = report(rng, rng.choice([1, 18]), "", "A")[0]
    if rng.random() < 0.5:
        body = s[1:s.index("*")]
        bad = "%02X" % (int(checksum(body), 16) ^ 0x5A)
        return "!%s*%s\r\n" % (body, bad)
    body = s[1:s.index("*")]
    fields = body.split(",")
    fields[5] = fields[5][:rng.randint(1, len(fields[5]) - 1)]
    body = ",".join(fields)
    return "!%s*%s\r\n" % (body, checksum(body))


# The fewest bits each type may carry, as receivers in the field send them.
MIN_BITS = {1: 163, 5: 420, 9: 168, 18: 168, 19: 312, "24A": 160, "24B": 168}


def boundary(rng):
    """Every type cut to its shortest accepted length and one bit shorter."""
    out = []
    for n, (key, bits) in enumerate(MIN_BITS.items()):
        for cut in (bits, bits - 1):
            b = BUILDERS[key](random_fields(rng, key))
            b.bits = b.bits[:cut]
            payload, fill = armour(b)
            out += sentences(payload, fill, seq=str(n % 10), channel="B")
    return out


def log(rng, count, mixed):
    keys = [1, 2, 3, 5, 9, 18, 19, "24A", "24B"]
    out = boundary(rng) if mixed else []
    seq = 0
    for _ in range(count):
        r = rng.random()
        if mixed and r < 0.08:
            out.append(broken(rng))
            continue
        if mixed and r < 0.12:
            out += report(rng, rng.choice([4, 21]), "", "B")
            continue
        key = rng.choice(keys)
        seq = (seq + 1) % 10
        talker, formatter = ("AI", "VDO") if mixed and rng.random() < 0.05 else ("AI", "VDM")
        out += report(rng, key, str(seq), rng.choice("AB"), talker, formatter)
    return out


def fleet_log(rng, count, vessels=120):
    """A fleet that reports again and again, as a receiver hears it: each
    vessel keeps its MMSI and kind; positions and static data vary."""
    fleet = [(rng.choice([1, 2, 3, 18, 19, 9]), 0) for _ in range(vessels)]
    mmsis = [rng.choice(MIDS) * 1000000 + rng.randint(0, 999999) for _ in range(vessels)]
    out = []
    for n in range(count):
        v = rng.randrange(vessels)
        key = fleet[v][0]
        if rng.random() < 0.1:
            key = 5 if key in (1, 2, 3) else "24A" if key in (18, 19) else key
        f = random_fields(rng, key)
        f["mmsi"] = mmsis[v]
        payload, fill = armour(BUILDERS[key](f))
        out += sentences(payload, fill, seq=str(n % 10), channel=rng.choice("AB"))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=["log", "bench"])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=400)
    ap.add_argument("--vessels", type=int, default=120, help="fleet size of a bench log")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    lines = log(rng, a.count, True) if a.what == "log" else fleet_log(rng, a.count, a.vessels)
    sys.stdout.write("".join(lines))


if __name__ == "__main__":
    main()
