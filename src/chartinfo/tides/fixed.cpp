// 16.16 fixed-point arithmetic: products, ratios, table sines and square roots
// in integer instructions only.

#include "chartinfo/tides/fixed.h"

#include "chartinfo/tides/tc_tables.h"

static U32 magnitude(S32 v);
static fixed apply_sign(U32 value, BOOLEAN negative);
static U32 long_fraction(U32 remainder, U32 divisor);
template <typename T> static S32 interpolate(const T* table, U32 interval, U32 position, U32 bits);

fixed int_to_fixed(S32 i) {
    return (fixed)((U32)i << 16);
}

S32 round_fixed_to_int(fixed f) {
    if (f >= 0) return (S32)(((U32)f + 0x8000u) >> 16);
    return -(S32)((magnitude(f) + 0x8000u) >> 16);
}

fixed fixed_add(fixed a, fixed b) {
    return (fixed)((U32)a + (U32)b);
}
fixed fixed_subtract(fixed a, fixed b) {
    return (fixed)((U32)a - (U32)b);
}
fixed fixed_minus(fixed a) {
    return (fixed)(0u - (U32)a);
}
fixed unsigned_change_sign(fixed a) {
    return (fixed)(0u - (U32)a);
}
fixed fixed_multiply_int(fixed f, S32 i) {
    return (fixed)((U32)f * (U32)i);
}

fixed fixed_scale(fixed f, U32 divisor) {
    U32 m = magnitude(f);
    U32 q = (U32)(((U64)m * 2 + divisor) / ((U64)divisor * 2));
    return apply_sign(q, f < 0);
}

S32 fixed_same_sign(S32 a, S32 b) {
    return ((a < 0) == (b < 0)) ? 1 : 0;
}
S32 int_same_sign(S32 a, S32 b) {
    return ((a < 0) == (b < 0)) ? 1 : 0;
}

fixed fixed_multiply(fixed a, fixed b) {
    U32 ma = magnitude(a), mb = magnitude(b);
    U32 ha = ma >> 8, la = ma & 0xFF, hb = mb >> 8, lb = mb & 0xFF;
    // The low x low byte term is below the last bit kept and is dropped.
    U32 p = ha * hb + ((la * hb + ha * lb + 128u) >> 8);
    if (p == 0) return 0;
    return apply_sign(p, (a < 0) != (b < 0));
}

fixed fixed_square(fixed a) {
    U32 m = magnitude(a);
    U32 h = m >> 8, l = m & 0xFF;
    return (fixed)(h * h + ((h * l + 64u) >> 7));
}

fixed fixed_long_ratio(U32 a, U32 b) {
    if (b == 0) return 0;
    if (a >= b) return 0x10000;
    return (fixed)long_fraction(a, b);
}

fixed fixed_divide(fixed a, fixed b) {
    if (a == 0 || b == 0) return 0;
    U32 ma = magnitude(a), mb = magnitude(b);
    U32 q = ma / mb;
    U32 r = ma % mb;
    U32 result = (q << 16) + long_fraction(r, mb);
    return apply_sign(result, (a < 0) != (b < 0));
}

fixed fixed_positive_sin(fixed x) {
    U32 u = (U32)x & 0xFFFFu;
    return interpolate(sin_array, u >> 7, u & 127u, 7);
}

fixed fixed_positive_cos(fixed x) {
    return fixed_positive_sin(fixed_add(x, 0x4000));
}

fixed fixed_reduced_atan(fixed r) {
    U32 u = (U32)r;
    if (u >= 0x10000u) return atan_array[128];
    return interpolate(atan_array, u >> 9, u & 511u, 9);
}

fixed fixed_distance(fixed r) {
    U32 u = (U32)r;
    if (u >= 0x10000u) return distance_array[128];
    return interpolate(distance_array, u >> 9, u & 511u, 9);
}

fixed fixed_square_root(fixed a) {
    if (a <= 0) return 0;
    U32 k = 0;
    U32 v = (U32)a;
    if (v <= 0x3FFFFu) {
        while (v < 0x4000u) {
            v *= 16;
            k += 2;
        }
        if (v < 0x10000u) {
            v *= 4;
            k += 1;
        }
        S32 d = interpolate(sqrt_array, v >> 10, v & 1023u, 10);
        if (k > 0) d = fixed_scale(d, 1u << k);
        return d;
    }
    U32 b = v;
    while (b > 0xFFFFFu) {
        b = (b + 8) >> 4;
        k += 2;
    }
    while (b > 0x3FFFFu) {
        b = (b + 2) >> 2;
        k += 1;
    }
    U32 d = (U32)interpolate(sqrt_array, b >> 10, b & 1023u, 10) << k;
    // One Newton step: d = (d + a / d) / 2, the quotient with 16 fraction bits.
    U32 q = (U32)fixed_divide((fixed)v, (fixed)d);
    d = d + q;
    return (fixed)((d + 1) >> 1);
}

void cartesian_to_polar(fixed x, fixed y, fixed* angle, fixed* mag) {
    if (x == 0 && y == 0) {
        *angle = 0;
        *mag = 0;
        return;
    }
    U32 ax = magnitude(x), ay = magnitude(y);
    U32 m = ax > ay ? ax : ay;
    U32 n = ax > ay ? ay : ax;
    fixed r = fixed_long_ratio(n, m);
    fixed alpha = 0, delta = 0x10000;
    if (r != 0) {
        alpha = fixed_reduced_atan(r);
        delta = fixed_distance(r);
    }
    U32 mh = m >> 8, ml = m & 0xFF, dh = (U32)delta >> 8, dl = (U32)delta & 0xFF;
    *mag = (fixed)(mh * dh + ((ml * dh + mh * dl + 128u) >> 8));
    fixed a = ax > ay ? alpha : 0x4000 - alpha;
    if (x < 0) a = 0x8000 - a;
    if (y < 0 && a != 0) a = 0x10000 - a;
    *angle = a;
}

static U32 magnitude(S32 v) {
    return v < 0 ? 0u - (U32)v : (U32)v;
}

static fixed apply_sign(U32 value, BOOLEAN negative) {
    return negative ? (fixed)(0u - value) : (fixed)value;
}

// 16 fraction bits of remainder / divisor (remainder < divisor) by restoring
// long division, rounded by one more bit.
static U32 long_fraction(U32 remainder, U32 divisor) {
    U64 r = remainder;
    U32 q = 0;
    for (int i = 0; i < 16; ++i) {
        r <<= 1;
        q <<= 1;
        if (r >= divisor) {
            r -= divisor;
            q |= 1;
        }
    }
    if (2 * r >= divisor) q += 1;
    return q;
}

template <typename T> static S32 interpolate(const T* table, U32 interval, U32 position, U32 bits) {
    S32 base = table[interval];
    S32 d = (S32)position * (table[interval + 1] - base);
    S32 half = 1 << (bits - 1);
    if (d >= 0) return base + ((d + half) >> bits);
    return base - ((half - d) >> bits);
}
