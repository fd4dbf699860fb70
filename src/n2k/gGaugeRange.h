// The gauge scales by item and display unit.
#pragma once

#include "core/runtime/datatypes.h"
#include "n2k/datadict.h"

typedef struct {
    F32 fMin;
    F32 fMax;
    UNIT_TYPE unit;
    DATA_ID item;
} GAUGE_RANGE;

constexpr U32 N2K_GAUGE_RANGES = 48;
extern const GAUGE_RANGE sGaugeRange[N2K_GAUGE_RANGES];

// The first row of the item and unit, each end cut toward zero; FALSE with
// the outputs untouched when none.
BOOLEAN bGetRange(U32 item, U32 unit, S32* pMin, S32* pMax);
