// The calendar of the chart-library family: 1970-01-01 to 2038-01-19 in 32
// signed bits of seconds.
#include "vchart/gp_util.h"

#include <cstdint>

namespace {

constexpr SLONG kSecondsPerDay = 86400;
constexpr S64 kLastSecond = INT32_MAX;
constexpr S64 kMaxOffsetSeconds = 35999999;
constexpr S64 kMaxOffset = 99995959;

// Month lengths of a year, kept by each caller: two tasks convert dates at
// once (chart information and tides), so no table is shared and rewritten.
struct MONTHS {
    SINT days[13];
    explicit MONTHS(bool leap)
        : days{0, 31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31} {}
};

SINT year_days(SINT year) {
    return ut_yearisleap(year) ? 366 : 365;
}

SINT full_year(SINT yy) {
    return yy > 69 ? 1900 + yy : 2000 + yy;
}

// Days since 1970-01-01 of a date in the calendar's years.
S64 days_before(SINT year, SINT month, SINT mday) {
    S64 days = 0;
    for (SINT y = 1970; y < year; ++y)
        days += year_days(y);
    const MONTHS m(ut_yearisleap(year));
    for (SINT i = 1; i <= month; ++i)
        days += m.days[i];
    return days + mday - 1;
}

bool same_time(const UT_TM& a, const UT_TM& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

} // namespace

BOOL ut_yearisleap(SINT year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? TRUE : FALSE;
}

SINT ut_dateisvalid(UT_DATE date) {
    if (date > 311299) return 1;
    const SINT day = static_cast<SINT>(date / 10000), month = static_cast<SINT>(date % 10000 / 100);
    const SINT yy = static_cast<SINT>(date % 100);
    if (month < 1 || month > 12 || day < 1) return 1;
    // Two-digit years: every fourth one is a leap year (2000 was one).
    const MONTHS m(yy % 4 == 0);
    return day <= m.days[month] ? 0 : 1;
}

SINT ut_timeisvalid(UT_TIME time) {
    return time > 235959 || time % 10000 / 100 > 59 || time % 100 > 59 ? 1 : 0;
}

SINT ut_mkdatetime(UT_DATETIME* dt, UT_DATE date, UT_TIME time) {
    if (ut_timeisvalid(time) != 0 || ut_dateisvalid(date) != 0) return 1;
    dt->Date = date;
    dt->Time = time;
    return 0;
}

SINT ut_gettime(UT_DATETIME dt, UT_TIME* time) {
    *time = dt.Time;
    return 0;
}

SINT ut_getdate(UT_DATETIME dt, UT_DATE* date) {
    *date = dt.Date;
    return 0;
}

SINT ut_gethour(UT_TIME time, SINT* hour) {
    *hour = static_cast<SINT>(time / 10000);
    return 0;
}

SINT ut_getmin(UT_TIME time, SINT* min) {
    *min = static_cast<SINT>(time % 10000 / 100);
    return 0;
}

SINT ut_getsec(UT_TIME time, SINT* sec) {
    *sec = static_cast<SINT>(time % 100);
    return 0;
}

SINT ut_getday(UT_DATE date, SINT* day) {
    *day = static_cast<SINT>(date / 10000);
    return 0;
}

SINT ut_getmonth(UT_DATE date, SINT* month) {
    *month = static_cast<SINT>(date % 10000 / 100);
    return 0;
}

SINT ut_getyear(UT_DATE date, SINT* year) {
    *year = static_cast<SINT>(date % 100);
    return 0;
}

SINT ut_getcompleteyear(UT_DATE date, SINT* year) {
    *year = full_year(static_cast<SINT>(date % 100));
    return 0;
}

SINT ut_calcsUTCdate(SLONG days, UT_TM* tm) {
    SINT year = 1970;
    while (days >= year_days(year)) {
        days -= year_days(year);
        ++year;
    }
    return ut_calcsdate(year - 1900, days, tm);
}

SINT ut_calcsdate(SINT year, SINT yday, UT_TM* tm) {
    const MONTHS m(ut_yearisleap(year + 1900));
    SINT rest = yday, month = 0;
    while (month < 11 && rest >= m.days[month + 1]) {
        rest -= m.days[month + 1];
        ++month;
    }
    tm->tm_year = year;
    tm->tm_mon = month;
    tm->tm_mday = rest + 1;
    tm->tm_yday = yday;
    return 0;
}

SINT ut_calcstime(SLONG seconds, UT_TM* tm) {
    tm->tm_hour = seconds / 3600;
    tm->tm_min = seconds % 3600 / 60;
    tm->tm_sec = seconds % 60;
    return 0;
}

SINT ut_gmtime(SLONG seconds, UT_TM* tm) {
    if (seconds < 0) return 4;
    ut_calcsUTCdate(seconds / kSecondsPerDay, tm);
    ut_calcstime(seconds % kSecondsPerDay, tm);
    tm->tm_wday = 0;
    return 0;
}

SINT ut_yearofuttimet(SLONG seconds, SINT* year) {
    UT_TM tm;
    if (ut_gmtime(seconds, &tm) != 0) return 4;
    *year = tm.tm_year + 1900;
    return 0;
}

SINT ut_tm2gmt(SLONG* seconds, const UT_TM* tm) {
    // The second that would match, checked by converting it back: a field
    // out of its range (30 February, minute 60) lands on another instant
    // and so has no exact match, as any instant outside the 31 bits has.
    const SINT year = tm->tm_year + 1900;
    if (year < 1970 || year > 2038 || tm->tm_mon < 0 || tm->tm_mon > 11) return 3;
    const S64 s = days_before(year, tm->tm_mon, tm->tm_mday) * kSecondsPerDay +
                  static_cast<S64>(tm->tm_hour) * 3600 + static_cast<S64>(tm->tm_min) * 60 +
                  tm->tm_sec;
    if (s < 0 || s > kLastSecond) return 3;
    UT_TM back;
    ut_gmtime(static_cast<SLONG>(s), &back);
    if (!same_time(back, *tm)) return 3;
    *seconds = static_cast<SLONG>(s);
    return 0;
}

SINT ut_time2date(SLONG seconds, UT_DATE* date, UT_TIME* time, SLONG offset) {
    const S64 s = static_cast<S64>(seconds) + offset;
    if (s < 0) return 4;
    if (s > kLastSecond) return 2;
    UT_TM tm;
    ut_gmtime(static_cast<SLONG>(s), &tm);
    *date = static_cast<UT_DATE>(tm.tm_mday * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_year % 100);
    *time = static_cast<UT_TIME>(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec);
    return 0;
}

SINT ut_date2time(SLONG offset, UT_DATE date, UT_TIME time, SLONG* seconds) {
    if (ut_timeisvalid(time) != 0) return 3;
    UT_TM tm{};
    tm.tm_mday = static_cast<SINT>(date / 10000);
    tm.tm_mon = static_cast<SINT>(date % 10000 / 100) - 1;
    const SINT yy = static_cast<SINT>(date % 100);
    tm.tm_year = yy < 70 ? yy + 100 : yy;
    tm.tm_min = static_cast<SINT>(time % 10000 / 100);
    tm.tm_sec = static_cast<SINT>(time % 100);
    SLONG midnight = 0;
    if (ut_tm2gmt(&midnight, &tm) != 0) return 3;
    const S64 s = static_cast<S64>(midnight) + static_cast<S64>(time / 10000) * 3600 - offset;
    // Past the last second there is no 32-bit time to give (a wrapped one
    // would be a date in 1901); before 1970 the negative count is given.
    if (s > kLastSecond) return 3;
    *seconds = static_cast<SLONG>(s);
    return s < 0 ? 3 : 0;
}

UT_TIMEOFS ut_secstotimeofs(SLONG seconds) {
    const S64 s = seconds;
    if (s > kMaxOffsetSeconds || s < -kMaxOffsetSeconds) return 0;
    return static_cast<UT_TIMEOFS>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
}

SLONG ut_timeofstosecs(UT_TIMEOFS offset) {
    const S64 t = offset;
    if (t > kMaxOffset || t < -kMaxOffset) return 0;
    return static_cast<SLONG>(t / 10000 * 3600 + t % 10000 / 100 * 60 + t % 100);
}

UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b) {
    if (a > kMaxOffset || a < -kMaxOffset || b > kMaxOffset || b < -kMaxOffset) return 0;
    const S64 s = static_cast<S64>(ut_timeofstosecs(a)) + ut_timeofstosecs(b);
    if (s > kMaxOffsetSeconds || s < -kMaxOffsetSeconds) return 0;
    return ut_secstotimeofs(static_cast<SLONG>(s));
}
