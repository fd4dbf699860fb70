// BA method requests: a port's day of high and low waters, heights at steps
// and at one moment, standard and secondary ports; tidal streams from hourly
// tables hung on the standard port's high waters.
#pragma once

#include "chartinfo/tides/tc_data.h"

ERRORCODE tc_BADailyTides(BA_TIDE_STATION* st, SINT primary, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_BATides(BA_TIDE_STATION* st, SINT primary, UT_DATE date, UT_TIME time, SINT hours,
                     U16 step, TIDE* out);
ERRORCODE tc_BATide(BA_TIDE_STATION* st, SINT primary, UT_DATE date, UT_TIME time, TIDE* out);
ERRORCODE tc_GetHWTides(BA_TIDE_STATION* st, UT_DATE date, SINT* count, SLONG instants[3]);
ERRORCODE tc_GetBABigEvents(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, TIDE* before,
                            TIDE* after);
ERRORCODE tc_SetBASecHeight(BA_TIDE_STATION* st, TIDE* event);
ERRORCODE tc_GetBASecWaterTime(BA_TIDE_STATION* st, TIDE* event, SINT high);
ERRORCODE tc_GetBABigSec(BA_TIDE_STATION* st, UT_DATE date, TIDE* event);
ERRORCODE tc_BASecondaryDailyTides(BA_TIDE_STATION* st, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_BASecondaryTides(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                              TIDE* out);
ERRORCODE tc_BASecondaryTide(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, TIDE* out);

ERRORCODE tc_BADailyCurrents(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date,
                             DAILY_CURRENTS* out);
ERRORCODE tc_BACurrents(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time,
                        SINT hours, U16 step, CURRENT* out);
ERRORCODE tc_BACurrent(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time,
                       CURRENT* out);
ERRORCODE tc_DaySpringNeapRatio(BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time, SINT* phase,
                                FLOAT* ratio);
ERRORCODE tc_FindBACurrentOffsets(const BA_CURRENT_STATION* cs, SINT phase, FLOAT ratio, SINT* s1,
                                  SINT* m1, SINT* s2, SINT* m2);
ERRORCODE tc_BADayCurrent(const BA_CURRENT_STATION* cs, SINT k, SINT phase, FLOAT ratio,
                          CURRENT* out, SINT* hour);
// Event code of an event at table hour k, merged with the previous event
// (prev may be null) when both stand for the same moment of the cycle.
void tc_BACurrentType(CURRENT* event, SINT k, CURRENT* previous, SINT previous_k, SINT s1, SINT m1,
                      SINT s2, SINT m2);
ERRORCODE tc_CheckBACurrent(const BA_CURRENT_STATION* cs);
ERRORCODE subtract_days(SLONG time_offset, UT_DATE* date, UT_TIME* time, SINT days);
