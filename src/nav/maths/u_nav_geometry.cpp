// Integer geometry of the navigation overlays (see u_nav_geometry.h).
//
// Coordinates can come from anywhere on the map (40 million map metres),
// and products of two of them do not fit in 64 bits once scaled: the
// intermediate arithmetic is done in 128 bits and every result is saturated
// to the 32-bit range instead of wrapping.

#include "nav/maths/u_nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

typedef __int128 S128;

// round(sin(i degrees) x 65536), i = 0..90.
constexpr S32 anSinTable[91] = {
    0,     1144,  2287,  3430,  4572,  5712,  6850,  7987,  9121,  10252, 11380, 12505, 13626,
    14742, 15855, 16962, 18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697,
    28729, 29753, 30767, 31772, 32768, 33754, 34729, 35693, 36647, 37590, 38521, 39441, 40348,
    41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930, 48703, 49461, 50203, 50931,
    51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393, 58903,
    59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856,
    64104, 64332, 64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65536,
};

// Map metres per kilometre in latitude bands of 65536 map metres of |y|.
constexpr U16 au16ScalingMMPerKm[256] = {
    1019, 1019, 1019, 1019, 1020, 1020, 1021, 1022, 1023, 1023, 1025, 1026, 1027, 1028, 1030, 1031,
    1033, 1035, 1037, 1039, 1041, 1043, 1046, 1048, 1051, 1054, 1057, 1060, 1063, 1066, 1069, 1072,
    1076, 1080, 1083, 1087, 1091, 1095, 1100, 1104, 1109, 1113, 1118, 1123, 1128, 1133, 1138, 1143,
    1149, 1154, 1160, 1166, 1172, 1178, 1184, 1190, 1197, 1203, 1210, 1217, 1224, 1231, 1238, 1245,
    1253, 1261, 1268, 1276, 1284, 1292, 1301, 1309, 1318, 1327, 1335, 1344, 1354, 1363, 1372, 1382,
    1392, 1402, 1412, 1422, 1432, 1443, 1453, 1464, 1475, 1486, 1497, 1509, 1520, 1532, 1544, 1556,
    1568, 1581, 1593, 1606, 1619, 1632, 1645, 1659, 1672, 1686, 1700, 1714, 1728, 1743, 1758, 1773,
    1788, 1803, 1818, 1834, 1850, 1866, 1882, 1898, 1915, 1932, 1949, 1966, 1984, 2001, 2019, 2037,
    2055, 2074, 2093, 2112, 2131, 2150, 2170, 2190, 2210, 2230, 2251, 2272, 2293, 2314, 2335, 2357,
    2379, 2401, 2424, 2447, 2470, 2493, 2517, 2540, 2565, 2589, 2614, 2639, 2664, 2689, 2715, 2741,
    2767, 2794, 2821, 2848, 2876, 2903, 2932, 2960, 2989, 3018, 3047, 3077, 3107, 3137, 3168, 3199,
    3231, 3262, 3294, 3327, 3359, 3393, 3426, 3460, 3494, 3529, 3564, 3599, 3635, 3671, 3707, 3744,
    3781, 3819, 3857, 3895, 3934, 3974, 4013, 4053, 4094, 4135, 4176, 4218, 4261, 4303, 4347, 4390,
    4434, 4479, 4524, 4570, 4616, 4662, 4709, 4757, 4805, 4853, 4902, 4952, 5002, 5053, 5104, 5155,
    5208, 5260, 5314, 5368, 5422, 5477, 5533, 5589, 5646, 5703, 5761, 5820, 5879, 5939, 5999, 6060,
    6122, 6184, 6247, 6311, 6375, 6440, 6506, 6572, 6640, 6707, 6776, 6845, 6915, 6986, 7057, 7129,
};

constexpr S64 kOne16 = 0x10000;    // 1.0 in 16.16
constexpr S64 kOne30 = 0x40000000; // 1.0 in 2.30

S32 sat32(S128 v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<S32>(v);
}

S32 int_sin(S64 a) {
    int sign = 1;
    if (a < 0) {
        a = -a;
        sign = -sign;
    }
    if (a >= 360 && a < 720) {
        a -= 360;
    } else if (a >= 720) {
        a %= 360;
    }
    if (a > 180) {
        a -= 180;
        sign = -sign;
    }
    if (a > 90) a = 180 - a;
    return sign * anSinTable[a];
}

struct Vec {
    S128 x;
    S128 y;
};

// The view rotation in units of 1/1024, rounded; no context means none.
Vec rotate(const GP_ROTCONTEXT* pRot, S128 x, S128 y) {
    if (pRot == nullptr) return Vec{x, y};
    S128 s = pRot->IntSinAngle;
    S128 c = pRot->IntCosAngle;
    return Vec{(x * c - y * s + 512) >> 10, (x * s + y * c + 512) >> 10};
}

// Pixels from map metres at a scale of 2^-20 pixels per map metre, rounded.
S128 scale20(S128 v, S128 scale) {
    return (v * scale + 0x80000) >> 20;
}

// num / den rounded to nearest: half the divisor added with the numerator's sign.
S128 div_round(S128 num, S128 den) {
    S128 half = den / 2;
    return (num >= 0 ? num + half : num - half) / den;
}

int significant_bits(S128 v) {
    unsigned __int128 m =
        v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    int bits = 0;
    while (m != 0) {
        ++bits;
        m >>= 1;
    }
    return bits;
}

S128 shift_round(S128 v, int s) {
    return (v + (static_cast<S128>(1) << (s - 1))) >> s;
}

// Parameter in 2.30 at which an axis reaches a limit: a crossing behind the
// start counts as -1, one beyond the end as 1 + 2^-30.
S64 box_param(S128 num, S128 extent) {
    S128 t = (num << 30) / extent;
    if (t < 0) return -kOne30;
    if (t > kOne30) return kOne30 + 1;
    return static_cast<S64>(t);
}

} // namespace

S32 U_NAV_nIntSin(S32 nAngle) {
    return int_sin(nAngle);
}

S32 U_NAV_nIntCos(S32 nAngle) {
    return int_sin(static_cast<S64>(nAngle) + 90);
}

S32 U_NAV_nIntLog2(S32 nVal) {
    U32 m = nVal < 0 ? 0u - static_cast<U32>(nVal) : static_cast<U32>(nVal);
    S32 bit = 0;
    while (m > 1) {
        m >>= 1;
        ++bit;
    }
    return bit;
}

S32 U_NAV_s32LineSegmentIntersection(const POINT* pt1, const POINT* pt2, const POINT* pt3,
                                     const POINT* pt4, S32* ps32CrossProduct) {
    S128 d1x = static_cast<S128>(pt2->x) - pt1->x;
    S128 d1y = static_cast<S128>(pt2->y) - pt1->y;
    S128 d2x = static_cast<S128>(pt4->x) - pt3->x;
    S128 d2y = static_cast<S128>(pt4->y) - pt3->y;
    S128 ex = static_cast<S128>(pt3->x) - pt1->x;
    S128 ey = static_cast<S128>(pt3->y) - pt1->y;
    S128 cross = d1x * d2y - d1y * d2x;
    S128 num = ex * d2y - ey * d2x;
    if (ps32CrossProduct != nullptr) *ps32CrossProduct = sat32(cross);
    if (cross == 0) return INT32_MAX;

    bool crossNegative = cross < 0;
    int bits = significant_bits(num);
    if (bits > 47) {
        // Keep num x 65536 within 64 bits, as the unit's arithmetic does.
        num = shift_round(num, bits - 47);
        cross = shift_round(cross, bits - 47);
    }
    if (cross == 0) return (num > 0 || (num < 0 && crossNegative)) ? INT32_MAX : INT32_MIN;
    return sat32((num * kOne16) / cross);
}

BOOLEAN U_NAV_bDistanceLessThanOrEqual(S32 x, S32 y, S32 nThresholdMM) {
    S64 ax = std::llabs(static_cast<S64>(x));
    S64 ay = std::llabs(static_cast<S64>(y));
    S64 t = nThresholdMM;
    if (ax > t || ay > t) return FALSE;
    if (ax + ay <= t) return TRUE;
    if (t >= 32768) {
        // Keep the squares small: drop the bits below 2^14 of the threshold.
        int s = U_NAV_nIntLog2(nThresholdMM) - 14;
        ax >>= s;
        ay >>= s;
        t >>= s;
    }
    return ax * ax + ay * ay <= t * t ? TRUE : FALSE;
}

void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit) {
    const S128 p0[2] = {ppt0->x, ppt0->y};
    const S128 d[2] = {static_cast<S128>(ppt1->x) - ppt0->x, static_cast<S128>(ppt1->y) - ppt0->y};
    S64 u0 = 0;
    S64 u1 = kOne30;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) continue;
        S64 tLower = box_param(nLowerLimit - p0[axis], d[axis]);
        S64 tUpper = box_param(nUpperLimit - p0[axis], d[axis]);
        S64 enter = d[axis] > 0 ? tLower : tUpper;
        S64 leave = d[axis] > 0 ? tUpper : tLower;
        u0 = std::max(u0, enter);
        u1 = std::min(u1, leave);
    }
    POINT start = *ppt0;
    POINT end = *ppt1;
    if (u0 > 0) {
        start.x = sat32(p0[0] + (((u0 + 1) * d[0]) >> 30));
        start.y = sat32(p0[1] + (((u0 + 1) * d[1]) >> 30));
    }
    if (u1 < kOne30) {
        end.x = sat32(p0[0] + (((u1 - 1) * d[0]) >> 30));
        end.y = sat32(p0[1] + (((u1 - 1) * d[1]) >> 30));
    }
    for (POINT* p : {&start, &end}) {
        p->x = std::clamp(p->x, nLowerLimit, std::max(nLowerLimit, nUpperLimit));
        p->y = std::clamp(p->y, nLowerLimit, std::max(nLowerLimit, nUpperLimit));
    }
    *ppt0 = start;
    *ppt1 = end;
}

namespace {

// The conversion in integers of type I: at 16 times the precision when
// zoomed in, rotated, then scaled and placed.
template <class I>
void mm_to_pixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                 S32 nPixelsPerMMM) {
    I x = pPoint->x;
    I y = pPoint->y;
    I scale = nPixelsPerMMM;
    if (scale > 65536) {
        // Rotate at 16 times the precision when zoomed in.
        x *= 16;
        y *= 16;
        scale /= 16;
    }
    I rx = x, ry = y;
    if (pRotContext != nullptr) {
        const I s = pRotContext->IntSinAngle, c = pRotContext->IntCosAngle;
        rx = (x * c - y * s + 512) >> 10;
        ry = (x * s + y * c + 512) >> 10;
    }
    pPoint->x = sat32(((rx * scale + 0x80000) >> 20) + pCenterOffset->x);
    pPoint->y = sat32(((ry * scale + 0x80000) >> 20) + pCenterOffset->y);
}

} // namespace

void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext,
                             const POINT* pCenterOffset, S32 nPixelsPerMMM) {
    // Points within some 67 km of the centre (every one a pane shows) with
    // a rotation of at most unit length: every product stays under 2^60,
    // so 64 bits give the 128-bit result (the shifts floor alike).
    constexpr S64 kNear = S64{1} << 26;
    const bool unit =
        pRotContext == nullptr || (std::llabs(S64{pRotContext->IntSinAngle}) <= 1024 &&
                                   std::llabs(S64{pRotContext->IntCosAngle}) <= 1024);
    if (std::llabs(S64{pPoint->x}) < kNear && std::llabs(S64{pPoint->y}) < kNear && unit &&
        nPixelsPerMMM >= 0)
        mm_to_pixel<S64>(pPoint, pRotContext, pCenterOffset, nPixelsPerMMM);
    else
        mm_to_pixel<S128>(pPoint, pRotContext, pCenterOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset,
                                       S32 nPixelsPerMMM) {
    U_NAV_vConvertMMToPixel(pPoint, nullptr, pCenterOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude,
                                        const GP_ROTCONTEXT* pRotContext,
                                        const POINT* pCenterOffset, S32 nPixelsPerMMM,
                                        S32 nEyeOffsetMM) {
    S128 x = pPoint->x;
    S128 y = pPoint->y;
    S128 A = nAltitude;
    S128 E = nEyeOffsetMM;
    S128 P = nPixelsPerMMM;
    if (P > 0x40000) {
        x *= 16;
        y *= 16;
        A *= 16;
        E *= 16;
        P /= 16;
    }
    Vec r = rotate(pRotContext, x, y);
    if (r.y <= -E) {
        // At or behind the eye: not projectable.
        pPoint->x = 0;
        pPoint->y = 0;
        return;
    }
    S128 D = r.y + E;
    S128 X = div_round(r.x * E, D);
    S128 Y = div_round(E * (A - E / 2), D);
    pPoint->x = sat32(scale20(X, P) + pCenterOffset->x);
    pPoint->y = sat32(scale20(Y, P) + pCenterOffset->y);
}

BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                     S32 nEyeOffsetMM) {
    Vec a = rotate(pRotContext, ppt0->x, ppt0->y);
    Vec b = rotate(pRotContext, ppt1->x, ppt1->y);
    POINT r0{sat32(a.x), sat32(a.y)};
    POINT r1{sat32(b.x), sat32(b.y)};
    const S64 E = nEyeOffsetMM;
    auto pt = [](S64 x, S64 y) { return POINT{sat32(x), sat32(y)}; };
    // The borders of the visible wedge, each with the sign of the cross
    // product that means "entering" when the segment crosses it.
    const struct {
        POINT from;
        POINT to;
        bool enterOnPositive;
    } lines[5] = {
        {pt(0, -E), pt(E / 4, -E / 2), false},                       // right edge
        {pt(0, -E), pt(-E / 4, -E / 2), true},                       // left edge
        {pt(-E / 4, -E / 2), pt(E / 4, -E / 2), false},              // near line
        {pt(-2220 * E / 1024, 3415 * E / 1024), pt(0, 4 * E), true}, // far left
        {pt(0, 4 * E), pt(2220 * E / 1024, 3415 * E / 1024), true},  // far right
    };
    S64 entry = 0;
    S64 exit = kOne16;
    for (const auto& line : lines) {
        S32 cross = 0;
        S64 t = U_NAV_s32LineSegmentIntersection(&r0, &r1, &line.from, &line.to, &cross);
        if (cross == 0) continue;
        bool entering = line.enterOnPositive ? cross > 0 : cross < 0;
        if (entering) {
            entry = std::max(entry, t);
        } else {
            exit = std::min(exit, t);
        }
        if (entry >= exit || entry > kOne16 || exit < 0) return FALSE;
    }
    const S128 x0 = ppt0->x;
    const S128 y0 = ppt0->y;
    const S128 dx = static_cast<S128>(ppt1->x) - x0;
    const S128 dy = static_cast<S128>(ppt1->y) - y0;
    if (entry > 0) {
        ppt0->x = sat32(x0 + (((entry + 1) * dx) >> 16));
        ppt0->y = sat32(y0 + (((entry + 1) * dy) >> 16));
    }
    if (exit < kOne16) {
        ppt1->x = sat32(x0 + (((exit - 1) * dx) >> 16));
        ppt1->y = sat32(y0 + (((exit - 1) * dy) >> 16));
    }
    return TRUE;
}

void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, const POINT* pptBefore, POINT* pptAfter) {
    Vec r = rotate(pRotInfo, pptBefore->x, pptBefore->y);
    pptAfter->x = sat32(r.x);
    pptAfter->y = sat32(r.y);
}

namespace {

S32 radar_coord(S128 v, float scale, S32 centre) {
    float f = static_cast<float>(v) * scale;
    // Truncate toward zero; far points saturate rather than overflow.
    if (!(f > -2147483648.0f)) return sat32(static_cast<S128>(INT32_MIN) + centre);
    if (!(f < 2147483648.0f)) return sat32(static_cast<S128>(INT32_MAX) + centre);
    return sat32(static_cast<S128>(static_cast<S64>(f)) + centre);
}

} // namespace

void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext,
                                  const POINT* pCenterOffset, float fPixelsPerMMM) {
    Vec r = rotate(pRotContext, pPoint->x, pPoint->y);
    pPoint->x = radar_coord(r.x, fPixelsPerMMM, pCenterOffset->x);
    pPoint->y = radar_coord(r.y, fPixelsPerMMM, pCenterOffset->y);
}

void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset,
                                            float fPixelsPerMMM) {
    U_NAV_vConvertMMToRadarPixel(pPoint, nullptr, pCenterOffset, fPixelsPerMMM);
}

S32 U_NAV_nHeadingDiff(S32 nHeading1, S32 nHeading2) {
    S64 d = (static_cast<S64>(nHeading1) - nHeading2) % 360;
    if (d < 0) d += 360;
    if (d > 180) d -= 360;
    return static_cast<S32>(d);
}

S32 U_NAV_nHeadingSum(S32 nHeading, S32 nOffset) {
    S64 s = (static_cast<S64>(nHeading) + nOffset) % 360;
    if (s < 0) s += 360;
    return static_cast<S32>(s);
}

U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM) {
    S64 i = (std::llabs(static_cast<S64>(nLatMM)) + 0x8000) >> 16;
    if (i > 255) i = 255;
    return au16ScalingMMPerKm[i];
}
