#!/usr/bin/env python3
"""Generates the card reader's S-57 code tables from Debian's gdal-data.

  s57_tables.py GDAL_DATA_DIR OUT.cpp

The card numbers object classes and attributes by codes of its own; the
acronyms tie them to the S-57 catalogue that gdal-data ships
(s57objectclasses.csv, s57attributes.csv, s57expectedinput.csv, ISO 8859-1).
What the card fixes itself is kept below as data: the object codes, the
attribute codes with their storage letters, seven attribute lists, the
numeric rows and a few value texts. The rest is derived by these rules:

- Attribute list of an object class (the order is the bit order of the
  card's presence masks): 191 uniqid first; then the acronyms of the
  catalogue's attribute set A that the card has a code for, in ascending card
  code; 98 INFORM when the catalogue's set B holds it; then 188, 193, 194.
  At most 64. The classes listed in FIXED_LISTS keep their lists; 203 c_mast
  has none. The card's own classes 200-217, and classes the catalogue lacks,
  get 191, 109, 98, 188, 193, 194. Codes without a class ("undef") are empty.
- Geometry flags: the catalogue's primitives (none for classes it lacks).
- Numeric rows: unit, class byte and divisor as in NUMERIC; any other
  numeric attribute 0, 0, 0; D 0, 0, 1.
- Value texts: entry 0 the error text, 1 "Data not available", 2
  "Unknown"; then, in card attribute order, one run per E or L attribute: the
  catalogue's meanings by value (value v at the run's index + v - 1, the run
  as long as the largest value, gaps empty), first letter capitalised; an E
  or L attribute the catalogue lacks has a run of length 0 at the current
  index. The texts in QUOTED replace the catalogue's at their index, and the
  table ends with "Unknown code" and "UNKNOWN S57 CODE" at 2855 and 2856.
"""

import csv
import os
import sys

OBJECT_CODES = """
1 ACHARE, 2 ACHBRT, 3 ADMARE, 4 AIRARE, 5 BCNCAR, 6 BCNISD, 7 BCNLAT, 8 BCNSAW, 9 BCNSPP, 10
BERTHS, 11 BOYCAR, 12 BOYINB, 13 BOYISD, 14 BOYLAT, 15 BOYSAW, 16 BOYSPP, 17 BRIDGE, 18 BUAARE,
19 BUISGL, 20 C_ASSO, 21 C_AGGR, 22 CANALS, 23 CAUSWY, 24 CBLARE, 25 CBLOHD, 26 CBLSUB, 27
CGUSTA, 28 CHKPNT, 29 COALNE, 30 CONVYR, 31 CONZNE, 32 COSARE, 33 CRANES, 34 CTNARE, 35 CTRPNT,
36 CTSARE, 37 CURENT, 38 CUSZNE, 39 DAMCON, 40 DAYMAR, 41 DEPARE, 42 DEPCNT, 43 DISMAR, 44
DMPGRD, 45 DOCARE, 46 DRGARE, 47 DRYDOC, 48 DWRTCL, 49 DWRTPT, 50 DYKCON, 51 EXEZNE, 52 FAIRWY,
53 FERYRT, 54 FLODOC, 55 FNCLNE, 56 FOGSIG, 57 FORSTC, 58 FRPARE, 59 FSHFAC, 60 FSHGRD, 61
FSHZNE, 62 GATCON, 63 GRIDRN, 64 HRBARE, 65 HRBFAC, 66 HULKES, 67 ICEARE, 68 ICNARE, 69 ISTZNE,
70 LAKARE, 71 LIGHTS, 72 LITFLT, 73 LITVES, 74 LNDARE, 75 LNDELV, 76 LNDMRK, 77 LNDRGN, 78
LOCMAG, 79 LOGPON, 80 LOKBSN, 81 M_ACCY, 82 M_COVR, 83 M_CSCL, 84 M_HDAT, 85 M_HOPA, 86 M_NSYS,
87 M_QUAL, 88 M_SDAT, 89 M_UNIT, 90 M_VDAT, 91 MAGVAR, 92 MARCUL, 93 MIPARE, 94 MORFAC, 95
NAVLNE, 96 OBSTRN, 97 OFSPLF, 98 OILBAR, 99 OSPARE, 100 PILBOP, 101 PILPNT, 102 PIPARE, 103
PIPOHD, 104 PIPSOL, 105 PONTON, 106 PRCARE, 107 PRDARE, 108 PYLONS, 109 RADLNE, 110 RADRFL, 111
RADRNG, 112 RADSTA, 113 RAILWY, 114 RAPIDS, 115 RCRTCL, 116 RCTLPT, 117 RDOCAL, 118 RDOSTA, 119
RECTRC, 120 RESARE, 121 RETRFL, 122 RIVERS, 123 RSCSTA, 124 RTPBCN, 125 RUNWAY, 126 SBDARE, 127
SEAARE, 128 SILTNK, 129 SISTAT, 130 SISTAW, 131 SLCONS, 132 SLOGRD, 133 SLOTOP, 134 SMCFAC, 135
SNDWAV, 136 SOUNDG, 137 SPLARE, 138 SPRING, 139 STSLNE, 140 SUBTLN, 141 SWPARE, 142 TESARE, 143
TOPMAR, 144 TS_FEB, 145 TSELNE, 146 TSEZNE, 147 TSSBND, 148 TSSCRS, 149 TSSLPT, 150 TSSRON, 151
TUNNEL, 152 TWRTPT, 153 UNSARE, 154 UWTROC, 155 VEGATN, 156 WATFAL, 157 WATTUR, 158 WEDKLP, 159
WRECKS, 200 addare, 201 annota, 202 builds, 203 c_mast, 204 enctrf, 205 gennav, 206 manvre, 207
restrc, 208 roaedg, 209 setlmt, 210 trflne, 211 trnspr, 212 m_nvpr, 213 poiwrk, 214 psgiio, 215
panpho, 216 rutmrk, 217 vlybot
"""

ATTRIBUTE_CODES = """
1 BCNSHP E, 2 BOYSHP E, 3 BUISHP E, 4 BURDEP J, 5 CALSGN T, 6 CAT_TS E, 7 CATACH L, 8 CATAIR L,
9 CATBRG L, 10 CATBUA E, 11 CATCAM E, 12 CATCAN E, 13 CATCBL E, 14 CATCHP E, 15 CATCOA E, 16
CATCON E, 17 CATCOV E, 18 CATCRN E, 19 CATCTR E, 20 CATDAM E, 21 CATDIS E, 22 CATDOC E, 23
CATDPG L, 24 CATFIF E, 25 CATFNC E, 26 CATFOG E, 27 CATFOR E, 28 CATFRY E, 29 CATGAT E, 30
CATHAF L, 31 CATHLK L, 32 CATICE E, 33 CATINB E, 34 CATLAM E, 35 CATLIT L, 36 CATLMK L, 37
CATLND L, 38 CATMFA E, 39 CATMOR E, 40 CATMPA L, 41 CATNAV E, 42 CATOBS E, 43 CATOFP L, 44
CATOLB E, 45 CATPIL E, 46 CATPIP E, 47 CATPLE E, 48 CATPRA E, 49 CATPYL E, 50 CATQUA E, 51
CATRAS E, 52 CATREA L, 53 CATROS L, 54 CATRSC L, 55 CATRTB E, 56 CATRUN E, 57 CATSCF L, 58
CATSEA E, 59 CATSIL E, 60 CATSIT L, 61 CATSIW L, 62 CATSLC E, 63 CATSLO E, 64 CATSPM L, 65
CATTRK E, 66 CATTSS E, 67 CATVEG L, 68 CATWAT E, 69 CATWED E, 70 CATWRK E, 71 CATZOC E, 72
COLOUR L, 73 COLPAT L, 74 COMCHA B, 75 CONDTN E, 76 CONRAD E, 77 CONVIS E, 78 CSCALE P, 79
CURVEL J, 80 DATEND A, 81 DATSTA A, 82 DRVAL1 M, 83 DRVAL2 M, 84 DUNITS E, 85 ELEVAT K, 86
ESTRNG J, 87 EXCLIT E, 88 EXPSOU E, 89 FUNCTN L, 90 HEIGHT J, 91 HORACC J, 92 HORCLR J, 93
HORDAT E, 94 HORLEN J, 95 HORWID J, 96 HUNITS E, 97 ICEFAC J, 98 INFORM T, 99 JRSDTN E, 100
LIFCAP J, 101 LITCHR E, 102 LITVIS L, 103 MARSYS E, 104 MLTYLT O, 105 NATCON L, 106 NATION A,
107 NATQUA L, 108 NATSUR L, 109 OBJNAM T, 110 ORIENT J, 111 PEREND A, 112 PERSTA A, 113 PILDST
T, 114 POSACC K, 115 PRODCT L, 116 PUNITS E, 117 QUASOU L, 118 RADIUS J, 119 RADWAL A, 120
RESTRN L, 121 RYRMGV A, 122 SECTR1 J, 123 SECTR2 J, 124 SHIPAM A, 125 SIGFRQ P, 126 SIGGEN E,
127 SIGGRP B, 128 SIGPER J, 129 SIGSEQ B, 130 SOUACC J, 131 STATUS L, 132 SURSTA A, 133 SUREND
A, 134 TECSOU L, 135 TOPSHP E, 136 TRAFIC E, 137 VALACM H, 138 VALDCO M, 139 VALLMA J, 140
VALMAG H, 141 VALMXR J, 142 VALNMR J, 143 VALSOU M, 144 VERACC J, 145 VERCCL J, 146 VERCLR J,
147 VERCOP J, 148 VERCSA J, 149 VERDAT E, 150 VERLEN J, 151 WATLEV E, 152 abrchr T, 153 admnam
T, 154 admtyp E, 155 avrspd O, 156 catbld E, 157 catman E, 158 catroa E, 159 catrwy E, 160
catstt E, 161 cattrn E, 162 cldend L, 163 cldstr L, 164 dspcnt D, 165 fertyp E, 166 frclas E,
167 fropen S, 168 grnend N, 169 grnmai N, 170 grnstr N, 171 istoll E, 172 lftfnr S, 173 lftlnr
S, 174 lfttpe E, 175 lftzip P, 176 lftzp4 P, 177 negrst L, 178 netcls E, 179 posrst L, 180
rdopen S, 181 rdunit E, 182 realen F, 183 rghfnr S, 184 rghlnr S, 185 rghtpe E, 186 rghzip P,
187 rghzp4 P, 188 sourid O, 189 spcrst E, 190 spdlim O, 191 uniqid P, 192 wayfrm E, 193 atrb1 G,
194 atrb2 G, 195 gpsacc T, 196 gpsqty T, 197 gpssou T, 198 navpur E, 199 subcat E, 200 yrsunk T,
201 surnam T, 202 zipcde A, 203 brands T, 204 catser E, 205 catsub L, 206 celnum S, 207 cloday
L, 208 close1 P, 209 close2 P, 210 e_mail S, 211 faxnum S, 212 frenum S, 213 imgfil P, 214
flpath T, 215 ofsetx I, 216 ofsety I, 217 open_1 P, 218 open_2 P, 219 prclst T, 220 refnam T,
221 telnum S, 222 websit S, 223 strnam T, 224 citynm T, 225 county T, 226 stanam T, 227 onstrn
T, 228 onstrd P, 229 onstdr P, 230 onstrt L, 231 onstry L, 232 onsnm2 T, 233 onsnm3 T, 234
onsnm4 T, 235 onslng E, 236 onslg2 E, 237 onslg3 E, 238 onslg4 E, 239 onsexs L, 240 onswtc E,
241 onsuse L, 242 rounit E, 243 roalen K, 244 onsnos N, 245 onsohc H, 246 onstuc L, 247 onswid
H, 248 onslen H, 249 onswft E, 250 onsscc E, 251 onsftc L, 252 onsmin E, 253 onsltn N, 254
onsfau L, 255 onsrtn T, 256 onstri E, 257 catmrk E
"""

FIXED_LISTS = {
    41: [191, 82, 83, 84, 117, 130, 149, 98, 188, 193, 194],
    42: [191, 138, 149, 84, 98, 188, 193, 194],
    71: [191, 35, 72, 80, 81, 87, 90, 96, 101, 102, 103, 104, 109, 110, 122, 123, 127, 128, 129, 131,
         142, 144, 149, 98, 152, 188, 193, 194],
    136: [191, 84, 88, 109, 117, 130, 131, 134, 149, 98, 188, 193, 194],
    159: [191, 70, 76, 77, 84, 88, 90, 96, 109, 117, 130, 131, 134, 143, 144, 149, 151, 98, 188, 193,
          194],
    201: [191, 109, 98, 164, 188, 199, 193, 194],
    # Business records carry their category, address and contacts.
    214: [191, 109, 98, 204, 205, 223, 224, 225, 226, 202, 106, 221, 212, 211, 210, 222, 206,
          188, 193, 194],
    215: [191, 109, 98, 110, 118, 188, 213, 214, 85, 96, 193, 194],
}
EMPTY_LISTS = {203}
OWN_CLASS_LIST = [191, 109, 98, 188, 193, 194]

# code: (unit, class byte, divisor)
NUMERIC = {
    4: (2, 1, 10), 82: (2, 2, 10), 83: (2, 2, 10), 85: (2, 1, 10), 110: (5, 0, 100),
    114: (11, 3, 10), 125: (12, 0, 1), 128: (10, 0, 100), 138: (2, 2, 10), 140: (5, 0, 100),
    143: (2, 2, 100), 182: (0, 0, 1000), 243: (2, 4, 1000),
}

TEXT_COUNT = 2857
QUOTED = {0: "ERROR TEXT (ENGLISH)", 1: "Data not available", 2: "Unknown",
          3: "Stake, pole, perch, post", 4: "Withy", 5: "Beacon tower",
          10: "Conical (nun, ogival)", 2855: "Unknown code", 2856: "UNKNOWN S57 CODE"}
# Where the first runs must start, so the quoted texts are their values.
RUN_AT = {1: 3, 2: 10}


def pairs(text):
    items = [x.strip() for x in " ".join(text.split()).split(",")]
    return [x.split() for x in items if x]


def read_csv(folder, name):
    with open(os.path.join(folder, name), encoding="latin-1", newline="") as f:
        # Quotes inside a quoted field are escaped by a backslash.
        return list(csv.DictReader(f, escapechar="\\"))


def split_set(field):
    return [a for a in field.split(";") if a]


def build(folder):
    objects = {int(c): a for c, a in pairs(OBJECT_CODES)}
    attributes = {int(c): (a, letter) for c, a, letter in pairs(ATTRIBUTE_CODES)}
    code_of = {a: c for c, (a, _) in attributes.items()}
    catalogue = {r["Acronym"]: r for r in read_csv(folder, "s57objectclasses.csv")}
    cat_attr = {int(r["Code"]): r["Acronym"] for r in read_csv(folder, "s57attributes.csv")}
    meanings = {}
    for r in read_csv(folder, "s57expectedinput.csv"):
        meanings.setdefault(cat_attr[int(r["Code"])], {})[int(r["ID"])] = r["Meaning"]

    classes = []
    for code in range(256):
        acronym = objects.get(code, "undef")
        flags = (0, 0, 0)
        entry = catalogue.get(acronym)
        if entry is not None:
            prims = split_set(entry["Primitives"])
            flags = tuple(int(p in prims) for p in ("Point", "Line", "Area"))
        if code not in objects or code in EMPTY_LISTS:
            codes = []
        elif code in FIXED_LISTS:
            codes = FIXED_LISTS[code]
        elif code >= 200 or entry is None:
            codes = OWN_CLASS_LIST
        else:
            own = sorted(code_of[a] for a in split_set(entry["Attribute_A"]) if a in code_of)
            codes = [191] + own
            if "INFORM" in split_set(entry["Attribute_B"]):
                codes.append(98)
            codes += [188, 193, 194]
        if len(codes) > 64:
            sys.exit("s57_tables: class %s has %d attributes" % (acronym, len(codes)))
        classes.append((acronym, flags, code, codes))

    texts = [""] * TEXT_COUNT
    rows = [("", 0, "\\0", 0, 0, 0, 0)]
    at = 3
    for code in range(1, 258):
        acronym, letter = attributes[code]
        unit, klass, value, run = 0, 0, 0, 0
        if letter in "EL":
            at = RUN_AT.get(code, at)
            values = meanings.get(acronym, {})
            run = max(values) if values else 0
            for v, meaning in values.items():
                texts[at + v - 1] = meaning[:1].upper() + meaning[1:]
            value = at
            at += run
        elif letter == "D":
            value = 1
        elif code in NUMERIC:
            unit, klass, value = NUMERIC[code]
        rows.append((acronym, code, letter, unit, klass, value, run))
    rows.append(("", 258, "\\0", 0, 0, 0, 0))
    if at > 2855:
        sys.exit("s57_tables: value texts overrun the table")
    for i, t in QUOTED.items():
        texts[i] = t
    return classes, rows, texts


def c_string(s):
    out = '"'
    for ch in s.encode("latin-1"):
        if ch in (0x22, 0x5C):
            out += "\\" + chr(ch)
        elif 0x20 <= ch < 0x7F:
            out += chr(ch)
        else:
            out += '\\%03o' % ch
    return out + '"'


def write(path, classes, rows, texts):
    lines = ["// Generated by src/vchart/s57_tables.py from gdal-data; do not edit.",
             '#include "vchart/ch2_tables.h"', "",
             "const S57CODE2 sglS57CodeTranslationTable[256] = {"]
    for acronym, flags, code, codes in classes:
        lines.append("    {%s, %d, %d, %d, %d, 0, {%s}}," % (
            c_string(acronym), flags[0], flags[1], flags[2], code, ", ".join(map(str, codes))))
    lines += ["};", "", "const ATTRIBUTEENCODING2 sglAttributeEncodingTable[259] = {"]
    for acronym, code, letter, unit, klass, value, run in rows:
        ch = "'\\0'" if letter == "\\0" else "'%s'" % letter
        lines.append("    {%s, %d, %s, %d, %d, %d, %d}," % (c_string(acronym), code, ch, unit, klass,
                                                         value, run))
    lines += ["};", "", "const char* const cglSystemTextResourcesEnglish[%d] = {" % TEXT_COUNT]
    for t in texts:
        lines.append("    %s," % c_string(t))
    lines += ["};", ""]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: s57_tables.py GDAL_DATA_DIR OUT.cpp")
    write(sys.argv[2], *build(sys.argv[1]))


if __name__ == "__main__":
    main()
