// The fast resampler that maps a run of samples onto a run of pixels:
// stretching repeats samples, shrinking keeps the strongest sample of each
// stretch so small strong echoes survive. Runs in the caller's thread; no
// locks, no allocation.
#pragma once

#include "core/runtime/types.h"

// Maps u32InputLength inputs onto u32OutputLength outputs; only the first
// u32ExtentOfInputData inputs hold data, outputs that map beyond them are 0.
void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData,
                               U8* pu8OutData, U32 u32OutputLength);
// The largest byte from the first to the last element inclusive; 0 when the
// last comes before the first.
U8 S_FRESAMPLE_u8FindMax(const U8* pu8FirstElement, const U8* pu8LastElement);
