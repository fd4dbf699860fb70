// The BA (Admiralty simplified harmonic) tide engine: the day's parameters
// of a standard port, its heights and its high and low waters. Instants are
// seconds since 2000-01-01 in the station's time; heights integer mm.
#pragma once

#include "chartinfo/tides/TC_comm.h"

typedef struct {
    SINT16 constant; // mm
    SINT count;
    tide_component* components;
} BA_GROUP;

typedef struct {
    BA_GROUP groups[3];
    tide_component storage[20];
    HARMONIC_STATION stations[3]; // the groups as harmonic stations for the sums
} BA_COEFFICIENTS;

ERRORCODE tc_GetTideParamByDate(BA_TIDE_STATION* station, UT_DATE date, UT_TIME time,
                                BA_TIDE_PARAMETERS* out);
ERRORCODE tc_BA_Mean_Level(SLONG time_offset, UT_DATE date, UT_TIME time, const FLOAT* table,
                           FLOAT* level);
ERRORCODE ddays(SLONG time_offset, UT_DATE date_a, UT_TIME time_a, UT_DATE date_b, UT_TIME time_b,
                SINT* days);
void build_ba_coefficients(const BA_TIDE_PARAMETERS* p, BA_COEFFICIENTS* out);
void sum_ba_components(const HARMONIC_STATION* group, const TIDE_PAIR* pairs, U32 t, fixed* sine,
                       fixed* cosine);
fixed compute_ba_tide(const BA_TIDE_PARAMETERS* p, const BA_COEFFICIENTS* c,
                      const TIDE_PAIR pairs[3][10], U32 t);
S32 ba_compute_primary_tide(const BA_TIDE_PARAMETERS* p, U32 t);
void ba_compute_primary_tide_array(const BA_TIDE_PARAMETERS* p, U32 start, U32 step, SINT count,
                                   S32* out);
// Event 0 high water, 1 low water, 6 none within 40 hours.
void ba_next_primary_tide(S32* event, U32* instant, const BA_TIDE_PARAMETERS* p, U32 t);
