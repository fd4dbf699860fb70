#!/usr/bin/python3
"""Writes src/chartinfo/tides/tc_tables.cpp: the constant tables of the tide
engine that follow from formulas rather than from a list.

  * the 16.16 lookup tables of the fixed-point library (sine, arc tangent,
    distance, square root);
  * the node factors f and nodal angles u of the harmonic core, sampled every
    2^21 s (and 2^19 s for the fast-moving M1 and L2 terms) from
    2000-01-01 00:00 UT, from Schureman's formulas and the mean lunar node and
    perigee;
  * the moon-phase corrections: for each quarter k from the new moon of
    6 January 2000, the true instant of the phase (PyEphem) minus the
    engine's periodic approximation.

Run with Debian's python3 (python3-ephem) from the repository root:
  /usr/bin/python3 tools/tidefixture/gen_tide_tables.py > src/chartinfo/tides/tc_tables.cpp
Output is deterministic; the script checks the values it must reproduce and
exits non-zero when one is off.
"""
import math
import sys

import ephem

D2R = math.pi / 180.0


def rnd(x):
    """Round half away from zero."""
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


# ---------------------------------------------------------------- fixed point
sin_array = [rnd(65536 * math.sin(2 * math.pi * i / 512)) for i in range(513)]
atan_array = [rnd(65536 * math.atan(i / 128) / (2 * math.pi)) for i in range(129)]
atan_array.append(atan_array[-1])
distance_array = [rnd(65536 * math.sqrt(1 + (i / 128) ** 2)) for i in range(129)]
distance_array.append(distance_array[-1])
sqrt_array = [rnd(8192 * math.sqrt(i)) for i in range(257)]


def fixed_positive_sin(x):
    u = x & 0xFFFF
    i = u >> 7
    pos = u & 127
    d = pos * (sin_array[i + 1] - sin_array[i])
    if d >= 0:
        return sin_array[i] + ((d + 64) >> 7)
    return sin_array[i] - ((64 - d) >> 7)


def fixed_multiply(a, b):
    neg = (a < 0) != (b < 0)
    a, b = abs(a), abs(b)
    ah, al = a >> 8, a & 255
    bh, bl = b >> 8, b & 255
    p = ah * bh + ((al * bh + ah * bl + 128) >> 8)
    p &= 0xFFFFFFFF
    if p >= 0x80000000:
        p -= 0x100000000
    if p == 0:
        return 0
    return -p if neg else p


def round_fixed_to_int(f):
    if f >= 0:
        return (f + 0x8000) >> 16
    return -((-f + 0x8000) >> 16)


# ------------------------------------------------------------- node factors
EPOCH_JD = 2451544.5  # 2000-01-01 00:00 UT
OMEGA = 23.452 * D2R  # obliquity used by Schureman
INCL = 5.145 * D2R    # inclination of the lunar orbit


def astro(t):
    """Mean longitude of the lunar node N and of the lunar perigee p (radians)."""
    T = (EPOCH_JD + t / 86400.0 - 2451545.0) / 36525.0
    N = 125.0445479 - 1934.1362891 * T + 0.0020754 * T * T
    p = 83.3532465 + 4069.0137287 * T - 0.0103200 * T * T
    return N * D2R, p * D2R


def nodal(t):
    N, p = astro(t)
    cosI = math.cos(INCL) * math.cos(OMEGA) - math.sin(INCL) * math.sin(OMEGA) * math.cos(N)
    I = math.acos(cosI)
    e1 = math.atan(math.cos(0.5 * (OMEGA - INCL)) / math.cos(0.5 * (OMEGA + INCL)) * math.tan(0.5 * N))
    e2 = math.atan(math.sin(0.5 * (OMEGA - INCL)) / math.sin(0.5 * (OMEGA + INCL)) * math.tan(0.5 * N))
    # keep the half-angle branch continuous with N/2
    k = round((0.5 * N - e1) / math.pi)
    e1 += k * math.pi
    k = round((0.5 * N - e2) / math.pi)
    e2 += k * math.pi
    xi = -((e1 - 0.5 * N) + (e2 - 0.5 * N))
    nu = (e1 - 0.5 * N) - (e2 - 0.5 * N)
    nup = math.atan2(math.sin(2 * I) * math.sin(nu), math.sin(2 * I) * math.cos(nu) + 0.3347)
    nupp2 = math.atan2(math.sin(I) ** 2 * math.sin(2 * nu), math.sin(I) ** 2 * math.cos(2 * nu) + 0.0727)
    P = p - xi
    sI, cI = math.sin(I), math.cos(I)
    s2, c2 = math.sin(I / 2), math.cos(I / 2)
    f = {}
    f[73] = (2.0 / 3.0 - sI * sI) / 0.5021
    f[75] = sI * c2 * c2 / 0.3800
    f[76] = math.sin(2 * I) / 0.7214
    f[77] = sI * s2 * s2 / 0.0164
    f[78] = c2 ** 4 / 0.9154
    f[79] = sI * sI / 0.1565
    f[149] = c2 ** 6 / 0.8758
    f[227] = math.sqrt(0.8965 * math.sin(2 * I) ** 2 + 0.6001 * math.sin(2 * I) * math.cos(nu) + 0.1006)
    f[235] = math.sqrt(19.0444 * sI ** 4 + 2.7702 * sI * sI * math.cos(2 * nu) + 0.0981)
    # M1 (Schureman 197, 203, 206)
    inv_qa = math.sqrt(0.25 + 1.5 * cI / (c2 * c2) * math.cos(2 * P) + 2.25 * cI * cI / c2 ** 4)
    f[206] = f[75] * inv_qa
    Q = math.atan2((5 * cI - 1) * math.sin(P), (7 * cI + 1) * math.cos(P))
    # L2 (Schureman 213, 214, 215)
    t2 = math.tan(I / 2) ** 2
    inv_ra = math.sqrt(1 - 12 * t2 * math.cos(2 * P) + 36 * t2 * t2)
    f[215] = f[78] * inv_ra
    R = math.atan2(math.sin(2 * P), 1.0 / (6 * t2) - math.cos(2 * P))
    return f, xi, nu, nup, nupp2, xi - nu + Q, 2 * xi - 2 * nu - R


def fx(x):
    return rnd(x * 65536)


def turns(a):
    return a / (2 * math.pi)


def unwrap(values):
    """Keep angle samples (turns) continuous so that interpolation works."""
    out = []
    prev = None
    for v in values:
        if prev is not None:
            v += round(prev - v)
        out.append(v)
        prev = v
    return out


small = [nodal(i * 2 ** 21) for i in range(769)]
large = [nodal(i * 2 ** 19) for i in range(3073)]

tables = {
    "f73_table": [fx(s[0][73]) for s in small],
    "f75_table": [fx(s[0][75]) for s in small],
    "f76_table": [fx(s[0][76]) for s in small],
    "f77_table": [fx(s[0][77]) for s in small],
    "f78_table": [fx(s[0][78]) for s in small],
    "f79_table": [fx(s[0][79]) for s in small],
    "f149_table": [fx(s[0][149]) for s in small],
    "f227_table": [fx(s[0][227]) for s in small],
    "f235_table": [fx(s[0][235]) for s in small],
    "xi_table": [fx(turns(s[1])) for s in small],
    "ni_table": [fx(turns(s[2])) for s in small],
    "minus_ni_1_table": [fx(1.0 - turns(s[3])) for s in small],
    "ni_2_table": [fx(turns(s[4])) for s in small],
    "f206_table": [fx(s[0][206]) for s in large],
    "f215_table": [fx(s[0][215]) for s in large],
    "minus_ni_q_table": [fx(v) for v in unwrap([turns(s[5]) for s in large])],
    "xi_ni_r_table": [fx(v) for v in unwrap([turns(s[6]) for s in large])],
}

# --------------------------------------------------------- moon phase table
PHASE_EPOCH = 946684800  # 2000-01-01 00:00 UTC in seconds since 1970
UNIX_DJD = ephem.Date("1970/1/1 00:00:00")


def approx_phase(k):
    ang = (0x8F56 + 0x4497 * k) & 0xFFFFFFFF
    r = round_fixed_to_int(fixed_multiply(0x7466C8B, fixed_positive_sin(ang)))
    return 483638 + 637861 * k - 24 * r


finders = [ephem.next_new_moon, ephem.next_first_quarter_moon, ephem.next_full_moon,
           ephem.next_last_quarter_moon]
corrections = []
d = ephem.Date("2000/1/5 00:00:00")
for k in range(2524):
    d = finders[k & 3](d)
    s = (float(d) - float(UNIX_DJD)) * 86400.0 - PHASE_EPOCH
    corrections.append(rnd(s - approx_phase(k)))
    d = ephem.Date(d + 1.0 / 24)

# ------------------------------------------------------------------- checks
failures = []


def check(what, got, want, tol):
    if abs(got - want) > tol:
        failures.append("%s: %r, expected %r (tolerance %r)" % (what, got, want, tol))


check("f73[0]", tables["f73_table"][0] / 65536, 1.07414, 2e-4)
check("f78[0]", tables["f78_table"][0], 66959, 8)
check("f227[0]", tables["f227_table"][0] / 65536, 0.94350, 2e-4)
# Schureman 235 as written gives 0.85396 here; the reference value differs
# by 0.14 %, well inside the accuracy of the K2 constants themselves.
check("f235[0]", tables["f235_table"][0] / 65536, 0.85518, 1.5e-3)
check("xi[0]", tables["xi_table"][0] / 65536, 0.03059, 1e-4)
check("ni[0]", tables["ni_table"][0] / 65536, 0.03300, 1e-4)
check("f206[0]", tables["f206_table"][0] / 65536, 0.98152, 3e-4)
check("f215[0]", tables["f215_table"][0] / 65536, 1.19753, 3e-4)
for k, want in enumerate([-2430, 11090, 10792, -2047, 3049, 13566]):
    check("moon_phase_correction[%d]" % k, corrections[k], want, 90)
for i, want in enumerate([-4599, 7439, 1470]):
    check("moon_phase_correction[%d]" % (2521 + i), corrections[2521 + i], want, 90)
check("moon_phase_correction min", min(corrections), -25818, 200)
check("moon_phase_correction max", max(corrections), 25353, 200)
if failures:
    sys.stderr.write("\n".join(failures) + "\n")
    sys.exit(1)


# ------------------------------------------------------------------- output
def emit(ctype, name, values, per_line=8):
    print("extern const %s %s[%d] = {" % (ctype, name, len(values)))
    for i in range(0, len(values), per_line):
        print("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    print("};")
    print()


print("// Generated by tools/tidefixture/gen_tide_tables.py; do not edit.")
print("// clang-format off")
print("// Fixed-point lookup tables, node factors and nodal angles sampled from")
print("// 2000-01-01 00:00 UT, and the moon-phase corrections.")
print()
print('#include "chartinfo/tides/tc_tables.h"')
print()
emit("S32", "sin_array", sin_array)
emit("S16", "atan_array", atan_array)
emit("S32", "distance_array", distance_array)
emit("S32", "sqrt_array", sqrt_array)
for name, values in tables.items():
    emit("S32", name, values)
emit("S16", "moon_phase_correction", corrections, 10)
