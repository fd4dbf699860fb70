// The chart-library family's own string, calendar and number routines.
//
// Dates are UT_DATE (DDMMYY; a year below 70 is 20YY), times UT_TIME
// (HHMMSS), offsets UT_TIMEOFS (signed HHMMSS with up to four digits of
// hours). Seconds count from 1970-01-01 00:00:00 UTC in 32 signed bits, so
// the calendar ends at 2038-01-19 03:14:07. The calendar routines return 0
// on success, 1 for an invalid date or time, 2 out of range, 3 when no
// second matches exactly or the result is negative, 4 for negative seconds.
// Nothing here keeps state: any task may call any routine at any time.
#pragma once

#include "core/runtime/types.h"

// ------------------------------------------------------------- strings
// Zero-terminated 8-bit strings; the destination must have room.

char* ut_strcpy(char* pDest, const char* pSrc);
// At most n characters, then always a terminator (n + 1 bytes); n <= 0
// writes nothing.
char* ut_strncpy(char* pDest, const char* pSrc, SINT n);
char* ut_strcat(char* pDest, const char* pSrc);
// Appends at most n characters and a terminator; n <= 0 changes nothing.
char* ut_strncat(char* pDest, const char* pSrc, SINT n);
SINT ut_strlen(const char* pStr);
// 0 when equal, else the difference of the first differing characters
// taken as signed 8-bit values.
SINT ut_strcmp(const char* pA, const char* pB);
SINT ut_stricmp(const char* pA, const char* pB);
// At most n characters ignoring ASCII case: the difference of the last
// compared characters (0 when they matched); n < 1 gives 0.
SINT ut_strnicmp(const char* pA, const char* pB, SINT n);
// value in base 2, 10 or 16 ("a" to "f"); base 10 signed, the others
// unsigned. Room for 34 bytes. Returns the buffer, or null for another base.
char* ut_itoa(SINT value, char* pBuffer, SINT base);

// ------------------------------------------------------------ calendar

// Broken-down time: month 0-11, year since 1900, day of year 0-365; the
// weekday is not computed.
typedef struct tag_ut_tm {
    SINT tm_sec;
    SINT tm_min;
    SINT tm_hour;
    SINT tm_mday;
    SINT tm_mon;
    SINT tm_year;
    SINT tm_wday;
    SINT tm_yday;
} UT_TM;

BOOL ut_yearisleap(SINT year);
SINT ut_dateisvalid(UT_DATE date);
SINT ut_timeisvalid(UT_TIME time);
SINT ut_mkdatetime(UT_DATETIME* dt, UT_DATE date, UT_TIME time);
SINT ut_gettime(UT_DATETIME dt, UT_TIME* time);
SINT ut_getdate(UT_DATETIME dt, UT_DATE* date);
SINT ut_gethour(UT_TIME time, SINT* hour);
SINT ut_getmin(UT_TIME time, SINT* min);
SINT ut_getsec(UT_TIME time, SINT* sec);
SINT ut_getday(UT_DATE date, SINT* day);
SINT ut_getmonth(UT_DATE date, SINT* month);
SINT ut_getyear(UT_DATE date, SINT* year);
SINT ut_getcompleteyear(UT_DATE date, SINT* year);
SINT ut_calcsUTCdate(SLONG days, UT_TM* tm);
SINT ut_calcsdate(SINT year, SINT yday, UT_TM* tm);
SINT ut_calcstime(SLONG seconds, UT_TM* tm);
SINT ut_gmtime(SLONG seconds, UT_TM* tm);
SINT ut_yearofuttimet(SLONG seconds, SINT* year);
// Seconds of a broken-down time; 3 when no second of the range matches it
// exactly (an invalid date or time among them).
SINT ut_tm2gmt(SLONG* seconds, const UT_TM* tm);
// Date and time of seconds + offset; 4 when negative, 2 past the range.
SINT ut_time2date(SLONG seconds, UT_DATE* date, UT_TIME* time, SLONG offset);
// Seconds of the date and time minus the offset. An invalid date or time,
// or a result past the range, gives 3 and leaves *seconds alone; a negative
// result is stored and reported as 3.
SINT ut_date2time(SLONG offset, UT_DATE date, UT_TIME time, SLONG* seconds);
UT_TIMEOFS ut_secstotimeofs(SLONG seconds);
SLONG ut_timeofstosecs(UT_TIMEOFS offset);
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b);

// -------------------------------------------------------------- numbers

// Formats value by the one conversion of format ("%" fill width "."
// precision letter; text before it is copied, text after it is not) with
// the last digit rounded half up on the scaled magnitude. Returns the
// characters written, or 0 (and an unterminated prefix) for a format with
// no valid conversion. A value that is not a number, or infinite, prints
// as 0 (with its sign). The buffer needs the prefix, a sign, the point and
// up to 309 + precision digits.
SINT ut_sprintf(char* pBuffer, const char* pFormat, DOUBLE value);
