// The radar utility module: the range tables, the ranges each sensor model
// offers, and the default gain and STC per range for a model code. Pure
// tables and conversions, with no task behind them.
#pragma once

#include "core/runtime/types.h"

#include <array>

// Range indexes run from 0 (0.125 NM) to 16 (48 NM).
constexpr U32 RADAR_RANGE_COUNT = 17;
constexpr U32 RADAR_MAX_RANGE_IDX = RADAR_RANGE_COUNT - 1;

// One value per range index.
typedef struct {
    U32 Data[RADAR_RANGE_COUNT];
} RADAR_DEFAULT_TABLE;

extern const F32 s_RadarRangeInNMTable[RADAR_RANGE_COUNT];
// The operating ranges in metres: the nautical miles x 1852, rounded down.
extern const U32 s_aOpRangeValues[RADAR_RANGE_COUNT];
// Range rings that divide the picture at each range index.
extern const U8 s_au8NumberOfRangeRings[RADAR_RANGE_COUNT];

// The largest range index a sensor of this model code allows: 16 for code 10,
// 15 for code 14, 13 for any other.
U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode);
// The range in nautical miles of an index; an index above 16 is taken as 16.
F32 U_RADAR_fConvertIdxToRange(U32 u32Idx);
// The index whose table value is exactly the range, or 17 when none is.
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(F32 fRangeInNM);
// A range index read from storage, limited to the tables' 0 to 16.
U32 radar_range_idx_limited(U32 u32Idx);
// The default gain and STC tables of a model code.
void radar_default_tables(U32 u32ModelCode, RADAR_DEFAULT_TABLE* pGain, RADAR_DEFAULT_TABLE* pSTC);
