#include "core/runtime/u_median.h"

#include <array>
#include <utility>

namespace {

inline U8 median3(U8 a, U8 b, U8 c) {
    if (a > b) {
        std::swap(a, b);
    }
    // a <= b: the median is b clamped to [a, c] when c lies beyond b.
    if (c >= b) {
        return b;
    }
    return c > a ? c : a;
}

inline U8 median5(U8 a, U8 b, U8 c, U8 d, U8 e) {
    return static_cast<U8>(u32FastMedian5(a, b, c, d, e));
}

void filter3(const U8* in, U8* out, U32 n) {
    if (n == 0) {
        return;
    }
    out[0] = in[0];
    for (U32 i = 1; i + 1 < n; ++i) {
        out[i] = median3(in[i - 1], in[i], in[i + 1]);
    }
    out[n - 1] = in[n - 1];
}

void filter5(const U8* in, U8* out, U32 n) {
    // The edge windows below read four samples.
    if (n < 4) {
        filter3(in, out, n);
        return;
    }
    out[0] = in[0];
    out[1] = median5(in[0], in[0], in[1], in[2], in[3]);
    for (U32 i = 2; i + 2 < n; ++i) {
        out[i] = median5(in[i - 2], in[i - 1], in[i], in[i + 1], in[i + 2]);
    }
    out[n - 2] = median5(in[n - 4], in[n - 3], in[n - 2], in[n - 1], in[n - 1]);
    out[n - 1] = in[n - 1];
}

void filter7(const U8* in, U8* out, U32 n) {
    if (n < U_MEDIAN_WINDOW7) {
        return;
    }
    // The window centred on sample 0: sample 0 stands in for positions -3 .. -1.
    // Each entry carries its position, so the sample leaving the window is
    // found even among equal values.
    std::array<S32, U_MEDIAN_WINDOW7> index{};
    std::array<U8, U_MEDIAN_WINDOW7> value{};
    for (S32 k = 0; k < static_cast<S32>(U_MEDIAN_WINDOW7); ++k) {
        const S32 position = k - 3;
        const U8 v = in[position < 0 ? 0 : position];
        S32 j = k;
        for (; j > 0 && value[j - 1] > v; --j) {
            value[j] = value[j - 1];
            index[j] = index[j - 1];
        }
        value[j] = v;
        index[j] = position;
    }
    const S32 last = static_cast<S32>(n) - 1;
    for (S32 i = 0;; ++i) {
        out[i] = value[U_MEDIAN_WINDOW7 / 2];
        if (i == last) {
            break;
        }
        const S32 incoming = i + 4;
        U_MEDIAN_vReplace7(index.data(), value.data(), i - 3, incoming,
                           in[incoming > last ? last : incoming]);
    }
}

// Rank filter over a histogram of the window. The counts of the repeated end
// samples are added arithmetically, so a window far longer than the signal
// costs no more than the signal itself.
void filter_any(const U8* in, U8* out, U32 n, U32 window) {
    const S64 half = window / 2;
    const U64 rank = (static_cast<U64>(window) + 1) / 2;
    const S64 last = static_cast<S64>(n) - 1;
    for (S64 i = 0; i <= last; ++i) {
        std::array<U64, 256> histogram{};
        const S64 first = i - half;
        const S64 end = i + half;
        if (first < 0) {
            histogram[in[i]] += static_cast<U64>(-first);
        }
        if (end > last) {
            histogram[in[last]] += static_cast<U64>(end - last);
        }
        const S64 from = first < 0 ? 0 : first;
        const S64 to = end > last ? last : end;
        for (S64 k = from; k <= to; ++k) {
            ++histogram[in[k]];
        }
        U64 cumulative = 0;
        U32 v = 0;
        for (; v < 255; ++v) {
            cumulative += histogram[v];
            if (cumulative >= rank) {
                break;
            }
        }
        out[i] = static_cast<U8>(v);
    }
}

} // namespace

U32 u32FastMedian5(U32 a, U32 b, U32 c, U32 d, U32 e) {
    if (b < a) {
        std::swap(a, b);
    }
    if (d < c) {
        std::swap(c, d);
    }
    // The smaller of a and c lies below three others, so it is at best the
    // second smallest of five: drop it and keep its partner as a single.
    U32 p;
    U32 q;
    U32 single;
    if (a < c) {
        p = c;
        q = d;
        single = b;
    } else {
        p = a;
        q = b;
        single = d;
    }
    U32 r = single;
    U32 t = e;
    if (t < r) {
        std::swap(r, t);
    }
    // The median is now the second smallest of the sorted pairs (p, q), (r, t).
    if (p < r) {
        return q < r ? q : r;
    }
    return p < t ? p : t;
}

void U_MEDIAN_vReplace7(S32* ps32Index, U8* pu8Value, S32 s32Outgoing, S32 s32Incoming,
                        U8 u8Incoming) {
    U32 out = 0;
    while (out < U_MEDIAN_WINDOW7 && ps32Index[out] != s32Outgoing) {
        ++out;
    }
    if (out == U_MEDIAN_WINDOW7) {
        return;
    }
    U32 in = 0;
    while (in < U_MEDIAN_WINDOW7 && pu8Value[in] < u8Incoming) {
        ++in;
    }
    if (in > out) {
        // Entries between move down into the freed place.
        for (U32 k = out; k + 1 < in; ++k) {
            pu8Value[k] = pu8Value[k + 1];
            ps32Index[k] = ps32Index[k + 1];
        }
        in -= 1;
    } else {
        for (U32 k = out; k > in; --k) {
            pu8Value[k] = pu8Value[k - 1];
            ps32Index[k] = ps32Index[k - 1];
        }
    }
    pu8Value[in] = u8Incoming;
    ps32Index[in] = s32Incoming;
}

void U_MEDIAN_vFilter(const U8* pu8In, U8* pu8Out, U32 u32Length, U32 u32WindowLength) {
    switch (u32WindowLength) {
    case 3:
        filter3(pu8In, pu8Out, u32Length);
        break;
    case 5:
        filter5(pu8In, pu8Out, u32Length);
        break;
    case 7:
        filter7(pu8In, pu8Out, u32Length);
        break;
    default:
        filter_any(pu8In, pu8Out, u32Length, u32WindowLength);
        break;
    }
}
