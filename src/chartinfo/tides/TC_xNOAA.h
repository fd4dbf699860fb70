// Requests of the harmonic method on a loaded station: the day's events, a
// series at steps of 3 minutes, and one value, in the user's local time.
#pragma once

#include "chartinfo/tides/tc_data.h"

ERRORCODE tc_NOAADailyTides(TC_GLOBALS* g, SINT primary, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_NOAATides(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, SINT hours,
                       U16 step, TIDE* out);
ERRORCODE tc_NOAATide(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, TIDE* out);
ERRORCODE tc_NOAADailyCurrents(TC_GLOBALS* g, U32 reference, U16 method, UT_DATE date,
                               DAILY_CURRENTS* out);
ERRORCODE tc_NOAACurrents(TC_GLOBALS* g, U32 reference, U16 method, UT_DATE date, UT_TIME time,
                          SINT hours, U16 step, CURRENT* out);
ERRORCODE tc_NOAACurrent(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, CURRENT* out);
ERRORCODE tc_NOAADailySimpleCurrents(TC_GLOBALS* g, U32 reference, UT_DATE date,
                                     DAILY_CURRENTS* out);
ERRORCODE tc_NOAADailySecondaryCurrents(TC_GLOBALS* g, UT_DATE date, DAILY_CURRENTS* out);
// One rotary sample at seconds since 1970 minus station_offset, in the
// intermediate form (Time the local instant, Direction in arc-minutes).
ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_GLOBALS* g, SINT unused, SLONG instant, CURRENT* out);
