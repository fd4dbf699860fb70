#!/usr/bin/env python3
"""A chart card of a strait, written and read back as a new user would.

  vchart_scene.py CHARTCARD CHARTCARD_DUMP WORKDIR

The coastline of the Oresund comes from GSHHG through the card writer's
ring script (land areas from its rings, coastlines from its lines); depth
areas, contours, soundings, buoys, lights and named harbours with names in
English (ISO 8859-1) and Danish (UTF-16) are made up around it. The scene is
written by chartcard, listed by chartcard-dump at scalings 0, 3 and -2 and
at 7, and every layer, feature, attribute, decoded coordinate and text is
compared with what the scene says, computed here from the card format's
rules (not from the reader): step encoding, view pixels, dropped points,
buffers of 64 points. Exit status 0 when all agree."""

import json
import math
import os
import subprocess
import sys

BOX = (12.45, 55.5, 12.85, 56.1)
UNITS = 60000  # card units across the map each way
R = 6378388.0


def easting(lon):
    return round(R * math.radians(lon))


def northing(lat):
    phi = math.atan(0.9932811555305968 * math.tan(math.radians(lat)))
    return round(R * math.log(math.tan(math.pi / 4 + phi / 2)))


WEST, SOUTH, EAST, NORTH = easting(BOX[0]), northing(BOX[1]), easting(BOX[2]), northing(BOX[3])


def card_point(lon, lat):
    return [round(UNITS * (easting(lon) - WEST) / (EAST - WEST)),
            round(UNITS * (northing(lat) - SOUTH) / (NORTH - SOUTH))]


def dedupe(points):
    out = []
    for p in points:
        if not out or p != out[-1]:
            out.append(p)
    return out


def runs_of(points, size, hidden_first=False):
    """A path split into runs of at most size points, each run starting
    where the one before ended."""
    runs, at = [], 0
    while True:
        end = min(len(points), at + size)
        runs.append({"points": points[at:end], "hidden": hidden_first and not runs})
        if end == len(points):
            return runs
        at = end - 1


def coast():
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.path.join(here, "..", "..", "tools", "chartcard", "coast_rings.py")
    for resolution in ("f", "i"):
        r = subprocess.run([sys.executable, script] + [str(v) for v in BOX] +
                           ["--resolution", resolution], capture_output=True, text=True)
        if r.returncode == 0:
            return json.loads(r.stdout)
    sys.exit("vchart_scene: no coastline: " + r.stderr)


# ------------------------------------------------------------------ scene

# Attributes as the listing shows them: code, unit, form of a value.
def a_uniqid(v):
    return ("uniqid", v, (191, 0, "u %d" % v))


def a_text(acronym, code, v):
    return (acronym, v, (code, 0, "r %d" % v))


def a_depth(acronym, code, v):
    return (acronym, v, (code, 2, "f %.4f" % v))


def a_enum(acronym, code, v):
    return (acronym, v, (code, 0, "e %d" % v))


def a_list(acronym, code, v):
    return (acronym, v, (code, 0, "l " + ",".join(str(x) for x in v)))


def feature(obj, attrs, zoom=(0, 15), **more):
    f = {"object": obj, "zoom": list(zoom), "attributes": {a[0]: a[1] for a in attrs}}
    f.update(more)
    f["_expect"] = [a[2] for a in attrs]
    return f


def build():
    c = coast()
    uid = iter(range(1, 100000))
    land = []
    for ring in c["rings"]:
        pts = dedupe([card_point(lon, lat) for lon, lat in ring])
        if len(pts) >= 4:
            land.append(feature(74, [a_uniqid(next(uid)), a_text("OBJNAM", 109, 900)],
                                paths=[runs_of(pts, 150)], bridge=[]))
    lines = []
    for i, line in enumerate(c["lines"]):
        pts = dedupe([card_point(lon, lat) for lon, lat in line])
        if len(pts) >= 2:
            lines.append(feature(29, [a_uniqid(next(uid))], zoom=(1, 12),
                                 paths=[runs_of(pts, 150, hidden_first=(i == 1))]))
    depth_areas = []
    for k, (x, y, w, h, d1, d2) in enumerate([(2000, 2000, 8000, 5000, 0, 5), (30000, 40000, 9000, 300, 5, 10.5),
                                              (20000, 20000, 150, 9000, 10.5, 20)]):
        ring = [[x, y], [x + w, y], [x + w, y + h], [x, y + h], [x, y]]
        depth_areas.append({"type": 24, "feature": feature(
            41, [a_uniqid(next(uid)), a_depth("DRVAL1", 82, d1), a_depth("DRVAL2", 83, d2)],
            zoom=(k, 15), paths=[[{"points": ring}]])})
    contours = []
    for k, depth in enumerate((5, 10, 20)):
        # A wavy contour of 200 points with short, medium and long steps.
        pts = dedupe([[5000 + 240 * i + (i % 7) * 3, 30000 + 2000 * k + round(900 * math.sin(i / 9.0))]
                      for i in range(200)])
        contours.append(feature(42, [a_uniqid(next(uid)), a_depth("VALDCO", 138, depth)],
                                paths=[runs_of(pts, 90)]))
    soundings = []
    for k, value in enumerate([0.4, 3.5, 12, 27.5, 150, -0.5, 8191, 36.7, 1.1, 4]):
        e = WEST + 1000 + (k * 7919) % 20000
        n = SOUTH + 3000 + (k * 4111) % 30000
        soundings.append(feature(136, [a_enum("EXPSOU", 88, 1 + k % 3)], at=[e, n], value=value,
                                 _value=value))
    navaids = []
    buoys = []
    for k in range(6):
        lon, lat = 12.6 + 0.01 * k, 55.8 + 0.02 * k
        buoys.append(feature(14, [a_uniqid(next(uid)), a_enum("BOYSHP", 2, 1 + k % 4),
                                  a_list("COLOUR", 72, [3, 4] if k % 2 else [4]),
                                  a_text("OBJNAM", 109, 600 + k)], at=[easting(lon), northing(lat)]))
    navaids.append({"type": 41, "features": buoys})
    for k in range(3):
        lon, lat = 12.7, 55.95 + 0.03 * k
        navaids.append({"type": 40, "feature": feature(
            71, [a_uniqid(next(uid)), a_list("COLOUR", 72, [1]),
                 ("SIGPER", 2.5 * (k + 1), (128, 10, "f %.4f" % (2.5 * (k + 1)))),
                 ("VALNMR", 10 + k, (142, 0, "f %.4f" % (10 + k))), a_text("OBJNAM", 109, 700 + k)],
            zoom=(2, 10), at=[easting(lon), northing(lat)])})
    harbours = [feature(65, [a_uniqid(next(uid)), a_text("OBJNAM", 109, 500 + k)],
                        at=[easting(lon), northing(lat)])
                for k, (lon, lat) in enumerate([(12.61, 56.035), (12.695, 56.04), (12.66, 55.9)])]
    layers = [
        {"code": 62, "records": [{"type": 25, "features": land}]},
        {"code": 61, "records": [{"type": 33, "features": lines}]},
        {"code": 38, "records": depth_areas},
        {"code": 37, "records": [{"group": "card", "records": [{"type": 34, "features": contours}]}]},
        {"code": 140, "records": [{"type": 45, "features": soundings}]},
        {"code": 88, "records": navaids},
        {"code": 104, "records": [{"type": 42, "features": harbours}]},
    ]
    # Soundings of one record share their class, zoom and attributes.
    shared = soundings[0]["attributes"]
    for s in soundings:
        s["attributes"] = shared
        s["_expect"] = soundings[0]["_expect"]
    texts_en = {500: "Helsing\u00f8r Havn", 501: "Helsingborg Hamn", 502: "K\u00f8benhavn", 600: "Green 1",
                700: "Kronborg", 900: "Land"}
    texts_da = {500: "Helsing\u00f8r Havn \u2013 f\u00e6rge", 501: "Helsingborg", 502: "K\u00f8benhavn"}
    scene = {"maps": [{"code": 1, "type": 1, "metres": [WEST, SOUTH, EAST, NORTH],
                       "resolution": [UNITS, UNITS], "layers": layers}],
             "languages": [{"code": "en", "texts": {str(k): v for k, v in texts_en.items()}},
                           {"code": "da", "unicode": True, "texts": {str(k): v for k, v in texts_da.items()},
                            "per_record": 2}]}
    return scene, texts_en, texts_da


# --------------------------------------------------------------- expected

GEOMETRY = {24, 25, 26, 32, 33, 34}


def nib_absolute(a, b):
    # The writer's encoder takes an absolute step where a step does not fit
    # two signed bytes.
    dx, dy = b[0] - a[0], b[1] - a[1]
    return not (-128 <= dx <= 127 and -128 <= dy <= 127)


def emitted(points, s):
    out = []
    for i, p in enumerate(points):
        if s >= 0:
            q = (p[0] >> s, p[1] >> s)
            if i == 0 or nib_absolute(points[i - 1], p) or q != out[-1]:
                out.append(q)
        else:
            out.append((p[0] << -s, p[1] << -s))
    return out


def vec_lines(f, s):
    if s > 6:
        return ["vec CH2_WARN_SCALE_TOO_LARGE 0 0"]
    blocks = []
    for path in f.get("paths", []):
        for r, run in enumerate(path):
            blocks.append((run, r == 0))
    lines = []
    for b, (run, _) in enumerate(blocks):
        if b + 1 == len(blocks):
            end = "GP_OK"
        else:
            end = "GP_OK" if blocks[b + 1][1] else "CH2_WARN_LINE_CONTINUES"
        hidden = 1 if run.get("hidden") else 0
        buf = []
        for p in emitted(run["points"], s):
            buf.append(p)
            if len(buf) == 64:
                lines.append(render("CH2_WARN_BUFFER_FULL", hidden, buf))
                buf = [p]
        lines.append(render(end, hidden, buf))
    if not blocks:
        lines.append("vec GP_OK 0 0")
    return lines


def render(result, hidden, points):
    return "vec %s %d %d" % (result, hidden, len(points)) + "".join(" %d,%d" % p for p in points)


def expected_features(scene, s):
    out = []
    for layer in scene["maps"][0]["layers"]:
        unit = 2 if (layer["code"] & 0xFC) in (36, 112, 140, 180) else 0
        out.append("layer %d desc 0 unit %d lower 0 upper 0" % (layer["code"], unit))

        def records(items):
            for it in items:
                if "group" in it:
                    yield from records(it["records"])
                else:
                    yield it
        for rec in records(layer["records"]):
            members = rec.get("features") or [rec["feature"]]
            if rec["type"] in (41, 42, 45):
                members = sorted(members, key=lambda m: m["at"][0])
            for m in members:
                line = "feature %d rec %d zoom %d %d group 0" % (m["object"], rec["type"], m["zoom"][0],
                                                                 m["zoom"][1])
                if rec["type"] in (40, 41, 42, 44, 45):
                    line += " at %d %d" % tuple(m["at"])
                if rec["type"] in (44, 45):
                    line += " value %.1f" % m["value"]
                out.append(line)
                out.append(sorted("attr %d %d %s" % a for a in m["_expect"]))
                if rec["type"] in GEOMETRY:
                    out.extend(vec_lines(m, s))
        out.append("features CH2_WARN_END_OF_FEATURES")
    out.append("layers CH2_WARN_END_OF_LAYERS")
    return out


def group_attrs(lines):
    """The listing with each feature's attribute lines gathered, sorted."""
    out, attrs = [], None
    for line in lines:
        if line.startswith("attr "):
            attrs.append(line)
            continue
        if attrs is not None:
            out.append(sorted(attrs))
            attrs = None
        out.append(line)
        if line.startswith("feature "):
            attrs = []
    if attrs is not None:
        out.append(sorted(attrs))
    return out


def clean(scene):
    def strip(x):
        if isinstance(x, dict):
            return {k: strip(v) for k, v in x.items() if not k.startswith("_")}
        if isinstance(x, list):
            return [strip(v) for v in x]
        return x
    return strip(scene)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    chartcard, dump, work = sys.argv[1:]
    scene, texts_en, texts_da = build()
    scene_path = os.path.join(work, "strait.json")
    card = os.path.join(work, "STRAIT.NV2")
    with open(scene_path, "w") as f:
        json.dump(clean(scene), f)
    env = dict(os.environ)
    env.pop("KORVID_ROOT", None)
    subprocess.run([chartcard, scene_path, card], check=True, env=env)
    failures = 0
    for s in (0, 3, -2, 7):
        r = subprocess.run([dump, card, "--map", "0", "--features", "--scaling", str(s)],
                           capture_output=True, text=True, env=env)
        got = r.stdout.splitlines()
        got = got[next(i for i, l in enumerate(got) if l.startswith("layer ")):]
        want = expected_features(scene, s)
        got = group_attrs(got)
        if got != want:
            failures += 1
            for i, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    print("scaling %d, line %d:\n  got  %s\n  want %s" % (s, i, g, w))
                    break
            else:
                print("scaling %d: %d lines, want %d" % (s, len(got), len(want)))
    # The texts: names in both languages, and missing Danish ones from the
    # first language.
    args = [dump, card, "--languages", "--lang", "en"]
    want = ["language 0 en unicode 0", "language 1 da unicode 1", "languages GP_OK 2"]
    for k, v in sorted(texts_en.items()):
        b = v.encode("latin-1")
        args += ["--text", str(k)]
        want.append("text %d GP_OK %d %s" % (k, len(b), b.hex()))
    args += ["--lang", "da"]
    for k in sorted(texts_en):
        b = texts_da[k].encode("utf-16-le") if k in texts_da else texts_en[k].encode("latin-1")
        args += ["--text", str(k)]
        want.append("text %d GP_OK %d %s" % (k, len(b), b.hex()))
    r = subprocess.run(args, capture_output=True, text=True, env=env)
    got = [l for l in r.stdout.splitlines() if l.startswith(("language", "text"))]
    if got != want:
        failures += 1
        print("texts:\n  got  %s\n  want %s" % (got, want))
    features = sum(1 for l in expected_features(scene, 0) if isinstance(l, str) and l.startswith("feature"))
    print("%d features, %d coast rings, %d coast lines: %s" % (
        features, len(scene["maps"][0]["layers"][0]["records"][0]["features"]),
        len(scene["maps"][0]["layers"][1]["records"][0]["features"]), "agree" if not failures else "differ"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
