// Fixed point (value x 8), the angle tables and block inflation.
#include "terrain/damlib/dam_internal.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

int cosTable[512];
int sinTable[512];

namespace {
bool sAnglesBuilt = false;

int round_half_away(double v) {
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}
} // namespace

// x16 exactly, truncate toward zero, +1, arithmetic shift right by 1: value x 8
// rounded half up for positive values. Values beyond the int32 range saturate
// instead of being undefined.
damFixed DamFixed_FromFloat(float v) {
    const double x16 = static_cast<double>(v) * 16.0;
    if (std::isnan(x16)) return 0;
    int64_t t;
    if (x16 >= 2147483647.0)
        t = 2147483647;
    else if (x16 <= -2147483648.0)
        t = -2147483647 - 1;
    else
        t = static_cast<int64_t>(x16);
    return static_cast<damFixed>((t + 1) >> 1);
}

float DamFixed_ToFloat(damFixed v) {
    return static_cast<float>(v) / 8.0f;
}

void InitCosSinTables() {
    if (sAnglesBuilt) return;
    for (int i = 0; i < 512; ++i) {
        const double a = i * 2.0 * M_PI / 512.0;
        cosTable[i] = round_half_away(64.0 * std::cos(a));
        sinTable[i] = round_half_away(64.0 * std::sin(a));
    }
    sAnglesBuilt = true;
}

int Zipper_DecodeData(const void* src, unsigned long srcLen, void* dst, unsigned long* dstLen) {
    uLongf out = *dstLen;
    const int rc =
        uncompress(static_cast<Bytef*>(dst), &out, static_cast<const Bytef*>(src), srcLen);
    *dstLen = out;
    return rc;
}

int Zipper_EncodeData(const void* src, unsigned long srcLen, void* dst, unsigned long* dstLen,
                      short level) {
    uLongf out = *dstLen;
    const int rc =
        compress2(static_cast<Bytef*>(dst), &out, static_cast<const Bytef*>(src), srcLen, level);
    *dstLen = out;
    return rc;
}
