#!/usr/bin/env python3
"""Generates the object texts' tables from Debian's gdal-data.

  xp_tables.py GDAL_DATA_DIR OUT.cpp

The card's object and attribute codes and storage letters are those of the
card reader (s57_tables.py, imported); the English texts come from the S-57
catalogue that gdal-data ships (ISO 8859-1). Built here:

- the attribute encoding table, rows 0-260 by attribute code: codes 1-226
  as the card reader's, rows 0 and 227 blank (spaces, codes 0 and 227),
  rows 228-260 zero; the text field of an E or L attribute is its first
  entry in the index map, and the value run how many values it owns;
- the index map (1686 entries, each a 1-based row of the built-in texts):
  entries 0-2 the fixed texts; from entry 3, one run per E or L attribute
  of codes 1-226 in code order (the catalogue's meanings by value, gaps and
  values without a meaning at the empty row 1376); the runs of beacon
  shape, buoy shape, colour and water level start at 3, 10, 598 and 1054;
  entries 1332 + 2c (c 0-159) and 1652 + 2(c - 200) (c 200-216) the short
  names, the entries after each the detailed names (all the empty row);
- the built-in texts (1512 rows): the fixed texts, the value texts from
  row 4, the short names at rows 1201-1375, 1511 and 1512 (the catalogue's
  "Beacon, cardinal" read as "Cardinal beacon"), the empty row 1376, the
  layer-group names at 1377 + layer code / 4, the ratings and the day
  names;
- the attribute labels (228 rows, row c + 1 for code c): the catalogue's
  names, and ours for the card's own attributes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import s57_tables  # noqa: E402

ENCODING_ROWS = 261
MAP_ENTRIES = 1686
TEXT_ROWS = 1512
LABEL_ROWS = 228
EMPTY_ROW = 1376
FIRST_VALUE_ROW = 4
LAST_VALUE_ROW = 1200
RUN_AT = {1: 3, 2: 10, 72: 598, 151: 1054}

FIXED = ["ERROR TEXT (ENGLISH)", "Data not available", "Unknown"]
# Value texts the card fixes over the catalogue's (attribute code, value),
# as the card reader's table has them.
QUOTED = {(1, 1): "Stake, pole, perch, post", (1, 2): "Withy", (1, 3): "Beacon tower",
          (2, 1): "Conical (nun, ogival)"}

# Short names the card fixes, and those of its own object codes.
OWN_NAMES = {
    0: "Invalid feature", 11: "Cardinal Buoy", 200: "Addresses", 201: "Annotation",
    202: "Buildings", 203: "Master-Slave Relation", 204: "Traffic route",
    205: "Navigation aid", 206: "Manoeuvre", 207: "Restriction", 208: "Road edge",
    209: "Settlement limit", 210: "Traffic line", 211: "Transport route",
    212: "Navigation quality", 213: "Point of work", 214: "Port Service Guide",
    215: "Panoramic Photo", 216: "Unknown code",
}

# Labels of the card's own attributes (the catalogue has none).
OWN_LABELS = {
    152: "Abbreviated characteristic", 153: "Administrative name",
    154: "Administrative type", 155: "Average speed", 156: "Category of building",
    157: "Category of manoeuvre", 158: "Category of road", 159: "Category of railway",
    160: "Category of street", 161: "Category of transport", 162: "Closing days",
    163: "Closing start", 164: "Display control", 165: "Ferry type", 166: "Road class",
    167: "Opening hours", 168: "Green end", 169: "Green main", 170: "Green start",
    171: "Toll", 172: "Left first number", 173: "Left last number",
    174: "Left numbering", 175: "Left zip code", 176: "Left zip code extension",
    177: "Negative restriction", 178: "Network class", 179: "Positive restriction",
    180: "Road opening", 181: "Road unit", 182: "Real length", 183: "Right first number",
    184: "Right last number", 185: "Right numbering", 186: "Right zip code",
    187: "Right zip code extension", 188: "Source identifier", 189: "Special restriction",
    190: "Speed limit", 191: "Unique identifier", 192: "Way form", 193: "Attribute 1",
    194: "Attribute 2", 195: "GPS accuracy", 196: "GPS quality", 197: "GPS source",
    198: "Navigation purpose", 199: "Subcategory", 200: "Year sunk", 201: "Surname",
    202: "Zip code", 203: "Brands", 204: "Category of service",
    205: "Category of subservice", 206: "Mobile number", 207: "Closing day",
    208: "Closing time 1", 209: "Closing time 2", 210: "E-mail", 211: "Fax number",
    212: "Radio frequency", 213: "Image file", 214: "File path", 215: "Offset x",
    216: "Offset y", 217: "Opening time 1", 218: "Opening time 2", 219: "Price list",
    220: "Reference name", 221: "Telephone number", 222: "Web site", 223: "Street name",
    224: "City name", 225: "County", 226: "State name",
}

# Layer-group names by layer code (row 1377 + code / 4).
LAYER_GROUPS = {
    8: "Boundaries and limits", 12: "Anchorages", 16: "Annotations", 20: "Buildings",
    24: "Cables", 28: "Control points", 32: "Structures", 36: "Depths",
    40: "Traffic routes", 44: "Ferry routes", 48: "Fishing", 52: "Collections",
    56: "Lakes", 60: "Coastline", 64: "Landmarks", 68: "Magnetic data",
    72: "Manoeuvres", 76: "Data quality", 80: "Military areas", 84: "Seabed",
    88: "Navigation aids", 92: "Obstructions", 96: "Offshore installations",
    100: "Pipelines", 104: "Port facilities", 108: "Railways", 112: "Heights",
    116: "Restricted areas", 120: "Roads", 124: "Rocks", 128: "Services",
    132: "Settlements", 136: "Shoreline constructions", 140: "Soundings",
    144: "Currents", 148: "Traffic separation", 152: "Transport",
    156: "Unsurveyed areas", 160: "Natural features", 164: "Vegetation",
    168: "Dumping grounds", 172: "Waterways", 176: "Wrecks", 180: "Swept areas",
    184: "Panoramic photos", 188: "Port services",
}
RATINGS_ROW = 1425
DAYS_ROW = 1504
DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]


def short_name(name):
    # The catalogue names kinds as "Buoy, lateral": the texts read "Lateral buoy".
    if ", " in name:
        head, tail = name.split(", ", 1)
        return tail[:1].upper() + tail[1:] + " " + head.lower()
    return name


def build(folder):
    attributes = {int(c): (a, letter) for c, a, letter in s57_tables.pairs(s57_tables.ATTRIBUTE_CODES)}
    objects = {int(c): a for c, a in s57_tables.pairs(s57_tables.OBJECT_CODES)}
    cat_rows = s57_tables.read_csv(folder, "s57attributes.csv")
    cat_attr = {int(r["Code"]): r["Acronym"] for r in cat_rows}
    labels_of = {r["Acronym"]: r["Attribute"] for r in cat_rows}
    classes = {r["Acronym"]: r["ObjectClass"] for r in s57_tables.read_csv(folder, "s57objectclasses.csv")}
    meanings = {}
    for r in s57_tables.read_csv(folder, "s57expectedinput.csv"):
        meanings.setdefault(cat_attr[int(r["Code"])], {})[int(r["ID"])] = r["Meaning"]

    texts = [""] * (TEXT_ROWS + 1)  # 1-based
    index = [EMPTY_ROW] * MAP_ENTRIES
    for i, t in enumerate(FIXED):
        texts[i + 1] = t
        index[i] = i + 1

    rows = [("      ", 0, "\\0", 0, 0, 0, 0)]
    entry, row = 3, FIRST_VALUE_ROW
    for code in range(1, 227):
        acronym, letter = attributes[code]
        unit, divisor, first, run = 0, 0, 0, 0
        if letter in "EL":
            entry = RUN_AT.get(code, entry)
            values = meanings.get(acronym, {})
            run = max(values) if values else 0
            for v in sorted(values):
                texts[row] = QUOTED.get((code, v), values[v][:1].upper() + values[v][1:])
                index[entry + v - 1] = row
                row += 1
            first = entry
            entry += run
        elif code in s57_tables.NUMERIC:
            unit, _, divisor = s57_tables.NUMERIC[code]
            first = divisor
        rows.append((acronym, code, letter, unit, 0, first, run))
    rows.append(("      ", 227, "\\0", 0, 0, 0, 0))
    rows += [("", 0, "\\0", 0, 0, 0, 0)] * (ENCODING_ROWS - 228)
    if row - 1 > LAST_VALUE_ROW or entry > 1332:
        sys.exit("xp_tables: value texts overrun their rows")

    name_row = 1201
    for code in list(range(160)) + list(range(200, 217)):
        name = OWN_NAMES.get(code)
        if name is None:
            name = short_name(classes.get(objects.get(code, ""), ""))
        at = 1332 + 2 * code if code < 200 else 1652 + 2 * (code - 200)
        r = name_row if name_row <= 1375 else 1511 + (name_row - 1376)
        texts[r] = name
        index[at] = r
        index[at + 1] = EMPTY_ROW
        name_row += 1
    for layer, name in LAYER_GROUPS.items():
        texts[1377 + layer // 4] = name
    for n in range(1, 6):
        texts[RATINGS_ROW + n - 1] = "*" * n
    for i, d in enumerate(DAYS):
        texts[DAYS_ROW + i] = d

    labels = [""] * LABEL_ROWS
    for code in range(1, 227):
        acronym = attributes[code][0]
        labels[code] = OWN_LABELS.get(code, labels_of.get(acronym, ""))
    return rows, index, texts[1:], labels


def write(path, rows, index, texts, labels):
    c = s57_tables.c_string
    out = ["// Generated by src/vchart/xp_tables.py from gdal-data; do not edit.",
           '#include "vchart/xp_tables.h"', "",
           "const XP_ATTRIBUTE_ENCODING xp_sglAttributeEncodingTable[XP_ENCODING_ROWS] = {"]
    for acronym, code, letter, unit, unused, first, run in rows:
        ch = "'\\0'" if letter == "\\0" else "'%s'" % letter
        out.append("    {%s, %d, %s, %d, %d, %d, %d}," % (c(acronym), code, ch, unit, unused, first,
                                                        run))
    out += ["};", "", "const SLONG xp_SystemTextResourcesLL[XP_MAP_ENTRIES] = {"]
    for i in range(0, len(index), 16):
        out.append("    " + ", ".join(map(str, index[i:i + 16])) + ",")
    out += ["};", "", "const char* const xp_EnglishSystemTextResourcesTable[XP_TEXT_ROWS] = {"]
    out += ["    %s," % c(t) for t in texts]
    out += ["};", "", "const char* const xp_EnglishAttributeTable[XP_LABEL_ROWS] = {"]
    out += ["    %s," % c(t) for t in labels]
    out += ["};", ""]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(out))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: xp_tables.py GDAL_DATA_DIR OUT.cpp")
    write(sys.argv[2], *build(sys.argv[1]))


if __name__ == "__main__":
    main()
