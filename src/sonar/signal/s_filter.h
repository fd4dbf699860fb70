// Return filters on one ping's samples: a two-of-two spike filter against
// the previous ping, noise blanking and a per-position exponential average
// over successive pings. Single passes, no allocation, no locks.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// out = in when in < (prev x 5) >> 2, else prev; prev then takes in.
void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput,
                          U8* pu8Output);
// out = 0 where the noise is below the level, else the filter input.
void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn,
                            U8* pu8FilterOut, U8 u8NoiseLevel);
void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData,
                                     U8* pu8FilteredData, U8* pu8PreviousRawData,
                                     BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel);
// new = ((f - 1) x old) / f + raw / f into the output and the beam's row.
// Beams 0 to 3 and 255 have rows; nothing happens for other beams, null
// buffers, f of 1 or less or no samples.
void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam,
                                         const U8* pu8RawSonarData, U8* pu8DecayedAverageData,
                                         U8 u8AveragingFactor);
void S_FILTER_vInitExponentialAverageData(void);
