// Time-varied gain: the coprocessor's raw samples carry an attenuation that
// falls with the time since the transmission; the gain-corrected samples
// have it taken off again (and put back by the simulator). One pass per
// ping, integer arithmetic, no locks.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

typedef enum : U32 { WATER_FRESH = 0, WATER_SALT_DEEP = 1, WATER_SALT_SHALLOW = 2 } WATER_TYPE;

// An attenuation that holds for a stretch of echo time.
typedef struct {
    U8 u8Attenuation;
    U32 u32RunLengthMicroSeconds;
} ATT_DEPTH_PAIR;

// A curve as a run-length list, stretches in time order.
typedef struct {
    U32 u32TableLength;
    const ATT_DEPTH_PAIR* pAttDepthTable;
} RLE_TVG_DESCRIPTOR;

extern const RLE_TVG_DESCRIPTOR DefaultTvg50kHzTable;
extern const RLE_TVG_DESCRIPTOR DefaultTvg83kHzTable;
extern const RLE_TVG_DESCRIPTOR DefaultTvg200kHzTable;
extern const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTable;
extern const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTable;
// The curves in use, one per frequency band (the built-in ones at start).
extern const RLE_TVG_DESCRIPTOR* pTvg50kHzTable;
extern const RLE_TVG_DESCRIPTOR* pTvg83kHzTable;
extern const RLE_TVG_DESCRIPTOR* pTvg200kHzTable;
extern const RLE_TVG_DESCRIPTOR* pTvg455kHzTable;
extern const RLE_TVG_DESCRIPTOR* pTvg800kHzTable;

// Suppression levels run from 1 to 10.
constexpr U8 TVG_SUPPRESSION_LEVELS = 10;
// Extra surface-clutter suppression covers the first 8.192 ms.
constexpr U32 TVG_SUPPRESSION_MICROSECONDS = 8192;

// The curve for a transmit frequency.
const RLE_TVG_DESCRIPTOR* S_TVG_pGetCurve(U32 u32TransmitFrequencyHertz);

// Writes the ping's u32NumberOfSamples gain-corrected samples. u32TvgScale
// scales the attenuation by u32TvgScale / 1024 (0: unscaled). A suppression
// level outside 1 to 10 is held to the nearest level.
void S_TVG_TvgRawSonar(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                       U8 u8SuppressionLevel, BOOLEAN bUseSuppression, WATER_TYPE eWaterType,
                       U32 u32TvgScale);
// The inverse, for synthetic pings: 0 stays 0, others gain the attenuation
// (at most 255). pu8TvgdData and pu8RawData may be the same buffer.
void S_TVG_ReverseTvgSonar(const PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData);
