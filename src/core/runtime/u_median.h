// Median filters for byte signals.
#pragma once

#include "core/runtime/types.h"

// The median (third smallest) of five values, in at most six comparisons.
U32 u32FastMedian5(U32 a, U32 b, U32 c, U32 d, U32 e);

// Number of entries of the sliding window kept sorted by U_MEDIAN_vReplace7;
// its median is entry U_MEDIAN_WINDOW7 / 2.
constexpr U32 U_MEDIAN_WINDOW7 = 7;

// In a window of seven samples sorted by value (ps32Index holds each entry's
// sample index, pu8Value its value), replaces the sample whose index is
// s32Outgoing by the sample s32Incoming of value u8Incoming, keeping the
// window sorted. A window without s32Outgoing is left as it is.
void U_MEDIAN_vReplace7(S32* ps32Index, U8* pu8Value, S32 s32Outgoing, S32 s32Incoming,
                        U8 u8Incoming);

// Median-filters u32Length samples of pu8In into pu8Out (u32Length bytes;
// the buffers must not overlap).
// - Window 3 and 5: the end samples are copied; the windows next to the ends
//   of a window 5 repeat the end sample. A signal of fewer than 4 samples is
//   filtered with the window of 3.
// - Window 7: samples beyond either end repeat the end sample; a signal of
//   fewer than 7 samples leaves pu8Out untouched.
// - Any other window L: output i is the value of rank (L + 1) / 2 among the
//   samples i - L / 2 .. i + L / 2, where positions before the start count
//   sample i and positions beyond the end count the last sample (an even L
//   therefore counts L + 1 samples).
// Reentrant.
void U_MEDIAN_vFilter(const U8* pu8In, U8* pu8Out, U32 u32Length, U32 u32WindowLength);
