// Lifting arithmetic of the inverse wavelets on the decoder's three sample
// paths: 9/7 in float, 5/3 in 32-bit and 16-bit integers. One-dimensional horizontal synthesis of a
// row and the vertical lifting steps on whole lines. Symmetric extension at both ends follows the
// standard's whole-sample mirroring.
#pragma once

#include "core/runtime/types.h"

namespace jp2_lift {

// How the samples of a tile-component travel from dequantisation to the
// sample conversion. The narrow path halves the line memory of 5/3
// components of up to 11 bits. The 9/7 transform always works in float: a
// 16-bit fixed point keeps too few fractional bits (less than one sample
// step at 12 bits) to decode as the common decoders do, within one level.
enum class Path : U8 {
    Float97,  // 32-bit float, natural scale, the K scaling in the lifting
    Wide53,   // 32-bit integers
    Narrow53, // 16-bit integers
};

template <Path P> struct Sample_Of { using type = S32; };
template <> struct Sample_Of<Path::Float97> { using type = F32; };
template <> struct Sample_Of<Path::Narrow53> { using type = S16; };
template <Path P> using Sample = typename Sample_Of<P>::type;
template <Path P> constexpr bool kIrreversible = P == Path::Float97;

constexpr F32 kAlpha = -1.586134342059924f;
constexpr F32 kBeta = -0.052980118572961f;
constexpr F32 kGamma = 0.882911075530934f;
constexpr F32 kDelta = 0.443506852043971f;
constexpr F32 kK = 1.230174104914001f;
// The high-pass scaling the common decoders use: 0.81286621, 3.3e-5 below
// 1/K. At 16 bits that is up to two levels on strong edges, so it is taken
// as they take it.
constexpr F32 kInvK = 1.625732422f / 2;

// Margin samples kept on both sides of a line for the mirrored neighbours.
constexpr U32 kMargin = 4;

// Integer lifting wraps instead of overflowing: coefficients of a corrupt
// stream may be huge, and the result is then garbage but defined.
inline S32 wadd(S32 a, S32 b) {
    return static_cast<S32>(static_cast<U32>(a) + static_cast<U32>(b));
}
inline S32 wsub(S32 a, S32 b) {
    return static_cast<S32>(static_cast<U32>(a) - static_cast<U32>(b));
}
// 5/3 update and predict terms: floor((a + b + 2) / 4) and floor((a + b) / 2).
inline S32 update53(S32 a, S32 b) {
    return wadd(wadd(a, b), 2) >> 2;
}
inline S32 predict53(S32 a, S32 b) {
    return wadd(a, b) >> 1;
}

// A 16-bit sample saturates: a hostile stream gets a clipped picture, never
// a wrapped one.
inline S16 sat16(S64 v) {
    return static_cast<S16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

inline S64 mirror(S64 i, S64 n) {
    while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
    }
    return i;
}

template <typename T> inline void extend(T* buf, U32 n) {
    for (S64 k = 1; k <= 2; ++k) {
        buf[-k] = buf[mirror(-k, n)];
        buf[n - 1 + k] = buf[mirror(n - 1 + k, n)];
    }
}

// A lone high-pass sample: half of it (a shift in the integer paths).
template <Path P> inline Sample<P> halve(Sample<P> v) {
    if constexpr (P == Path::Float97)
        return v * 0.5f;
    else
        return static_cast<Sample<P>>(v >> 1);
}

// The 5/3 steps on samples of path P (32-bit arithmetic, narrow results saturated).
template <Path P> inline Sample<P> update(Sample<P> x, Sample<P> a, Sample<P> b) {
    if constexpr (P == Path::Narrow53)
        return sat16(S64(x) - ((S32(a) + S32(b) + 2) >> 2));
    else
        return wsub(x, update53(a, b));
}
template <Path P> inline Sample<P> predict(Sample<P> x, Sample<P> a, Sample<P> b) {
    if constexpr (P == Path::Narrow53)
        return sat16(S64(x) + ((S32(a) + S32(b)) >> 1));
    else
        return wadd(x, predict53(a, b));
}

// One 9/7 lifting step on every other sample of a row from `first`, with
// the row's ends mirrored first.
inline void lift_row(F32* out, U32 n, U32 first, F32 coef) {
    extend(out, n);
    for (S64 i = first; i < S64(n); i += 2)
        out[i] -= coef * (out[i - 1] + out[i + 1]);
}

// The 9/7 lifting of an interleaved row of n samples (n at least 2) in place,
// the K scaling first; le and he are the local indexes of the first low and
// high sample.
inline void _JP2_Wavelet_Synthesis_Horizontal_Float(F32* out, U32 n, U32 le, U32 he) {
    for (S64 i = le; i < S64(n); i += 2)
        out[i] *= kK;
    for (S64 i = he; i < S64(n); i += 2)
        out[i] *= kInvK;
    lift_row(out, n, le, kDelta);
    lift_row(out, n, he, kGamma);
    lift_row(out, n, le, kBeta);
    lift_row(out, n, he, kAlpha);
}

// Horizontal synthesis: low (sn samples) and high (dn samples) interleave into
// out (n = sn + dn samples, with kMargin writable samples on each side); cas
// is 1 when the row starts at an odd coordinate (with a high-pass sample).
template <Path P>
void synthesize_row(const Sample<P>* low, U32 sn, const Sample<P>* high, U32 dn, U32 cas,
                    Sample<P>* out) {
    using T = Sample<P>;
    const U32 n = sn + dn;
    if (n == 0) return;
    if (n == 1) {
        if (cas == 0)
            out[0] = low ? low[0] : T(0);
        else
            out[0] = halve<P>(high ? high[0] : T(0));
        return;
    }
    const U32 le = cas, he = 1 - cas; // first local index of low and high samples
    for (U32 j = 0; j < sn; ++j)
        out[le + 2 * j] = low ? low[j] : T(0);
    for (U32 j = 0; j < dn; ++j)
        out[he + 2 * j] = high ? high[j] : T(0);
    if constexpr (P == Path::Float97) {
        _JP2_Wavelet_Synthesis_Horizontal_Float(out, n, le, he);
    } else {
        extend(out, n);
        for (S64 i = le; i < S64(n); i += 2)
            out[i] = update<P>(out[i], out[i - 1], out[i + 1]);
        extend(out, n);
        for (S64 i = he; i < S64(n); i += 2)
            out[i] = predict<P>(out[i], out[i - 1], out[i + 1]);
    }
}

} // namespace jp2_lift
