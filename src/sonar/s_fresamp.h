// Fast resampling of a run of samples onto a run of pixels.
#pragma once

#include "core/types.h"

// Maps u32InputLength samples onto u32OutputLength outputs: repeats samples
// when stretching, keeps the largest of each stretch when shrinking. Only
// the first u32ExtentOfInputData inputs hold data; outputs beyond it are 0.
void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData,
                               U8* pu8OutData, U32 u32OutputLength);
