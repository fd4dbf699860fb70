// Calendar and number helpers of the tide library.

#include "chartinfo/tides/tc_priv.h"

#include <cmath>
#include <cstring>

FLOAT tc_time_t2julian(FLOAT seconds) {
    return 2440587.5 + seconds / 86400.0;
}

FLOAT tc_julian2time_t(FLOAT jd) {
    return std::trunc((jd - 2440587.5) * 86400.0);
}

fixed tc_ToFixed(FLOAT x) {
    FLOAT v = x > 0 ? x * 65536.0 + 0.5 : x * 65536.0 - 0.5;
    // Values beyond the 16.16 range saturate rather than invoke undefined
    // conversion; no caller's card value comes near them.
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return (fixed)0x80000000u;
    return (fixed)v;
}

FLOAT tc_ToFLOAT(fixed x) {
    return x / 65536.0;
}

FLOAT tc_NaF() {
    FLOAT v;
    std::memset(&v, 0xFF, sizeof v);
    return v;
}

SINT IsNaF(const FLOAT* value) {
    static const unsigned char marker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return std::memcmp(value, marker, sizeof marker) == 0 ? 1 : 0;
}

SINT IsNaN(const UCHAR** cursor, FLOAT* value) {
    *value = ch_ReadFloatCache(cursor);
    return IsNaF(value);
}

ERRORCODE tc_SplitDateTime(const UT_DATETIME* datetime, UT_DATE* date, UT_TIME* time, SINT* month,
                           SINT* day) {
    if (datetime != nullptr) {
        ut_getdate(*datetime, date);
        if (time != nullptr) ut_gettime(*datetime, time);
    }
    if (tc_CheckLastDate(*date) != TC_SUCCESS) return TC_ERR_DATE;
    SLONG seconds = 0;
    ut_date2time(0, *date, 0, &seconds);
    if (seconds <= 949363199) return TC_ERR_EARLY_DATE; // before 1 February 2000
    if (month != nullptr && day != nullptr) {
        *month = (SINT)((*date % 10000) / 100);
        *day = (SINT)(*date / 10000);
    }
    return TC_SUCCESS;
}

ERRORCODE tc_CheckLastDate(UT_DATE date) {
    SLONG seconds = 0;
    if (ut_date2time(0, date, 0, &seconds) != 0 || seconds > TC_LAST_DATE) return TC_ERR_DATE;
    return TC_SUCCESS;
}

ERRORCODE tc_InitGlobalsStruct(TC_GLOBALS* g, SINT /*kind*/, BPTABLE* table) {
    std::memset(g, 0, sizeof *g);
    g->bptable = table;
    for (int i = 2; i < 8; ++i)
        g->secondary_raw[i] = 0;
    g->local_correction = 0;
    return TC_SUCCESS;
}
