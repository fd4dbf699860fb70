// Date and time utilities the tide library reads through, as the vector
// chart library defines them.

#include "chartinfo/tides/tc_external.h"

#include <cstdint>

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
S64 days_from_civil(S64 y, S64 m, S64 d) {
    y -= m <= 2;
    const S64 era = (y >= 0 ? y : y - 399) / 400;
    const S64 yoe = y - era * 400;
    const S64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const S64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(S64 z, S64* y, S64* m, S64* d) {
    z += 719468;
    const S64 era = (z >= 0 ? z : z - 146096) / 146097;
    const S64 doe = z - era * 146097;
    const S64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const S64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const S64 mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = yoe + era * 400 + (*m <= 2);
}

bool leap(S64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool valid_date(UT_DATE date, S64* y, S64* m, S64* d) {
    *d = date / 10000;
    *m = (date % 10000) / 100;
    S64 yy = date % 100;
    *y = yy < 70 ? 2000 + yy : 1900 + yy;
    static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*m < 1 || *m > 12 || *d < 1) return false;
    int limit = mdays[*m - 1] + ((*m == 2 && leap(*y)) ? 1 : 0);
    return *d <= limit && date <= 311299;
}

bool valid_time(UT_TIME t) {
    return t / 10000 < 24 && (t % 10000) / 100 < 60 && t % 100 < 60;
}

} // namespace

SINT ut_date2time(SLONG offset, UT_DATE date, UT_TIME time, SLONG* out) {
    S64 y, m, d;
    if (!valid_date(date, &y, &m, &d) || !valid_time(time)) return 1;
    S64 s = days_from_civil(y, m, d) * 86400 + (time / 10000) * 3600 + ((time % 10000) / 100) * 60 +
            time % 100 - offset;
    // The result is 32 bits wide: an instant past 2038-01-19 03:14:07 UTC
    // (or before 1901) does not convert rather than wrap to another century.
    if (s > INT32_MAX || s < INT32_MIN) return 1;
    *out = (SLONG)s;
    return s < 0 ? 3 : 0;
}

SINT ut_time2date(SLONG offset, UT_DATE* date, UT_TIME* time, SLONG seconds) {
    S64 s = (S64)seconds + offset;
    if (s < 0) return 1;
    S64 y, m, d;
    civil_from_days(s / 86400, &y, &m, &d);
    S64 r = s % 86400;
    *date = (UT_DATE)(d * 10000 + m * 100 + y % 100);
    *time = (UT_TIME)((r / 3600) * 10000 + ((r % 3600) / 60) * 100 + r % 60);
    return 0;
}

UT_TIMEOFS ut_secstotimeofs(SLONG seconds) {
    S64 s = seconds;
    S64 a = s < 0 ? -s : s;
    if (a > 35999999) return 0;
    S64 v = (a / 3600) * 10000 + ((a % 3600) / 60) * 100 + a % 60;
    return (UT_TIMEOFS)(s < 0 ? -v : v);
}

SLONG ut_timeofstosecs(UT_TIMEOFS t) {
    S64 v = t;
    S64 a = v < 0 ? -v : v;
    if (a > 99995959) return 0;
    S64 s = (a / 10000) * 3600 + ((a % 10000) / 100) * 60 + a % 100;
    return (SLONG)(v < 0 ? -s : s);
}

UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b) {
    if (a > 99995959 || a < -99995959 || b > 99995959 || b < -99995959) return 0;
    S64 s = (S64)ut_timeofstosecs(a) + ut_timeofstosecs(b);
    if (s > 35999999 || s < -35999999) return 0;
    return ut_secstotimeofs((SLONG)s);
}

SINT ut_gettime(UT_DATETIME dt, UT_TIME* time) {
    *time = dt.Time;
    return 0;
}

SINT ut_getdate(UT_DATETIME dt, UT_DATE* date) {
    *date = dt.Date;
    return 0;
}

SINT ut_getday(UT_DATE date, SINT* day) {
    *day = (SINT)(date / 10000);
    return 0;
}

SINT ut_getmonth(UT_DATE date, SINT* month) {
    *month = (SINT)((date % 10000) / 100);
    return 0;
}

SINT ut_mkdatetime(UT_DATETIME* dt, UT_DATE date, UT_TIME time) {
    S64 y, m, d;
    if (!valid_date(date, &y, &m, &d) || !valid_time(time)) return 1;
    dt->Date = date;
    dt->Time = time;
    return 0;
}
