// Public interface of the tide and current library: daily events, series and
// single values of a port's tide or current station, the library settings,
// and sun and moon events. Every call takes the caller's BPTABLE of the open
// card file; results are local time (LocalTimeOffset) and metres, knots and
// degrees.
#pragma once

#include "chartinfo/tides/tc_data.h"

// Instants cross the interface as 32-bit seconds since 1970, which end at
// 2038-01-19 03:14:07 UTC. A query reaches up to two days past its date (a
// 25-hour series begun late in the day, the event windows of secondary
// stations, the local offset), so the last date served is 2038-01-16: its
// midnight in seconds since 1970. Later dates are refused as not converting.
constexpr SLONG TC_LAST_DATE = 2147212800;

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* table, SINT port, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* table, SINT port, UT_DATE date, DAILY_CURRENTS* out);
// hours * 20 / step records (step in units of 3 minutes); out must hold them.
ERRORCODE tc_GetTidesByPortCode(BPTABLE* table, SINT port, UT_DATETIME start, SINT hours, U16 step,
                                TIDE* out);
ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* table, SINT port, UT_DATETIME start, SINT hours,
                                   U16 step, CURRENT* out);
ERRORCODE tc_GetTideByPortCode(BPTABLE* table, SINT port, UT_DATETIME when, TIDE* out);
ERRORCODE tc_GetCurrentByPortCode(BPTABLE* table, SINT port, UT_DATETIME when, CURRENT* out);

ERRORCODE tc_DailyTidesByPortName(BPTABLE* table, const char* name, UT_DATE date, DAILY_TIDES* out);
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* table, const char* name, UT_DATE date,
                                     DAILY_CURRENTS* out);
ERRORCODE tc_GetTidesByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours,
                                U16 step, TIDE* out);
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours,
                                   U16 step, CURRENT* out);
ERRORCODE tc_GetTideByPortName(BPTABLE* table, const char* name, UT_DATETIME when, TIDE* out);
ERRORCODE tc_GetCurrentByPortName(BPTABLE* table, const char* name, UT_DATETIME when, CURRENT* out);

ERRORCODE tc_SetLocalTimeOffset(BPTABLE* table, UT_TIMEOFS offset);
ERRORCODE tc_SetMagneticVariation(BPTABLE* table, FLOAT degrees);
ERRORCODE tc_GetTimeMeridian(BPTABLE* table, SINT port, SINT current, SLONG* offset);
// A direction with the magnetic variation added, in 0 .. 360.
ERRORCODE tc_MagneticVariation(FLOAT direction, FLOAT variation, FLOAT* out);

// Sun and moon events of a local day at a position (degrees, north and east
// positive); the offset is the local time offset in seconds.
ERRORCODE tc_GetSunriseSunset(SLONG offset, UT_DATE date, FLOAT latitude, FLOAT longitude,
                              UT_TIME* sunrise, UT_TIME* sunset);
ERRORCODE tc_GetMoonriseMoonset(SLONG offset, UT_DATE date, FLOAT latitude, FLOAT longitude,
                                UT_TIME* moonrise, UT_TIME* moonset);
// Phase codes: 0 new moon, 1 first quarter, 2 full moon, 3 last quarter.
ERRORCODE tc_GetMoonPhase(SLONG offset, UT_DATETIME when, SINT* phase);
ERRORCODE tc_GetPrevMoonPhase(SLONG offset, UT_DATETIME* when, SINT* phase);
ERRORCODE tc_GetNextMoonPhase(SLONG offset, UT_DATETIME* when, SINT* phase);
