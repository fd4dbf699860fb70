// Calendar gate, conversions, principal moon phases and sun events.

#include "chartinfo/tides/gp_tc.h"
#include "chartinfo/tides/tc_priv.h"

#include <gtest/gtest.h>

namespace {

// Seconds since 2000-01-01 00:00 of a UTC date and time.
U32 since_2000(int d, int m, int y, int hh, int mm) {
    SLONG s = 0;
    ut_date2time(0, (UT_DATE)(d * 10000 + m * 100 + y % 100), (UT_TIME)(hh * 10000 + mm * 100), &s);
    return (U32)(s - TC_EPOCH_2000);
}

TEST(Moon, PrincipalPhasesOfJanuary2000) {
    SINT code = -1;
    U32 t = since_2000(10, 1, 2000, 0, 0);
    U32 next = next_moon_phase(t, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NEAR((double)next, since_2000(14, 1, 2000, 13, 34), 90);
    U32 prev = previous_moon_phase(t, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NEAR((double)prev, since_2000(6, 1, 2000, 18, 14), 90);
    U32 full = next_moon_phase(next, &code);
    EXPECT_EQ(code, 2);
    EXPECT_NEAR((double)full, since_2000(21, 1, 2000, 4, 41), 90);
    // Exactly at a phase: strictly the next or previous one.
    EXPECT_GT(next_moon_phase(next, &code), next);
    EXPECT_LT(previous_moon_phase(next, &code), next);
    EXPECT_EQ(code, 0);
    // A lunation later the fraction has grown by one.
    fixed a = moon_phase_fraction(prev + 100), b = moon_phase_fraction(prev + 100 + 2551443);
    EXPECT_NEAR((b - a) / 65536.0, 1.0, 0.01);
}

TEST(Moon, PhaseSeriesAgreesWithTheTable) {
    // Lunation 1237 is the new moon of 6 January 2000.
    for (SINT n = 1237; n < 1237 + 600; n += 37) {
        for (SINT phase = 0; phase < 4; ++phase) {
            FLOAT jd = tc_flmoon(n, phase);
            U32 s = (U32)((jd - 2451544.5) * 86400.0);
            SINT code;
            U32 table = next_moon_phase(s - 6 * 3600, &code);
            EXPECT_EQ(code, phase) << n;
            // The series is good to a few minutes, in dynamical time.
            EXPECT_NEAR((double)table, (double)s - 65, 300) << n << " " << phase;
        }
    }
}

// The date and time conversion is 32 bits wide: instants past its end do
// not convert, and the library's own gate stops at 2038-01-16 so that every
// query of a served day stays within it.
TEST(Moon, DatesAtThe32BitLimit) {
    SLONG s = 0;
    EXPECT_EQ(ut_date2time(0, 190138, 31407, &s), 0);
    EXPECT_EQ(s, 2147483647);
    s = 7;
    EXPECT_NE(ut_date2time(0, 190138, 31408, &s), 0);
    EXPECT_EQ(s, 7);
    EXPECT_NE(ut_date2time(-3600, 190138, 30000, &s), 0); // 04:00 UTC
    EXPECT_EQ(ut_date2time(3600, 190138, 40000, &s), 0);  // 03:00 UTC
    EXPECT_NE(ut_date2time(0, 10645, 0, &s), 0);

    const struct {
        UT_DATE date;
        bool served;
    } cases[] = {
        {150138, true},  {160138, true}, {170138, false}, {190138, false},
        {200138, false}, {10645, false}, {311269, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        UT_DATE d = c.date;
        EXPECT_EQ(tc_SplitDateTime(nullptr, &d, nullptr, nullptr, nullptr),
                  c.served ? TC_SUCCESS : TC_ERR_DATE);
        for (SLONG offset : {-12 * 3600, 0, 14 * 3600}) {
            UT_TIME a = 0, b = 0;
            // A served day may still lack an event; it is never refused.
            ERRORCODE rc = tc_GetSunriseSunset(offset, c.date, 45, 10, &a, &b);
            if (c.served) {
                EXPECT_NE(rc, TC_ERR_DATE) << offset;
            } else {
                EXPECT_EQ(rc, TC_ERR_DATE) << offset;
            }
            rc = tc_GetMoonriseMoonset(offset, c.date, 45, 10, &a, &b);
            if (c.served) {
                EXPECT_NE(rc, TC_ERR_DATE) << offset;
            } else {
                EXPECT_EQ(rc, TC_ERR_DATE) << offset;
            }
            UT_DATETIME when{c.date, 0};
            SINT phase = 0;
            EXPECT_EQ(tc_GetPrevMoonPhase(offset, &when, &phase),
                      c.served ? TC_SUCCESS : TC_ERR_DATE)
                << offset;
        }
    }
    // The phase after the last served date lies past the end of the
    // conversion: refused rather than written as a date of 1901.
    UT_DATETIME when{160138, 0};
    SINT phase = 0;
    EXPECT_EQ(tc_GetNextMoonPhase(0, &when, &phase), TC_ERR_DATE);
    EXPECT_EQ(when.Date, 160138u);
    // The rise and set search itself refuses to step past the end.
    SLONG t = 2147483647 - 3600;
    SINT rising = 0;
    EXPECT_EQ(tc_next_sun_event(&t, 45, 10, 1, &rising), TC_ERR_DATE);
    t = 2147483647 - 3600;
    EXPECT_EQ(tc_next_moon_event(&t, 89.9, 10, 1, &rising), TC_ERR_DATE);
}

TEST(Moon, DateGateAndConversions) {
    UT_DATE d = 310100;
    EXPECT_EQ(tc_SplitDateTime(nullptr, &d, nullptr, nullptr, nullptr), TC_ERR_EARLY_DATE);
    d = 10200;
    SINT month = 0, day = 0;
    EXPECT_EQ(tc_SplitDateTime(nullptr, &d, nullptr, &month, &day), TC_SUCCESS);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 1);
    d = 320124;
    EXPECT_EQ(tc_SplitDateTime(nullptr, &d, nullptr, nullptr, nullptr), TC_ERR_DATE);
    UT_DATETIME early{310100, 120000};
    SINT code;
    EXPECT_EQ(tc_GetNextMoonPhase(0, &early, &code), TC_ERR_EARLY_DATE);

    EXPECT_EQ(tc_ToFixed(1.5), 0x18000);
    EXPECT_EQ(tc_ToFixed(-1.5), -0x18000);
    EXPECT_EQ(tc_ToFixed(0.25 / 65536), 0);
    EXPECT_DOUBLE_EQ(tc_time_t2julian(0), 2440587.5);
    EXPECT_DOUBLE_EQ(tc_julian2time_t(2451545.0), 946728000.0);
    FLOAT marker = tc_NaF(), value = 1.0;
    EXPECT_EQ(IsNaF(&marker), 1);
    EXPECT_EQ(IsNaF(&value), 0);
}

TEST(Moon, LocalTimesOfPhases) {
    // The same instant in a zone two hours east reads two hours later.
    UT_DATETIME utc{100325, 0}, east{100325, 20000};
    SINT a, b;
    ASSERT_EQ(tc_GetNextMoonPhase(0, &utc, &a), TC_SUCCESS);
    ASSERT_EQ(tc_GetNextMoonPhase(7200, &east, &b), TC_SUCCESS);
    EXPECT_EQ(a, b);
    SLONG ta, tb;
    ut_date2time(0, utc.Date, utc.Time, &ta);
    ut_date2time(7200, east.Date, east.Time, &tb);
    EXPECT_EQ(ta, tb);
    SINT now;
    EXPECT_EQ(tc_GetMoonPhase(0, UT_DATETIME{100325, 0}, &now), TC_SUCCESS);
}

TEST(Sun, PolarDayAndNight) {
    UT_TIME rise = 0, set = 0;
    // 78 N in June: the Sun never sets; in December it never rises.
    EXPECT_EQ(tc_GetSunriseSunset(0, 210624, 78.0, 15.0, &rise, &set), TC_ERR_NO_SUN);
    EXPECT_EQ(tc_GetSunriseSunset(0, 211224, 78.0, 15.0, &rise, &set), TC_ERR_NO_SUN);
    ASSERT_EQ(tc_GetSunriseSunset(0, 210624, 51.5, 0.0, &rise, &set), TC_SUCCESS);
    EXPECT_NEAR((double)rise, 34300, 200); // about 03:43 UTC in London
    EXPECT_NEAR((double)set, 202100, 200); // about 20:21
    // A day whose sunset is the first event: no sunrise before midnight
    // (UTC day at 170 E in northern summer), still a sunset.
    ERRORCODE rc = tc_GetSunriseSunset(0, 150624, 64.0, -150.0, &rise, &set);
    EXPECT_TRUE(rc == TC_SUCCESS || rc == TC_ERR_NO_SUNRISE || rc == TC_ERR_NO_SUNSET);
    EXPECT_EQ(tc_GetSunriseSunset(0, 320124, 0, 0, &rise, &set), TC_ERR_DATE);
}

TEST(Sun, AltitudeSearchFailsCleanly) {
    FLOAT jd;
    SINT rising;
    // The Sun at the pole in June never reaches -0.83 degrees.
    EXPECT_EQ(tc_jd_sun_alt(-0.83, 2460482.5, 89.9, 0, 1, &jd, &rising), TC_ERR_NO_CONVERGE);
    EXPECT_EQ(jd, -1e10);
    SLONG t = 0;
    EXPECT_EQ(tc_next_moon_event(&t, 0, 0, 2, &rising), TC_ERR_UNEXPECTED);
    EXPECT_DOUBLE_EQ(tc_atan_circ(0, -1), 3 * 3.141592653589 / 2);
    EXPECT_EQ(tc_sign(-0.5), -1);
}

} // namespace
