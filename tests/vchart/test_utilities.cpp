// The family's strings, calendar and number output: the edge cases of each,
// the mended faults (a carry out of a full digit group, INT_MIN, invalid
// dates) and calendar conversions from two tasks at once.
#include "vchart/gp_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <thread>

namespace {

TEST(Calendar, DatesAndTimesValidity) {
    struct CASE {
        UT_DATE date;
        int valid;
    };
    for (const CASE& c : {CASE{290200, 0},
                          {290204, 0},
                          {290201, 1},
                          {310412, 1},
                          {1012, 1},
                          {11312, 1},
                          {311299, 0},
                          {311300, 1},
                          {10170, 0}})
        EXPECT_EQ(ut_dateisvalid(c.date), c.valid) << c.date;
    EXPECT_EQ(ut_timeisvalid(240000), 1);
    EXPECT_EQ(ut_timeisvalid(236000), 1);
    EXPECT_EQ(ut_timeisvalid(235960), 1);
    EXPECT_EQ(ut_timeisvalid(235959), 0);
    UT_DATETIME dt{1, 2};
    EXPECT_EQ(ut_mkdatetime(&dt, 300212, 0), 1);
    EXPECT_EQ(dt.Date, 1u);
    EXPECT_EQ(ut_mkdatetime(&dt, 290212, 120000), 0);
    EXPECT_EQ(dt.Date, 290212u);
}

TEST(Calendar, SecondsAndDatesBothWays) {
    struct CASE {
        SLONG offset;
        UT_DATE date;
        UT_TIME time;
        int code;
        SLONG seconds;
    };
    const CASE cases[] = {
        {0, 10170, 0, 0, 0},           {0, 290200, 0, 0, 951782400},
        {0, 140312, 0, 0, 1331683200}, {0, 190138, 31407, 0, INT32_MAX},
        {0, 190138, 31408, 3, 0}, // past the range: nothing stored
        {3600, 10170, 0, 3, -3600},    {-3600, 311237, 230000, 0, 2145916800},
        {0, 300212, 0, 3, 0},   // 30 February
        {0, 11312, 0, 3, 0},    // month 13
        {0, 311269, 0, 3, 0},   // 2069, past the range
        {0, 10169, 0, 3, 0},    // 69 is 2069
        {0, 10170, 6000, 3, 0}, // minute 60
        {0, 10170, 240000, 3, 0},
    };
    for (const CASE& c : cases) {
        SLONG s = 0;
        EXPECT_EQ(ut_date2time(c.offset, c.date, c.time, &s), c.code) << c.date << " " << c.time;
        EXPECT_EQ(s, c.seconds) << c.date << " " << c.time;
        if (c.code != 0) continue;
        UT_DATE d = 0;
        UT_TIME t = 0;
        EXPECT_EQ(ut_time2date(s, &d, &t, c.offset), 0);
        EXPECT_EQ(d, c.date);
        EXPECT_EQ(t, c.time);
    }
    UT_DATE d = 0;
    UT_TIME t = 0;
    EXPECT_EQ(ut_time2date(-1, &d, &t, 0), 4);
    EXPECT_EQ(ut_time2date(INT32_MAX, &d, &t, 1), 2);
    UT_TM tm{};
    EXPECT_EQ(ut_gmtime(-1, &tm), 4);
    EXPECT_EQ(ut_gmtime(951782400, &tm), 0);
    EXPECT_EQ(tm.tm_year, 100);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 29);
    EXPECT_EQ(tm.tm_yday, 59);
    SINT year = 0;
    EXPECT_EQ(ut_yearofuttimet(INT32_MAX, &year), 0);
    EXPECT_EQ(year, 2038);
    EXPECT_EQ(ut_getcompleteyear(10169, &year), 0);
    EXPECT_EQ(year, 2069);
}

TEST(Calendar, OffsetsInHoursMinutesAndSeconds) {
    EXPECT_EQ(ut_secstotimeofs(-3661), -10101);
    EXPECT_EQ(ut_timeofstosecs(-10101), -3661);
    EXPECT_EQ(ut_secstotimeofs(36000000), 0);
    EXPECT_EQ(ut_secstotimeofs(35999999), 99995959);
    EXPECT_EQ(ut_timeofstosecs(99995960), 0);
    EXPECT_EQ(ut_addtimeofs(13000, -3000), 10000);
    EXPECT_EQ(ut_addtimeofs(99995959, 1), 0);
}

TEST(Calendar, TwoTasksConvertingAtOnceSeeTheirOwnFebruary) {
    // One thread converts leap days, the other days of common years; each
    // must get its own month lengths every time.
    auto run = [](UT_DATE date, SLONG expected, bool* ok) {
        for (int i = 0; i < 20000; ++i) {
            SLONG s = 0;
            if (ut_date2time(0, date, 0, &s) != 0 || s != expected) {
                *ok = false;
                return;
            }
        }
        *ok = true;
    };
    bool leap_ok = false, common_ok = false;
    std::thread a(run, 10300, 951868800, &leap_ok);   // 1 March 2000
    std::thread b(run, 10301, 983404800, &common_ok); // 1 March 2001
    a.join();
    b.join();
    EXPECT_TRUE(leap_ok);
    EXPECT_TRUE(common_ok);
}

TEST(Strings, CopiesComparesAndBounds) {
    char buf[32];
    ut_strncpy(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    ut_strcpy(buf, "xy");
    ut_strncpy(buf, "zz", 0);
    EXPECT_STREQ(buf, "xy");
    ut_strncat(buf, "12345", 2);
    EXPECT_STREQ(buf, "xy12");
    ut_strncat(buf, "9", -1);
    ut_strcat(buf, "!");
    EXPECT_STREQ(buf, "xy12!");
    EXPECT_EQ(ut_strlen(buf), 5);
    EXPECT_EQ(ut_strcmp("abc", "abc"), 0);
    EXPECT_EQ(ut_strcmp("abd", "abc"), 1);
    EXPECT_EQ(ut_strcmp("ab", "abc"), -'c');
    EXPECT_EQ(ut_strcmp("\xE9", "e"), -23 - 'e'); // signed 8-bit characters
    EXPECT_EQ(ut_stricmp("HeLLo", "hello"), 0);
    EXPECT_EQ(ut_strnicmp("ABCx", "abcy", 3), 0);
    EXPECT_EQ(ut_strnicmp("ABCx", "abcy", 4), 'x' - 'y');
    EXPECT_EQ(ut_strnicmp("ab", "ab", 10), 0);
    EXPECT_EQ(ut_strnicmp("a", "b", 0), 0);
}

TEST(Strings, IntegersInEveryBase) {
    struct CASE {
        SINT value, base;
        const char* text;
    };
    const CASE cases[] = {{-42, 10, "-42"},
                          {255, 16, "ff"},
                          {0, 10, "0"},
                          {INT_MIN, 10, "-2147483648"},
                          {INT_MAX, 10, "2147483647"},
                          {-1, 16, "ffffffff"},
                          {5, 2, "101"},
                          {INT_MIN, 2, "10000000000000000000000000000000"}};
    for (const CASE& c : cases) {
        char buf[40];
        EXPECT_EQ(ut_itoa(c.value, buf, c.base), buf);
        EXPECT_STREQ(buf, c.text);
    }
    char buf[8] = "keep";
    EXPECT_EQ(ut_itoa(8, buf, 8), nullptr);
    EXPECT_STREQ(buf, "keep");
}

TEST(NumberOutput, RoundsHalfUpOnTheScaledMagnitude) {
    struct CASE {
        const char* format;
        double value;
        const char* text; // null: malformed, 0 returned
    };
    const CASE cases[] = {
        {"% 3.1f", 5.25, "5.3"},
        {"% 3.1f", 5.24, "5.2"},
        {"% 3.1f", 0.04, "0.0"},
        {"% 3.1f", 0.05, "0.1"},
        {"% 3.1f", -1.25, "-1.3"},
        {"% 3.1f", 123.45, "123.5"},
        {"% 4.2f", 3.14159, "3.14"},
        {"% 4.2f", 0.5, "0.50"},
        {"%05.1f", 2.5, "002.5"},
        {"% 6.1f", -1.5, "  -1.5"},
        {"% 1.0f", 2.5, "3"},
        {"% 1.0f", -0.0, "0"},
        {"% 3.1f", -0.04, "-0.0"},
        {"depth %x3.1f m", 7.0, "depth 7.0"},
        {"%.1f", 1.0, nullptr},
        {"%", 1.0, nullptr},
        {"% 3.xf", 1.0, nullptr},
        {"no conversion", 1.0, nullptr},
        // A carry out of a full group reaches the next one.
        {"% 1.2f", 99999999.995, "100000000.00"},
        {"% 1.0f", 99999999.5, "100000000"},
        {"% 1.0f", 999999999999.5, "1000000000000"},
        {"% 1.0f", 1e20, "100000000000000000000"},
        {"% 1.1f", std::numeric_limits<double>::quiet_NaN(), "0.0"},
    };
    for (const CASE& c : cases) {
        char buf[400];
        const SINT n = ut_sprintf(buf, c.format, c.value);
        if (!c.text) {
            EXPECT_EQ(n, 0) << c.format;
            continue;
        }
        ASSERT_EQ(n, static_cast<SINT>(std::string(c.text).size())) << c.format << " " << c.value;
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text) << c.format << " " << c.value;
        EXPECT_EQ(buf[n], '\0');
    }
}

TEST(NumberOutput, TheLargestDoubleHasAllItsDigits) {
    const std::string exact = // the double's exact value
        "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
        "632766878171540458953514382464234321326889464182768467546703"
        "537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559"
        "332123348274797826204144723168738177180919299881250404026184124858368";
    char buf[400];
    const SINT n = ut_sprintf(buf, "% 1.0f", 1.7976931348623157e308);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<SINT>(n, 0))), exact);
}

} // namespace
