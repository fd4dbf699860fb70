#!/usr/bin/env python3
"""Independent reference for the sonar history's tables and resampler.

  history_oracle.py CASES     one case a line, one answer line each:
    2d TYPE CLEAR SENS MODE WHITE   the 256 colour-table entries of a 2D
                                    grey-scale table (MODE 1 white line,
                                    else the plain ramp)
    ss FREQ SENS GAMMA CONTRAST     the 256 entries of a side-scan table
                                    (FREQ 455 or 800 kHz)
    resample I E O HEX              the O output bytes of resampling the
                                    I input bytes HEX with extent E
"""
import math
import sys

LE455 = [0, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 0]
UE455 = [0, 250, 247, 245, 242, 240, 237, 236, 233, 231, 228, 223, 218, 212, 206, 200, 192,
         186, 180, 170, 160]
LE800 = [0, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0]
UE800 = [0, 168, 162, 156, 150, 144, 139, 134, 128, 123, 118, 113, 107, 102, 97, 92, 86, 81,
         76, 71, 65]


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def clips(ttype, clear, s):
    if ttype == 11:
        a, b, n, d, lo, up = 36, 24, 20, 19, 0, 100
    elif not clear:
        a, b, n, d, lo, up = 120, 120, 20, 19, 0, 80
    elif ttype in (15, 17, 18):
        a, b, n, d, lo, up = 120, 120, 17, 16, -20, 60
    else:
        a, b, n, d, lo, up = 120, 120, 20, 19, -20, 60
    return max(0, tdiv(a * (n - s), d) + lo), max(0, tdiv(b * (n - s), d) + up)


def plain(lo, up):
    out = []
    for i in range(256):
        if i <= lo:
            out.append(0)
        elif i <= up:
            out.append(1 + 30 * (i - lo) // (up - lo))
        else:
            out.append(31)
    return out


def white(lo, up, level):
    mid = (lo + tdiv(up - lo, 4)) & 0xFF
    out = []
    for i in range(256):
        if i <= lo:
            out.append(0)
        elif i <= mid:
            out.append(1 + 14 * (i - lo) // (mid - lo))
        elif i <= up:
            out.append(15 + 16 * (i - mid) // (up - mid))
        else:
            out.append(31 if i < level else 35)
    return out


def sidescan(lo, up, g, c, n=32):
    weakest = 199 + n
    out = [0] * 256
    k = (c + 1) & 0xFF
    if g < 10:
        knee = tdiv((up - lo) * (10 - g), 36) + tdiv(up + lo, 2)
        level = tdiv(n * (10 - g), 36) + n // 2
    elif g > 10:
        knee = lo + tdiv(up - lo, 4) + tdiv((up - lo) * (20 - g), 40)
        level = tdiv(n * (20 - g), 40) + n // 4
    thresholds = None
    if k < 10:
        q = 0.1 * (10 - k)
        h = n / 2.0
        a1 = math.atan(5 * q)
        a0 = math.atan(5 * q * (1 - h) / h)
        scale = (up - lo) / (a1 - a0)
        thresholds = []
        for i in range(n):
            t = lo + scale * (math.atan(5 * q * (h - i - 1) / h) - a0)
            thresholds.append(min(255, max(0, int(t))))
    elif k > 10:
        q = 0.1 * (k - 10)
        h = (up - lo) / 2.0
        a1 = math.atan(5 * q)
        a0 = math.atan(5 * q * ((1 - lo) - h) / h)
        scale = n / (a1 - a0)
    for j in range(0, min(lo, 255) + 1):
        out[j] = weakest
    for j in range(lo + 1, up):
        if g == 10 and k == 10:
            m = tdiv((n - 1) * (up - j), up - lo) + 1
        elif g != 10:
            if j > knee:
                m = tdiv(level * (up - j), up - knee)
            else:
                m = level + tdiv((n - level) * (knee - j), knee - lo)
        elif k < 10:
            m = next((i for i, t in enumerate(thresholds) if t <= j), n)
        else:
            v = (math.atan((5 * q / h) * ((lo - 1 + h) - j)) - a0) * scale
            m = min(n - 1, max(0, int(v)))
        out[j] = 200 + m if 0 <= m <= n - 1 else weakest
    for j in range(up, 256):
        out[j] = 200
    return out


def resample(data, n_in, extent, n_out):
    out = [0] * n_out
    if n_in == 0 or n_out == 0 or extent == 0:
        return out
    last = min(n_in, extent) - 1
    if n_in == n_out:
        for k in range(min(n_out, extent)):
            out[k] = data[k]
        return out
    step = (n_in << 15) // n_out
    if n_in < n_out:
        for k in range(n_out):
            idx = (k * step) >> 15
            if idx > last:
                break
            out[k] = data[idx]
        return out
    start = 0
    for k in range(n_out):
        if start > last:
            break
        end = min(((k + 1) * step) >> 15, last)
        out[k] = max(data[start:end + 1]) if start <= end else 0
        start = max(start, end + 1)
    return out


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "2d":
                ttype, clear, s, mode, level = map(int, w[1:6])
                lo, up = clips(ttype, clear, s)
                table = white(lo, up, level) if mode == 1 else plain(lo, up)
                print(" ".join(map(str, table)))
            elif w[0] == "ss":
                freq, s, g, c = map(int, w[1:5])
                lo = (LE800 if freq == 800 else LE455)[s]
                up = (UE800 if freq == 800 else UE455)[s]
                print(" ".join(map(str, sidescan(lo, up, g, c))))
            elif w[0] == "resample":
                n_in, extent, n_out = map(int, w[1:4])
                data = bytes.fromhex(w[4]) if len(w) > 4 else b""
                print(bytes(resample(data, n_in, extent, n_out)).hex())


main()
