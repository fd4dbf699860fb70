// Lifting arithmetic of the inverse 5/3 (integer) and 9/7 (float) wavelets:
// one-dimensional horizontal synthesis of a row and the vertical lifting
// steps on whole lines. Symmetric extension at both ends follows the
// standard's whole-sample mirroring.
#pragma once

#include "core/types.h"

#include <type_traits>

namespace jp2_lift {

constexpr F32 kAlpha = -1.586134342059924f;
constexpr F32 kBeta = -0.052980118572961f;
constexpr F32 kGamma = 0.882911075530934f;
constexpr F32 kDelta = 0.443506852043971f;
constexpr F32 kK = 1.230174104914001f;
constexpr F32 kInvK = static_cast<F32>(1.0 / 1.230174104914001);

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

// Horizontal synthesis: low (sn samples) and high (dn samples) interleave into
// out (n = sn + dn samples, with kMargin writable samples on each side); cas
// is 1 when the row starts at an odd coordinate (with a high-pass sample).
template <typename T>
void synthesize_row(const T* low, U32 sn, const T* high, U32 dn, U32 cas, T* out) {
    const U32 n = sn + dn;
    if (n == 0) return;
    if (n == 1) {
        if (cas == 0) {
            out[0] = low ? low[0] : T(0);
        } else {
            T v = high ? high[0] : T(0);
            if constexpr (std::is_same_v<T, F32>)
                out[0] = v * 0.5f;
            else
                out[0] = v / 2;
        }
        return;
    }
    const U32 le = cas, he = 1 - cas; // first local index of low and high samples
    for (U32 j = 0; j < sn; ++j)
        out[le + 2 * j] = low ? low[j] : T(0);
    for (U32 j = 0; j < dn; ++j)
        out[he + 2 * j] = high ? high[j] : T(0);
    if constexpr (std::is_same_v<T, F32>) {
        for (S64 i = le; i < S64(n); i += 2)
            out[i] *= kK;
        for (S64 i = he; i < S64(n); i += 2)
            out[i] *= kInvK;
        extend(out, n);
        for (S64 i = le; i < S64(n); i += 2)
            out[i] -= kDelta * (out[i - 1] + out[i + 1]);
        extend(out, n);
        for (S64 i = he; i < S64(n); i += 2)
            out[i] -= kGamma * (out[i - 1] + out[i + 1]);
        extend(out, n);
        for (S64 i = le; i < S64(n); i += 2)
            out[i] -= kBeta * (out[i - 1] + out[i + 1]);
        extend(out, n);
        for (S64 i = he; i < S64(n); i += 2)
            out[i] -= kAlpha * (out[i - 1] + out[i + 1]);
    } else {
        extend(out, n);
        for (S64 i = le; i < S64(n); i += 2)
            out[i] = wsub(out[i], update53(out[i - 1], out[i + 1]));
        extend(out, n);
        for (S64 i = he; i < S64(n); i += 2)
            out[i] = wadd(out[i], predict53(out[i - 1], out[i + 1]));
    }
}

} // namespace jp2_lift
