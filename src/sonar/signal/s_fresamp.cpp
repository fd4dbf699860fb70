// The fast resampler. The step between outputs is a 17.15 fixed-point
// count of inputs, so no division is made per sample.
#include "sonar/signal/s_fresamp.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr U32 kFractionBits = 15;

} // namespace

U8 S_FRESAMPLE_u8FindMax(const U8* pu8FirstElement, const U8* pu8LastElement) {
    if (pu8LastElement < pu8FirstElement) return 0;
    // A plain reduction: the compiler turns it into byte-maximum vector
    // instructions for long stretches.
    U8 best = 0;
    for (const U8* p = pu8FirstElement; p <= pu8LastElement; ++p)
        best = std::max(best, *p);
    return best;
}

void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData,
                               U8* pu8OutData, U32 u32OutputLength) {
    const U32 in = u32InputLength;
    const U32 extent = u32ExtentOfInputData;
    const U32 out = u32OutputLength;
    if (out == 0) return;
    if (in == 0 || extent == 0) {
        std::memset(pu8OutData, 0, out);
        return;
    }
    U32 k = 0;
    if (in == out) {
        const U32 n = std::min(out, extent);
        std::memcpy(pu8OutData, pu8InData, n);
        k = n;
    } else {
        const U64 step = (static_cast<U64>(in) << kFractionBits) / out;
        // Inputs past the data, or past the run asked for, are absent.
        const U32 last_input = std::min(in, extent) - 1;
        if (in < out) {
            U64 pos = 0;
            for (; k < out; ++k, pos += step) {
                const U64 index = pos >> kFractionBits;
                if (index > last_input) break;
                pu8OutData[k] = pu8InData[index];
            }
        } else {
            U64 start = 0;
            U64 end_pos = step;
            for (; k < out && start <= last_input; ++k, end_pos += step) {
                const U64 end = std::min<U64>(end_pos >> kFractionBits, last_input);
                pu8OutData[k] =
                    start <= end ? S_FRESAMPLE_u8FindMax(pu8InData + start, pu8InData + end) : 0;
                start = std::max(start, end + 1);
            }
        }
    }
    if (k < out) std::memset(pu8OutData + k, 0, out - k);
}
