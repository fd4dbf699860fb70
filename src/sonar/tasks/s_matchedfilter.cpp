// Matched filter.
#include "sonar/tasks/s_matchedfilter.h"

#include <algorithm>
#include <cstring>

namespace {

struct Rows {
    S8 w[MATCHED_FILTER_ROWS][MATCHED_FILTER_TAPS];
};

// The short filters are measured; longer ones follow one rule, built at
// compile time so every row keeps about unity gain (sum 130 in 1/128):
//  - a main lobe over the filter's length (at most the 64 taps) that decays
//    as 1 / (t + k), k a quarter of the length, flattening out further for
//    filters longer than the taps;
//  - the lobe is scaled to its share of the gain, floored, and the rounding
//    remainder goes one unit each to the first taps, so it still decays;
//  - filters shorter than 60 samples get a negative lobe of -7 just past
//    their length and a tail of +1 two and four taps later.
// The longest filter (127 samples) is measured again: 4, 2, then all 2.
consteval Rows build_rows() {
    Rows rows{};
    constexpr S8 kMeasured[5][12] = {
        {127},
        {99, 33, -6, 3, -1, 1, 0, 1},
        {82, 35, 16, -7, 2, 2, -1, 1, 1},
        {71, 34, 20, 9, -7, 1, 2, 1, -1, 0, 1},
        {63, 32, 21, 13, 6, -7, 0, 1, 1, 0, -1},
    };
    for (int r = 0; r < 5; ++r)
        for (int t = 0; t < 12; ++t)
            rows.w[r][t] = kMeasured[r][t];
    for (int r = 5; r < 126; ++r) {
        const int len = r + 1;
        const int taps = std::min<int>(len, MATCHED_FILTER_TAPS);
        const bool lobe = len < 60;
        const double k = len < 64 ? len / 4.0 : 16.0 + (len - 64) * (len - 64) / 2.0;
        const int gain = 130 + (lobe ? 5 : 0);
        double total = 0;
        for (int t = 0; t < taps; ++t)
            total += 1.0 / (t + k);
        int used = 0;
        for (int t = 0; t < taps; ++t) {
            rows.w[r][t] = static_cast<S8>(static_cast<int>(gain / (t + k) / total));
            used += rows.w[r][t];
        }
        for (int t = 0; t < gain - used; ++t)
            ++rows.w[r][t];
        if (lobe) {
            rows.w[r][len] = -7;
            rows.w[r][len + 2] = 1;
            rows.w[r][len + 4] = 1;
        }
    }
    rows.w[126][0] = 4;
    for (U32 t = 1; t < MATCHED_FILTER_TAPS; ++t)
        rows.w[126][t] = 2;
    return rows;
}

constexpr Rows kRows = build_rows();

} // namespace

const S8 (*const as8FilterWeights)[MATCHED_FILTER_TAPS] = kRows.w;

void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength,
                             U32 u32TxFrequencyHertz, U8 u8TxCycles, U8 u8PulseStretchingFactor) {
    const U64 f = u32TxFrequencyHertz;
    U64 n = 0;
    if (f)
        n = (static_cast<U64>(u8PulseStretchingFactor) * u8TxCycles * 1000000 + 832 * f) /
            (1664 * f);
    n = std::min<U64>(n, MATCHED_FILTER_ROWS);
    if (n <= 1) {
        if (pu8Input != pu8Output) memmove(pu8Output, pu8Input, u32OutLength);
        return;
    }
    const S8* w = kRows.w[n - 1];
    // Each output reads input at its own index and above only, so filtering
    // in place gives the same result.
    for (U32 i = 0; i < u32OutLength; ++i) {
        const U32 taps = std::min<U32>(MATCHED_FILTER_TAPS, u32OutLength - i);
        S32 acc = 0;
        for (U32 t = 0; t < taps; ++t)
            acc += w[t] * static_cast<S32>(pu8Input[i + t]);
        pu8Output[i] = acc > 32767 ? 255 : acc < -127 ? 0 : static_cast<U8>(acc / 128);
    }
}
