#!/usr/bin/env python3
"""An independent writer and reader of port-services cards, and brute-force
oracles of the closest, name and area queries, written from the card format
and the navigation maths alone (not from korvid's code).

  bp_oracle.py check BPDUMP PORTCARD WORKDIR

writes seeded cards of its own (kind 3 with and without the data header,
kind 2 at an address), has bpdump list them in two languages and compares
the listing with what it wrote; reads a card portcard wrote back with its
own reader and compares bpdump's listing with it; and runs closest (plain
and Smart), name and area queries against brute force, the first site of
a plain search also against GeographicLib's RhumbSolve on the unit's
sphere. Prints "ok" and exits 0, or prints each mismatch and exits 1.
"""

import math
import os
import random
import struct
import subprocess
import sys

SIGNATURE = 0x081273AB
QUALIFIERS = {0: 1, 1: 2, 2: 4, 9: 3, 17: 5, 25: 6, 33: 7, 41: 8, 49: 9, 57: 10}
R = 6378388.0
RATIO = 0.9932811555305968
WORLD = 40076600
HALF = 20038300
MAX_Y = 15433198


# ----------------------------------------------------------------- the model

def make_model(seed, nsites=60):
    rnd = random.Random(seed)
    m = {"languages": [(1, "English"), (2, "Italiano")]}
    tokens = [("Harbour", "Porto"), ("Boat services", "Servizi barca"), ("Shops", "Negozi"),
              ("Fuel", "Carburante"), ("Repairs", "Riparazioni"), ("Crane", "Gru"),
              ("Water", "Acqua"), ("Bar", "Bar"), ("Information", "Informazioni"),
              ("Photos", "Foto"), ("Pilot book", "Portolano"), ("Tide station", "Stazione di marea"),
              ("Tel.", "Tel."), ("Depth", "Profondita"), ("Berths", "Posti"), ("Open", "Aperto"),
              ("Yes", "Si"), ("No", "No"), ("Current station", "Stazione di corrente"),
              ("Height", "Altezza"), ("Code", "Codice")]
    m["tokens"] = [list(t) for t in tokens]
    tok = {t[0]: i + 1 for i, t in enumerate(tokens)}
    m["groups"] = [(1, tok["Harbour"], 0), (2, tok["Boat services"], 1), (3, tok["Shops"], 0)]
    items = [("Fuel", 2), ("Repairs", 2), ("Crane", 1), ("Water", 0), ("Bar", 3),
             ("Information", 0), ("Photos", 0), ("Pilot book", 0), ("Tide station", 0),
             ("Current station", 0)]
    m["items"] = [(i + 4, tok[name], group) for i, (name, group) in enumerate(items)]
    item = {name: i + 1 for i, (name, _) in enumerate(items)}
    m["item_tables"] = [(13, item["Tide station"]), (14, item["Current station"]),
                        (15, item["Photos"]), (16, item["Pilot book"]), (300, item["Information"])]
    m["files"] = ["page%d.pbp" % i for i in range(1, 9)]
    m["stations"] = {13: [], 14: []}
    m["desc"] = [(300, [(1, 0, tok["Tel."], []), (2, 0x23, tok["Depth"], []),
                        (0, 0, tok["Open"], [tok["Yes"], tok["No"]]), (2, 1, tok["Berths"], []),
                        (2, 4, tok["Height"], []), (4, 2, tok["Code"], []), (1, 1, tok["Harbour"], [])])]
    m["desc_values"], m["extra"] = {}, {}
    syllables = ["ka", "Lo", "ma", "RI", "po", "ta", "ve", "Sa", "ni", "bo", "Por", "to"]
    sites, used = [], set()
    for code in range(1, nsites + 1):
        while True:
            name = "".join(rnd.choice(syllables) for _ in range(rnd.randint(2, 4)))
            if rnd.random() < 0.2:
                name += " Bay"
            if name.lower() not in used:
                used.add(name.lower())
                break
        lat = rnd.uniform(-75, 75)
        lon = rnd.uniform(-180, 180) if code % 7 else rnd.choice([-179.9, 179.9])
        x, y = degrees_to_metres(lat, lon)
        s = {"name": name, "x": x, "y": y, "qcode": rnd.choice(list(QUALIFIERS)),
             "range": rnd.randint(0, 9), "dx": rnd.randint(-50, 50), "dy": rnd.randint(-50, 50),
             "main": rnd.randint(1, code - 1) if code > 3 and rnd.random() < 0.3 else 0,
             "services": []}
        for name_ in rnd.sample(["Fuel", "Repairs", "Crane", "Water", "Bar"], rnd.randint(0, 4)):
            s["services"].append((item[name_], 0))
        sites.append(s)
    # Data of some sites: stations, values, extra data, files.
    for code, s in enumerate(sites, 1):
        if code % 5 == 0:
            m["stations"][13].append((0x11 + code, code % 3, 1000 + code, bytes(rnd.randrange(256) for _ in range(code % 9))))
            s["services"].append((item["Tide station"], 12 + 6 * (len(m["stations"][13]) - 1)))
        if code % 6 == 0:
            m["stations"][14].append((0x40 + code, 1, 2000 + code, bytes(4)))
            s["services"].append((item["Current station"], 12 + 6 * (len(m["stations"][14]) - 1)))
        if code % 4 == 1:
            values = b""
            values += bytes([len("+39 %d" % code)]) + ("+39 %d" % code).encode()
            values += struct.pack("<h", rnd.randint(-2000, 2000))
            values += bytes([rnd.randint(1, 2)])
            values += struct.pack("<H", rnd.choice([0xFFFF, 0xFFFE, rnd.randint(0, 500)]))
            values += struct.pack("<i", rnd.choice([0x7FFFFFFF, rnd.randint(-100000, 100000)]))
            values += struct.pack("<I", rnd.randint(0, 0xFFFFFFFD))
            values += struct.pack("<H", rnd.choice([tok["Yes"], 0xFFFF, 0xFFFE]))
            m["desc_values"][code] = values
            s["services"].append((item["Information"], None))
        if code % 3 == 0:
            groups = []
            for _ in range(rnd.randint(1, 3)):
                n = rnd.randint(0, 13)
                groups.append((rnd.choice([215, 100, 17]), [(rnd.randint(1, 8), rnd.randint(0, 2**32 - 1)) for _ in range(n)]))
            m["extra"][code] = groups
            s["services"].append((item["Photos"], None))
        if code % 4 == 2:
            for f in rnd.sample(range(8), rnd.randint(1, 2)):
                s["services"].append((item["Pilot book"], 12 + 4 * f))
        rnd.shuffle(s["services"])
    m["sites"] = sites
    return m


# ------------------------------------------------------------------ the maths

def degrees_to_metres(lat, lon):
    phi = math.atan(RATIO * math.tan(math.radians(lat)))
    return int(round(R * math.radians(lon))), int(round(R * math.log(math.tan(math.pi / 4 + phi / 2))))


def metres_to_degrees(x, y):
    if abs(y) > MAX_Y or abs(x) > HALF:
        return None
    phi = 2 * math.atan(math.exp(y / R)) - math.pi / 2
    lat = math.degrees(math.atan(math.tan(phi) / RATIO))
    return lat, math.degrees(x / R)


def rhumb_nm(a, b):
    """Distance in nautical miles as the unit's navigation maths measures
    it, or None where it cannot (a pole-ward latitude)."""
    if a == b:
        return 0.0
    pa, pb = metres_to_degrees(*a), metres_to_degrees(*b)
    if pa is None or pb is None or abs(pa[0]) > 80 or abs(pb[0]) > 80:
        return None
    dx = b[0] - a[0]
    if dx > HALF:
        dx -= WORLD
    elif dx < -HALF:
        dx += WORLD
    course = math.degrees(math.atan2(dx, b[1] - a[1])) % 360
    if abs(math.cos(math.radians(course))) > math.sin(math.radians(5)):
        return abs((pb[0] - pa[0]) * 60 / math.cos(math.radians(course)))
    dlon = (pb[1] - pa[1] + 180) % 360 - 180
    return abs(dlon * 60 / math.sin(math.radians(course)) * math.cos(math.radians((pa[0] + pb[0]) / 2)))


def planar(a, b):
    dx = abs(a[0] - b[0])
    if (a[0] < 0) != (b[0] < 0) and dx > HALF:
        dx = WORLD - dx
    return float(dx) ** 2 + float(a[1] - b[1]) ** 2


def fold(name):
    return [c + 32 if 65 <= c <= 90 else (c - 256 if c > 127 else c) for c in name.encode("latin-1")]


# ------------------------------------------------------------------ the writer

def table(tid, record_size, count, body):
    return struct.pack("<IHHHH", 12 + len(body), tid, 0, record_size, count) + body


def texts_after(first, texts):
    at, blob = [], b""
    for t in texts:
        at.append(first + len(blob))
        blob += t.encode("latin-1") + b"\0"
    return at, blob


def geo_order(m):
    return sorted(range(len(m["sites"])), key=lambda i: (m["sites"][i]["x"], i))


def name_order(m):
    return sorted(range(len(m["sites"])), key=lambda i: (fold(m["sites"][i]["name"]), i))


def write_card(m, kind, address=0, header=True):
    sites = m["sites"]
    n = len(sites)
    # Data tables first, so that the sites' offsets are known.
    desc_codes = sorted(m["desc_values"])
    extra_codes = sorted(m["extra"])
    data_tables = {}
    for tid in (13, 14):
        index, recs = b"", b""
        first = 12 + 6 * len(m["stations"][tid])
        for method, kind_, ref, data in m["stations"][tid]:
            index += struct.pack("<HI", method, first + len(recs))
            recs += struct.pack("<HIH", kind_, ref, len(data)) + data
        data_tables[tid] = table(tid, 6, len(m["stations"][tid]), index + recs)
    at, blob = texts_after(12 + 4 * len(m["files"]), m["files"])
    data_tables[16] = table(16, 4, len(m["files"]), b"".join(struct.pack("<I", a) for a in at) + blob)
    index, body = b"", b""
    first = 12 + 4 * len(extra_codes)
    for code in extra_codes:
        index += struct.pack("<I", first + len(body))
        for s57, ents in m["extra"][code]:
            body += struct.pack("<IH", len(ents), s57) + b"".join(struct.pack("<HI", f, u) for f, u in ents)
    data_tables[15] = table(15, 4, len(extra_codes), index + body + b"\0" * 4)
    for tid, fields in m["desc"]:
        index, body = b"", b""
        first = 12 + 8 * len(desc_codes)
        for code in desc_codes:
            v = m["desc_values"][code]
            index += struct.pack("<II", first + len(body), first + len(body) + len(v))
            body += v
        data_tables[tid] = table(tid, 8, len(desc_codes), index + body)
    sections, records = b"", b""
    first = 12 + 8 * (len(m["desc"]) + 1)
    for tid, fields in m["desc"]:
        records += struct.pack("<II", tid, first + len(sections))
        sections += b"\0\0"
        for ftype, fkind, token, choices in fields:
            sections += struct.pack("<BBHB", ftype, fkind, token, len(choices))
            if ftype == 0:
                sections += b"".join(struct.pack("<H", c) for c in choices)
    records += struct.pack("<II", 0, first + len(sections))
    data_tables[17] = table(17, 8, len(m["desc"]) + 1, records + sections + b"\0" * 8)

    def offset_of(code, item, off):
        if off is not None:
            return off
        tid = next(t for t, i in m["item_tables"] if i == item)
        if tid == 15:
            return 12 + 4 * extra_codes.index(code)
        return 12 + 8 * desc_codes.index(code)

    geo, names = geo_order(m), name_order(m)
    blocks, block_at = b"", []
    for code, s in enumerate(sites, 1):
        block_at.append(12 + 12 * n + len(blocks))
        blocks += struct.pack("<HhhH", s["range"] | s["qcode"] << 5, s["dx"], s["dy"], len(s["services"]))
        for item, off in s["services"]:
            blocks += struct.pack("<HI", item, offset_of(code, item, off))
    headers = b"".join(struct.pack("<III", block_at[i], 12 + 12 * geo.index(i), 12 + 12 * names.index(i)) for i in range(n))
    t10 = table(10, 12, n, headers + blocks + b"\0\0")
    t8 = table(8, 12, n, b"".join(struct.pack("<iiI", sites[i]["x"], sites[i]["y"], 12 + 12 * i) for i in geo))
    at, blob = texts_after(12 + 12 * n, [sites[i]["name"] for i in names])
    t9 = table(9, 12, n, b"".join(struct.pack("<III", at[k], 12 + 12 * (sites[i]["main"] - 1) if sites[i]["main"] else 0, 12 + 12 * i)
                                   for k, i in enumerate(names)) + blob)
    t6 = table(6, 6, len(m["groups"]), b"".join(struct.pack("<HHH", *g) for g in m["groups"]))
    t7 = table(7, 6, len(m["items"]), b"".join(struct.pack("<HHH", *i) for i in m["items"]))
    t11 = table(11, 4, len(m["item_tables"]), b"".join(struct.pack("<HH", t, i) for t, i in m["item_tables"]))
    t5 = table(5, 6, 2, struct.pack("<H4B", 1, 1, 2, 3, 4) + struct.pack("<H4B", 2, 5, 6, 7, 8))
    tokens = []
    for lang in range(len(m["languages"])):
        at, blob = texts_after(12 + 2 * len(m["tokens"]), [t[lang] for t in m["tokens"]])
        tokens.append(table(3, 2, len(at), b"".join(struct.pack("<H", a) for a in at) + blob))

    # Layout from B: [data header] directory, then the tables in an order of
    # our own: sites and indexes, data tables, catalogue, languages, icons.
    order = [t10, t8, t9] + [data_tables[k] for k in sorted(data_tables)] + [t6, t7, t11] + tokens + [t5]
    lead = 24 if kind == 3 and header else 0
    count = len(order) + 2  # languages and icon sets
    start = lead + 12 + 4 * count
    offsets, pos = [], start
    for t in order:
        offsets.append(pos)
        pos += len(t)
    token_at = offsets[len(order) - 1 - len(tokens):len(order) - 1]
    t5_at = offsets[-1]
    at, blob = texts_after(12 + 8 * len(m["languages"]), [name for _, name in m["languages"]])
    t2 = table(2, 8, len(m["languages"]), b"".join(struct.pack("<HIH", code, token_at[k], at[k]) for k, (code, _) in enumerate(m["languages"])) + blob)
    t4 = table(4, 6, 1, struct.pack("<HI", 1, t5_at))
    offsets += [pos, pos + len(t2)]
    directory = table(1, 4, count, b"".join(struct.pack("<I", o) for o in offsets))
    section = (struct.pack("<HI", lead, SIGNATURE) + b"\0" * (lead - 6) if lead else b"") + directory + b"".join(order) + t2 + t4
    if kind == 2:
        return struct.pack("<II", 0, SIGNATURE) + b"\0" * (address - 8) + section
    return section


# ------------------------------------------------------------------ the reader

class Card:
    def __init__(self, data, kind, address):
        self.d = data
        base = address
        if kind == 1:
            base = self.u32(54)
        if kind == 3 and self.u32(base + 2) == SIGNATURE:
            dir_at = base + self.u16(base)
        else:
            dir_at = base
        self.tables = {}
        for e in range(self.u16(dir_at + 10)):
            t = base + self.u32(dir_at + 12 + 4 * e)
            self.tables[self.u16(t + 4)] = t  # a later entry wins
        self.base = base

    def u8(self, a): return self.d[a]
    def u16(self, a): return struct.unpack_from("<H", self.d, a)[0]
    def s16(self, a): return struct.unpack_from("<h", self.d, a)[0]
    def u32(self, a): return struct.unpack_from("<I", self.d, a)[0]
    def s32(self, a): return struct.unpack_from("<i", self.d, a)[0]

    def text(self, a):
        return self.d[a:self.d.index(b"\0", a)].decode("latin-1")

    def records(self, tid):
        t = self.tables[tid]
        size, count = self.u16(t + 8), self.u16(t + 10)
        return [t + 12 + size * i for i in range(count)]


def read_card(data, kind, address):
    c = Card(data, kind, address)
    m = {"languages": [], "tokens": []}
    token_tables = []
    for r in c.records(2):
        m["languages"].append((c.u16(r), c.text(c.tables[2] + c.u16(r + 6))))
        token_tables.append(c.base + c.u32(r + 2))
    ntok = c.u16(token_tables[0] + 10)
    m["tokens"] = [[c.text(t + c.u16(t + 12 + 2 * k)) for t in token_tables] for k in range(ntok)]
    m["groups"] = [(c.u16(r), c.u16(r + 2), c.u16(r + 4)) for r in c.records(6)]
    m["items"] = [(c.u16(r), c.u16(r + 2), c.u16(r + 4)) for r in c.records(7)]
    m["item_tables"] = [(c.u16(r), c.u16(r + 2)) for r in c.records(11)]
    m["files"] = [c.text(c.tables[16] + c.u32(r)) for r in c.records(16)] if 16 in c.tables else []
    m["stations"] = {}
    for tid in (13, 14):
        m["stations"][tid] = []
        for r in c.records(tid) if tid in c.tables else []:
            s = c.tables[tid] + c.u32(r + 2)
            m["stations"][tid].append((c.u16(r), c.u16(s), c.u32(s + 2), bytes(c.d[s + 8:s + 8 + c.u16(s + 6)])))
    m["desc"] = []
    if 17 in c.tables:
        t17 = c.tables[17]
        recs = c.records(17)
        for k, r in enumerate(recs):
            tid = c.u32(r)
            if tid == 0:
                continue
            start = t17 + c.u32(r + 4)
            end = t17 + c.u32(recs[k + 1] + 4) if k + 1 < len(recs) else c.u32(t17) + t17
            p, fields = start + 2, []
            while p < end:
                ftype, fkind, token, nm = c.u8(p), c.u8(p + 1), c.u16(p + 2), c.u8(p + 4)
                choices = [c.u16(p + 5 + 2 * i) for i in range(nm)] if ftype == 0 else []
                fields.append((ftype, fkind, token, choices))
                p += 5 + (2 * nm if ftype == 0 else 0)
            m["desc"].append((tid, fields))
    t10, t9, t8 = c.tables[10], c.tables[9], c.tables[8]
    m["sites"], m["desc_values"], m["extra"] = [], {}, {}
    table_of_item = {}
    for tid, item in m["item_tables"]:
        table_of_item.setdefault(item, tid)
    for code, h in enumerate(c.records(10), 1):
        b = t10 + c.u32(h)
        g, nrec = t8 + c.u32(h + 4), t9 + c.u32(h + 8)
        flags = c.u16(b)
        main = c.u32(nrec + 4)
        s = {"name": c.text(t9 + c.u32(nrec)), "x": c.s32(g), "y": c.s32(g + 4), "qcode": flags >> 5 & 0x7F,
             "range": flags & 0x1F, "dx": c.s16(b + 2), "dy": c.s16(b + 4),
             "main": (main - 12) // 12 + 1 if main else 0, "services": []}
        for i in range(c.u16(b + 6)):
            item, off = c.u16(b + 8 + 6 * i), c.u32(b + 10 + 6 * i)
            tid = table_of_item.get(item)
            if tid == 15 and off:
                t15 = c.tables[15]
                start = t15 + c.u32(t15 + off)
                nxt = off + 4
                end = t15 + c.u32(t15 + nxt) if nxt < 12 + 4 * c.u16(t15 + 10) else t15 + c.u32(t15) - 4
                groups, p = [], start
                while p + 6 <= end:
                    n = c.u32(p) & 0xFFFF
                    groups.append((c.u16(p + 4) & 0xFF, [(c.u16(p + 6 + 6 * k), c.u32(p + 8 + 6 * k)) for k in range(n)]))
                    p += 6 + 6 * n
                m["extra"][code] = groups
                off = None
            elif tid is not None and tid >= 256 and off:
                t = c.tables[tid]
                m["desc_values"][code] = bytes(c.d[t + c.u32(t + off):t + c.u32(t + off + 4)])
                off = None
            s["services"].append((item, off))
        m["sites"].append(s)
    return m


# ----------------------------------------------------------------- the listing

def listing(m, lang_code):
    langs = [code for code, _ in m["languages"]]
    li = langs.index(lang_code) if lang_code in langs else langs.index(1)
    text = lambda token: m["tokens"][token - 1][li]
    out = ["language %d %s" % l for l in m["languages"]]
    table_of_item = {}
    for tid, item in m["item_tables"]:
        table_of_item.setdefault(item, tid)
    for code, s in enumerate(m["sites"], 1):
        out.append("site %d %d %d %d %d %d %s" % (code, QUALIFIERS[s["qcode"]], s["x"], s["y"], s["main"], s["range"], s["name"]))
        # The service tree: an item and its groups, newest child first.
        root = {"type": 0, "code": 0, "kids": []}

        def find(nodes, g):
            for n in nodes:
                if n["type"] == 0 and n["code"] == g:
                    return n
                f = find(n["kids"], g)
                if f:
                    return f
            return None
        for item, _ in s["services"]:
            top = {"type": 1, "code": item, "kids": []}
            g = m["items"][item - 1][2]
            while g:
                found = find(root["kids"], g)
                if found:
                    found["kids"].insert(0, top)
                    break
                top = {"type": 0, "code": g, "kids": [top]}
                g = m["groups"][g - 1][2]
            else:
                root["kids"].insert(0, top)

        def walk(nodes, depth):
            for n in nodes:
                entry = (m["items"] if n["type"] else m["groups"])[n["code"] - 1]
                out.append("  service %d %d %d %s" % (depth, n["type"], n["code"], text(entry[1])))
                walk(n["kids"], depth + 1)
        walk(root["kids"], 1)
        if code in m["desc_values"]:
            v, p = m["desc_values"][code], 0
            for ftype, fkind, token, choices in m["desc"][0][1]:
                name = text(token)
                if ftype == 0:
                    value, p = text(choices[v[p] - 1]), p + 1
                elif ftype == 1 and fkind == 1:
                    t, p = struct.unpack_from("<H", v, p)[0], p + 2
                    value = "absent" if t == 0xFFFF else "n/a" if t == 0xFFFE else text(t)
                elif ftype == 1:
                    value, p = v[p + 1:p + 1 + v[p]].decode("latin-1"), p + 1 + v[p]
                else:
                    base, scale = fkind & 0x9F, fkind & 0x60 if ftype == 2 else 0
                    fmt = {1: "<H", 2: "<I", 3: "<h", 4: "<i"}[base]
                    raw = struct.unpack_from(fmt, v, p)[0]
                    p += struct.calcsize(fmt)
                    absent = {1: 0xFFFF, 2: 0xFFFFFFFF, 3: 0x7FFF, 4: 0x7FFFFFFF}[base]
                    if scale:
                        value = "%g" % (raw / scale)
                    elif raw == absent:
                        value = "absent"
                    elif raw == absent - 1:
                        value = "n/a"
                    else:
                        value = "%d" % raw
                out.append("  field %s = %s" % (name, value))
        for item, off in s["services"]:
            if table_of_item.get(item) == 16 and off:
                out.append("  file %s" % m["files"][(off - 12) // 4])
        for s57, ents in m["extra"].get(code, []):
            for f, uid in ents:
                out.append("  extra %d %d %s" % (s57, uid, m["files"][f - 1]))
        for tid in (13, 14):
            item = next((i for t, i in m["item_tables"] if t == tid), None)
            off = next((o for i, o in s["services"] if i == item), None)
            if off:
                method, kind, ref, data = m["stations"][tid][(off - 12) // 6]
                out.append("  station %d 0x%04X %d %d %d" % (tid, method, kind, ref, len(data)))
    return out


# ------------------------------------------------------------------- queries

def closest(m, x, y, n, smart):
    found = []
    for i in geo_order(m):
        s = m["sites"][i]
        d = planar((x, y), (s["x"], s["y"])) if smart else rhumb_nm((x, y), (s["x"], s["y"]))
        if d is None or d >= (WORLD ** 2 if smart else 10800.0):
            continue
        found.append((d, i + 1))
    found.sort(key=lambda e: e[0])  # stable: index order within ties
    return found[:min(n, 50)]


def rhumbsolve(pairs):
    lines = "".join("%.12f %.12f %.12f %.12f\n" % p for p in pairs)
    out = subprocess.run(["RhumbSolve", "-i", "-e", str(R), "0", "-p", "3"], input=lines,
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return [float(l.split()[1]) for l in out if l.strip()]


def same_up_to_ties(got, want):
    """The codes must be the oracle's, except that sites whose distances
    differ by less than a rounding may trade places."""
    if len(got) != len(want):
        return False
    i = 0
    while i < len(want):
        j = i
        while j + 1 < len(want) and abs(want[j + 1][0] - want[i][0]) <= 1e-9 * max(1.0, want[i][0]):
            j += 1
        if sorted(got[i:j + 1]) != sorted(c for _, c in want[i:j + 1]):
            return False
        i = j + 1
    return True


# --------------------------------------------------------------------- check

def run(args):
    return subprocess.run(args, capture_output=True, text=True).stdout.rstrip("\n").split("\n")


def check(bpdump, portcard, work):
    bad = []
    m = make_model(51)
    frames = [("3h", 3, 0, True), ("3", 3, 0, False), ("2", 2, 8192, True)]
    for tag, kind, address, header in frames:
        path = os.path.join(work, "py%s.bp2" % tag)
        with open(path, "wb") as f:
            f.write(write_card(m, kind, address, header))
        for lang in (1, 2):
            got = run([bpdump, "--kind", str(kind), "--address", str(address), "--lang", str(lang), path])
            want = listing(m, lang)
            if got != want:
                diff = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]), min(len(got), len(want)))
                bad.append("listing %s lang %d differs at line %d: %r, wanted %r" % (
                    tag, lang, diff, got[diff] if diff < len(got) else None, want[diff] if diff < len(want) else None))
        # The reader agrees with the writer.
        with open(path, "rb") as f:
            if listing(read_card(f.read(), kind, address), 1) != listing(m, 1):
                bad.append("the reader does not read back kind %s" % tag)
    # A wrong kind 2 signature.
    data = bytearray(write_card(m, 2, 8192))
    data[4] ^= 0x10
    path = os.path.join(work, "badsig.bp2")
    with open(path, "wb") as f:
        f.write(data)
    got = run([bpdump, "--kind", "2", "--address", "8192", path])
    if got != ["0x10010013"]:
        bad.append("a wrong kind 2 signature gave %r" % got)
    # portcard's card read by our reader.
    desc = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "portcard_demo.txt")
    card = os.path.join(work, "demo.bp2")
    subprocess.run([portcard, desc, card], check=True)
    with open(card, "rb") as f:
        want = listing(read_card(f.read(), 3, 0), 2)
    got = run([bpdump, "--lang", "2", card])
    if got != want:
        bad.append("portcard's card: bpdump %r, our reader %r" % (got, want))
    # Queries on the seeded card.
    path = os.path.join(work, "py3h.bp2")
    rnd = random.Random(7)
    sites = m["sites"]
    rhumb_checked = 0
    for q in range(40):
        lat, lon = rnd.uniform(-78, 78), rnd.uniform(-180, 180)
        x, y = degrees_to_metres(lat, lon)
        n = rnd.choice([1, 5, 60])
        for smart in (False, True):
            want = closest(m, x, y, n, smart)
            line = run([bpdump] + (["--smart"] if smart else []) + [path, "near", str(x), str(y), str(n)])[0].split()
            got = [int(c) for c in line[1:]]
            if line[0] != ("0x80000000" if want else "0x10010003") or not same_up_to_ties(got, want):
                bad.append("near %d %d %d%s: %s, wanted %r" % (x, y, n, " smart" if smart else "", line, [c for _, c in want]))
            if not smart and got:
                # The first site by GeographicLib's rhumb line on the sphere,
                # where the runner-up is clearly farther.
                here = metres_to_degrees(x, y)
                cands = [(i + 1, metres_to_degrees(s["x"], s["y"])) for i, s in enumerate(sites)]
                cands = [(c, p) for c, p in cands if p and abs(p[0]) <= 80]
                dist = rhumbsolve([(here[0], here[1], p[0], p[1]) for _, p in cands])
                ranked = sorted(zip(dist, [c for c, _ in cands]))
                if len(ranked) > 1 and ranked[1][0] >= 1.01 * ranked[0][0]:
                    rhumb_checked += 1
                    if ranked[0][1] != got[0]:
                        bad.append("near %d %d: first %d, RhumbSolve's %d" % (x, y, got[0], ranked[0][1]))
    if rhumb_checked < 20:
        bad.append("only %d searches were clear enough for RhumbSolve" % rhumb_checked)
    order = name_order(m)
    for text in ["", "p", "PO", "ka", "kaLo", "por", "sa", "zz", "Ri"]:
        want = [i + 1 for i in order if fold(sites[i]["name"][:len(text)]) == fold(text) and len(sites[i]["name"]) >= len(text)]
        got = run([bpdump, path, "name", text])[0].split()
        if [int(c) for c in got] != want:
            bad.append("name %r: %r, wanted %r" % (text, got, want))
    for q in range(20):
        x1, x2 = sorted(rnd.randint(-HALF, HALF) for _ in range(2))
        y1, y2 = sorted(rnd.randint(-MAX_Y, MAX_Y) for _ in range(2))
        want = [i + 1 for i in geo_order(m) if x1 <= sites[i]["x"] <= x2 and y1 <= sites[i]["y"] <= y2]
        got = run([bpdump, path, "area", str(x1), str(y1), str(x2), str(y2)])[0].split()
        if [int(c) for c in got] != want:
            bad.append("area %d %d %d %d: %r, wanted %r" % (x1, y1, x2, y2, got, want))
    for b in bad:
        print(b)
    if not bad:
        print("ok")
    return 0 if not bad else 1


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:5]))
    print(__doc__)
    sys.exit(2)
