// The tide library's calendar and number helpers, and its astronomy: Julian
// days, the date gate of every prediction, the no-value marker, sun and moon
// altitude searches and the principal moon phases.
#pragma once

#include "chartinfo/tides/gp_tc.h"
#include "chartinfo/tides/tc_data.h"

#include <cmath>
#include <limits>

// 2000-01-01 00:00 UTC in seconds since 1970: the harmonic engine's origin.
constexpr SLONG TC_EPOCH_2000 = 946684800;

// ------------------------------------------------------------ conversions
// A card value truncated toward zero into an integer type, held at the
// type's limits (and 0 for a NaN) instead of an undefined conversion.
template <typename T> T tc_truncate(FLOAT v) {
    if (v != v) return 0;
    v = std::trunc(v);
    if (v >= (FLOAT)std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    if (v <= (FLOAT)std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    return (T)v;
}

FLOAT tc_time_t2julian(FLOAT seconds);
FLOAT tc_julian2time_t(FLOAT jd);
fixed tc_ToFixed(FLOAT x);
FLOAT tc_ToFLOAT(fixed x);
SINT IsNaF(const FLOAT* value);
FLOAT tc_NaF(); // the no-value marker: all eight bytes 0xFF
// Reads one single from the cursor and tells whether it is the marker.
SINT IsNaN(const UCHAR** cursor, FLOAT* value);
ERRORCODE tc_SplitDateTime(const UT_DATETIME* datetime, UT_DATE* date, UT_TIME* time, SINT* month,
                           SINT* day);
// TC_ERR_DATE when the date does not convert or lies after TC_LAST_DATE.
ERRORCODE tc_CheckLastDate(UT_DATE date);
ERRORCODE tc_InitGlobalsStruct(TC_GLOBALS* g, SINT kind, BPTABLE* table);

// ------------------------------------------------------------- astronomy
FLOAT tc_lst(FLOAT jd, FLOAT longitude_hours_west);
void tc_lpsun(FLOAT jd, FLOAT* ra, FLOAT* dec);
void tc_lpmoon(FLOAT jd, FLOAT latitude, FLOAT sidereal, FLOAT* ra, FLOAT* dec);
FLOAT tc_altit(FLOAT dec, FLOAT hour_angle, FLOAT latitude);
FLOAT tc_atan_circ(FLOAT x, FLOAT y);
FLOAT tc_body_altitude(FLOAT jd, FLOAT latitude, FLOAT longitude_hours_west, SINT body);
// The JD near start at which the body reaches altitude, or -1e10 and
// TC_ERR_NO_CONVERGE.
ERRORCODE tc_jd_sun_alt(FLOAT altitude, FLOAT start, FLOAT latitude, FLOAT longitude_hours_west,
                        SINT body, FLOAT* jd, SINT* rising);
ERRORCODE tc_next_sun_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction,
                            SINT* rising);
ERRORCODE tc_next_moon_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction,
                             SINT* rising);
ERRORCODE tc_find_next_body_event(FLOAT* jd, FLOAT latitude, FLOAT longitude, SINT direction,
                                  SINT body, SINT* rising);
SINT tc_sign(FLOAT x);
// JD (dynamical time) of phase 0..3 of lunation n, lunation 0 being the new
// moon of JD 2415020.75933.
FLOAT tc_flmoon(SINT n, SINT phase);

// -------------------------------------------- principal phases (seconds since 2000)
U32 moon_approximated_phase(SINT k);
U32 next_moon_phase(U32 s, SINT* phase);
U32 previous_moon_phase(U32 s, SINT* phase);
fixed moon_phase_fraction(U32 s);
