// A matched filter that correlates a sample column with a weight row chosen
// by the length of the transmitted pulse.
#pragma once

#include "core/runtime/types.h"

constexpr U32 MATCHED_FILTER_ROWS = 127;
constexpr U32 MATCHED_FILTER_TAPS = 64;

// Row r holds the weights of a filter r + 1 samples long, in 1/128.
extern const S8 (*const as8FilterWeights)[MATCHED_FILTER_TAPS];

// Filters u32OutLength samples; input and output may be the same buffer.
void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength,
                             U32 u32TxFrequencyHertz, U8 u8TxCycles, U8 u8PulseStretchingFactor);
