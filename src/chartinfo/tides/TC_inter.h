// The harmonic engines' face towards the request operations: local instants
// (seconds since 1970 of the local date and time read as UTC) in and out,
// long requests cut into blocks, internal units turned into doubles.
// Records are filled in an intermediate form: Time holds the local instant
// (read it back with tc_record_instant), Direction arc-minutes.
#pragma once

#include "chartinfo/tides/TC_NOAA.h"

inline U32 tc_record_instant(UT_TIMEOFS time) {
    return (U32)time;
}

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_STATION* s, U32 start, U32 step, SINT count,
                                        TIDE* out, SINT* values, fixed* ratios);
ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_TIDE_DATA* s, U32 start, U32 step,
                                          SINT count, TIDE* out, SINT* values, fixed* ratios);
ERRORCODE TC_next_primary_tides(const HARMONIC_STATION* s, U32 start, TIDE* out, SINT count,
                                fixed* ratios);
ERRORCODE TC_next_secondary_tides(const SECONDARY_TIDE_DATA* s, U32 start, TIDE* out, SINT count,
                                  fixed* ratios);
ERRORCODE TC_compute_primary_current_array(const CURRENT_STATION* s, U32 start, U32 step,
                                           SINT count, CURRENT* out, SINT* values);
ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT_DATA* s, U32 start, U32 step,
                                             SINT count, CURRENT* out, SINT* values, fixed* ratios);
ERRORCODE TC_next_primary_currents(const CURRENT_STATION* s, U32 start, CURRENT* out, SINT count,
                                   fixed* ratios);
ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT_DATA* s, U32 start, CURRENT* out,
                                     SINT count, fixed* ratios);
ERRORCODE TC_compute_primary_rotary_array(const ROTARY_STATION* s, U32 start, U32 step, SINT count,
                                          CURRENT* out, current_data* samples, fixed* ratios);
ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT_DATA* s, U32 start, U32 step,
                                            SINT count, CURRENT* out, current_data* samples,
                                            UINT* types, fixed* ratios);
ERRORCODE TC_next_primary_rotaries(const ROTARY_STATION* s, U32 start, CURRENT* out, SINT count,
                                   fixed* ratios);
ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT_DATA* s, U32 start, CURRENT* out,
                                     SINT count, fixed* ratios);
ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAMETERS* p, U32 start, U32 step,
                                           SINT count, TIDE* out, SINT* values);
ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAMETERS* p, U32 start, TIDE* out, SINT count);
fixed TC_moon_phase_fraction(U32 local);
ERRORCODE TC_next_moon_phase(U32 local, U32* instant, SINT* phase);
ERRORCODE TC_previous_moon_phase(U32 local, U32* instant, SINT* phase);
