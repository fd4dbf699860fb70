#!/usr/bin/python3
"""Writes the weather receiver's firmware stand-in as a C++ source: 88,464
bytes from a 32-bit xorshift (shifts 13, 17, 5) seeded with 0x57583734, one
byte (the low eight bits of the state) a step. Made at build time: a
constant evaluation of this many steps is beyond what some compilers allow.

usage: xmweather_code.py OUTPUT.cpp
"""
import sys

SIZE = 88464
SEED = 0x57583734


def image():
    s = SEED
    out = bytearray(SIZE)
    for i in range(SIZE):
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        out[i] = s & 0xFF
    return out


def main():
    data = image()
    rows = []
    for at in range(0, SIZE, 24):
        rows.append("    " + ", ".join("%d" % b for b in data[at:at + 24]) + ",")
    text = ("// Written by src/weather/xmweather_code.py at build time.\n"
            "#include \"weather/xmweather_code.h\"\n\n"
            "static_assert(XMW_CODE_SIZE == %d);\n\n"
            "constinit const std::array<U8, XMW_CODE_SIZE> s_u8XMWeather_code = {{\n%s\n}};\n"
            % (SIZE, "\n".join(rows)))
    with open(sys.argv[1], "w") as f:
        f.write(text)


main()
