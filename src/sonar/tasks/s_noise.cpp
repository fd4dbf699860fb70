// Noise measure.
#include "sonar/tasks/s_noise.h"

#include <algorithm>

U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* pPing, U8* pu8Max) {
    const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    if (pu8Max) *pu8Max = 0;
    if (n == 0) return 0;
    // The first 832 us after the transmit are ring-down.
    const U32 period = pPing->u32SamplePeriodMicroSeconds;
    const U32 skip = std::min(n - 1, period ? 832 / period : 0);
    U64 sum = 0;
    U8 peak = 0;
    for (U32 i = skip; i < n; ++i) {
        sum += pPing->pu8RawSonarData[i];
        peak = std::max(peak, pPing->pu8RawSonarData[i]);
    }
    if (pu8Max) *pu8Max = peak;
    return static_cast<U8>(std::min<U64>(sum / (n - skip), 255));
}
