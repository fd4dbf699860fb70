#!/usr/bin/env python3
"""Independent builders for the sonar tests.

  tx CASES OUT        command frames: CASES holds one builder call a line
                      ("name arg ..."); OUT gets the 187-byte frame of each
                      as one hex line, built with struct from the frame
                      layout and the sequence kinds.
  rx OUT_DIR          receive frames with known channel contents.
  echo SPEC OUT       a synthetic ping (gain-corrected samples) with known
                      targets; SPEC is "key=value" words.
"""
import math
import random
import struct
import sys

# ---- command frames

PULSE = struct.Struct("<HBBBB")
SEQ_TAIL = struct.Struct("<BBBBBHHBBBB")
IDLE = (0, 0, 3, 0, 1)
TIMER, DMA, NONE = 1, 2, 3
LOW = 1


def seq(pulses, p0, p1, samples, rx, bw, enable):
    pulses = list(pulses) + [IDLE] * (3 - len(pulses))
    out = b"".join(PULSE.pack(*p) for p in pulses)
    out += SEQ_TAIL.pack(p0, p1, 0, 0, 0, samples, 50, rx, bw, enable, 0)
    assert len(out) == 31
    return out


def mode(m, no_tx):
    return NONE if no_tx else m


def lf_code(f):
    return 1 if f > 59 else 3


def single_down(g, receiver, no_tx):
    cyc, pw, bw, n, f = g
    pulse = (f, cyc, mode(TIMER, no_tx), 1, 1)
    if f > 150 and receiver:
        return seq([pulse], pw, pw, n, 8, (bw & 3) << 2, 245)
    if f > 150:
        return seq([pulse], pw, pw, n, 0, bw & 3, 253)
    return seq([pulse], pw, pw, n, 1 if f >= 60 else 3, bw & 3, 253)


def down(g, rx, no_tx):
    cyc, pw, bw, n, f = g
    return seq([(f, cyc, mode(TIMER, no_tx), 1, 1)], pw, pw, n, rx, bw & 3, 253)


def plf(g200, lf):
    return seq([(lf[4], lf[0], TIMER, 1, 1), (g200[4], g200[0], TIMER, 1, 1)], lf[1], g200[1],
               max(lf[3], g200[3]), 9 if lf[4] > 59 else 11, (lf[2] & 3) | ((g200[2] & 3) << 2),
               245)


def phf(x, x_is_lf, hf, no_tx):
    h = hf[2] & 3
    return seq([(hf[4], hf[0], mode(DMA, no_tx), 6, 0), (x[4], x[0], mode(TIMER, no_tx), 1, 1)],
               x[1], hf[1], max(hf[3], x[3]), lf_code(x[4]) if x_is_lf else 0,
               (h << 4) | (h << 2) | (x[2] & 3), 233)


def side(g, output, duty, no_tx):
    cyc, pw, bw, n, f = g
    b = bw & 3
    return seq([(f, cyc, mode(DMA, no_tx), output, duty)], pw, pw, n, 0, (b << 4) | (b << 2), 235)


def short(path, c):
    n = (40000000 // c + 13) // 26
    pulse = (400, 1, DMA, 1, 1)
    return seq([pulse], LOW, LOW, n, 0, 3, 253) if path == 1 else seq([pulse], LOW, LOW, n, 8, 12, 245)


def frame(seqs, short_path, enable, c):
    if short_path and enable:
        seqs = seqs + [short(short_path, c)]
    body = b"".join(seqs)
    return body + bytes(186 - len(body)) + bytes([len(seqs)])


def group(a, i):
    return tuple(a[i:i + 5])


def build(name, a, c):
    # Groups are (cycles, power, bandwidth, samples, kHz) unless said.
    if name == "SingleDown":
        return frame([single_down(group(a, 0), a[5], a[6])], 0, 0, c)
    if name == "SingleDownAltShort":
        return frame([single_down(group(a, 0), a[5], a[6])], 2, a[8], c)
    if name == "ShortTransmit":
        cyc, pw, bw, n, f = group(a, 0)
        return frame([seq([(f, cyc, DMA, 1, 1)], pw, pw, n, 0, bw & 3, 253)], 0, 0, c)
    if name == "200AltShort":
        return frame([down(group(a, 0), 0, a[5])], 1, a[6], c)
    if name == "200AltLFAltShortTransmit":
        g200, lf = group(a, 0), group(a, 5)
        return frame([down(lf, lf_code(lf[4]), a[10]), down(g200, 0, a[10])], 1, a[12], c)
    if name == "200AltLFAltShortTx":
        g200, lf = group(a, 0), group(a, 5)
        return frame([down(g200, 0, a[10]), down(lf, lf_code(lf[4]), a[10])], 1, a[11], c)
    if name in ("200ParLF", "200ParLFAltShort"):
        # each group: cycles, bandwidth, samples, kHz, power
        def g(i):
            return (a[i], a[i + 4], a[i + 1], a[i + 2], a[i + 3])
        short_path = 2 if name == "200ParLFAltShort" else 0
        return frame([plf(g(0), g(5))], short_path, a[12] if short_path else 0, c)
    if name in ("200ParHF", "200ParHFAltShort"):
        g200, hf = group(a, 0), group(a, 5)
        return frame([phf(g200, False, hf, a[10])], 1 if name.endswith("Short") else 0,
                     a[11] if name.endswith("Short") else 0, c)
    if name in ("200AltLFParHF", "200AltLFParHFAltShort"):
        g200, lf, hf = group(a, 0), group(a, 5), group(a, 10)
        s = name.endswith("Short")
        return frame([phf(g200, False, hf, a[15]), phf(lf, True, hf, a[15])], 1 if s else 0,
                     a[16] if s else 0, c)
    if name == "MSS":
        return frame([side(group(a, 1), 2 if a[0] == 2 else 4, 1, 0)], 0, 0, c)
    if name == "SS":
        return frame([side(group(a, 1), 6, 0, a[6])], 0, 0, c)
    raise SystemExit("unknown builder " + name)


def cmd_tx(cases, out):
    with open(cases) as f, open(out, "w") as o:
        for line in f:
            w = line.split()
            if not w:
                continue
            c = int(w[1])
            o.write(build(w[0], [int(x) for x in w[2:]], c).hex() + "\n")


# ---- receive frames


def cmd_rx(out_dir):
    """Writes frame_K.bin and frame_K.txt (noise count, sample count, then
    each channel's noise and samples as hex) for a few shapes."""
    rng = random.Random(22)
    shapes = [(50, 1000), (0, 300), (50, 55000), (7, 1), (0, 0)]
    for k, (noise, samples) in enumerate(shapes):
        echo = seq([(200, 8, 1, 1, 1)], 2, 2, samples, 0, 1, 253)
        echo = echo[:25] + struct.pack("<H", noise) + echo[27:]
        chans = [bytes(rng.randrange(256) for _ in range(noise + samples)) for _ in range(3)]
        body = bytearray(3 * (noise + samples))
        for ch in range(3):
            body[ch::3] = chans[ch]
        data = b"\xa5\x5a\x00\x01" + echo + bytes(body)
        with open(f"{out_dir}/frame_{k}.bin", "wb") as f:
            f.write(data)
        with open(f"{out_dir}/frame_{k}.txt", "w") as f:
            f.write(f"{noise} {samples}\n")
            for ch in range(3):
                f.write(chans[ch][:noise].hex() + "\n" + chans[ch][noise:].hex() + "\n")


# ---- synthetic echoes


def index_of(metres, c, period=26):
    """Sample at which an echo from `metres` starts: two-way time c*t/2."""
    return int(round(2.0 * metres / c * 1e6 / period))


def cmd_echo(spec, out):
    p = dict(w.split("=") for w in spec.split())
    n = int(p.get("n", 4000))
    c = int(p.get("c", 1463))
    rng = random.Random(int(p.get("seed", 1)))
    noise = int(p.get("noise", 6))
    s = [max(0, min(255, rng.randrange(noise + 1))) if noise else 0 for _ in range(n)]

    def put(i, v):
        if 0 <= i < n:
            s[i] = max(s[i], min(255, int(v)))

    def echo(start, peak, rise, length, tail):
        # A pulse envelope: a rise to the peak, a plateau, an exponential tail.
        for k in range(rise):
            put(start + k, peak * (k + 1) / rise)
        for k in range(length):
            put(start + rise + k, peak)
        for k in range(tail):
            put(start + rise + length + k, peak * math.exp(-3.0 * k / tail))

    bottom = float(p["bottom"])
    hard = p.get("kind", "hard") == "hard"
    b = index_of(bottom, c)
    # Hard bottoms ring short and loud, soft ones long and weak.
    peak, length, tail = (200, 10, 60) if hard else (90, 25, 250)
    echo(b, peak, 7, length, tail)
    if "second" in p:
        echo(2 * b, int(p["second"]), 7, 2 * length, 2 * tail)
    if "thermocline" in p:
        top = index_of(float(p["thermocline"]), c)
        for i in range(top, top + 40):
            put(i, 20 + rng.randrange(20))
    for f in p.get("fish", "").split(","):
        if f:
            put_at = index_of(float(f), c)
            for k, v in enumerate((30, 60, 90, 60, 30)):
                put(put_at + k, v)
    with open(out, "wb") as o:
        o.write(bytes(s))
    print(b)


def main():
    cmd = sys.argv[1]
    if cmd == "tx":
        cmd_tx(sys.argv[2], sys.argv[3])
    elif cmd == "rx":
        cmd_rx(sys.argv[2])
    elif cmd == "echo":
        cmd_echo(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
