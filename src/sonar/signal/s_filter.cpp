// Return filters.
#include "sonar/signal/s_filter.h"

#include <algorithm>
#include <cstring>

namespace {

// One row per beam 0 to 3, and one for the short transmission's pings.
constexpr U32 kRows = 5;
U8 s_u8ExponentialAverageData[kRows][PING_MAX_SAMPLES];

int row_of(BEAM b) {
    if (b <= 3) return b;
    return b == BEAM_SHORT_TRANSMIT ? 4 : -1;
}

// A new echo may rise at most a quarter above the previous ping's value.
U8 two_of_two(U8 in, U8 prev) {
    return in < ((prev * 5) >> 2) ? in : prev;
}

} // namespace

void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput,
                          U8* pu8Output) {
    for (U32 i = 0; i < u32NumberOfSamples; ++i) {
        const U8 in = pu8Input[i];
        pu8Output[i] = two_of_two(in, pu8PrevInput[i]);
        pu8PrevInput[i] = in;
    }
}

void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn,
                            U8* pu8FilterOut, U8 u8NoiseLevel) {
    for (U32 i = 0; i < u32NumberOfSamples; ++i)
        pu8FilterOut[i] = pu8NoiseIn[i] < u8NoiseLevel ? 0 : pu8FilterIn[i];
}

void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData,
                                     U8* pu8FilteredData, U8* pu8PreviousRawData,
                                     BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel) {
    for (U32 i = 0; i < u32NumberOfSamples; ++i) {
        const U8 raw = pu8RawSonarData[i] < u8BackgroundNoiseLevel ? 0 : pu8RawSonarData[i];
        pu8FilteredData[i] =
            b2Of2FilterActive && raw ? two_of_two(raw, pu8PreviousRawData[i]) : raw;
        pu8PreviousRawData[i] = raw;
    }
}

void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam,
                                         const U8* pu8RawSonarData, U8* pu8DecayedAverageData,
                                         U8 u8AveragingFactor) {
    const int row = row_of(Beam);
    if (!pu8RawSonarData || !pu8DecayedAverageData || u8AveragingFactor <= 1 ||
        u32NumberOfSamples == 0 || row < 0)
        return;
    const U32 f = u8AveragingFactor;
    U8* avg = s_u8ExponentialAverageData[row];
    const U32 n = std::min(u32NumberOfSamples, PING_MAX_SAMPLES);
    // x / f as (x * ceil(2^32 / f)) >> 32, exact here: the error term is
    // below x * f / 2^32 < 1 / f for every x under 2^16 (at most 255 x 254).
    const U64 reciprocal = ((U64{1} << 32) + f - 1) / f;
    auto divide = [reciprocal](U32 x) { return static_cast<U32>((x * reciprocal) >> 32); };
    for (U32 i = 0; i < n; ++i) {
        const U8 v = static_cast<U8>(divide((f - 1) * avg[i]) + divide(pu8RawSonarData[i]));
        avg[i] = v;
        pu8DecayedAverageData[i] = v;
    }
}

void S_FILTER_vInitExponentialAverageData(void) {
    memset(s_u8ExponentialAverageData, 0, sizeof s_u8ExponentialAverageData);
}
