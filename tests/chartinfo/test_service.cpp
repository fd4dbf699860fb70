// The tide and current service: lookups, result conventions and errors.

#include "tc_builders.h"
#include "tc_test_support.h"

#include <cmath>
#include <cstring>

namespace test_service {

using namespace tc_test;

const UT_DATE JUN3 = 30624;

TEST(Service, LookupErrors) {
    TC_CARD_BUILDER b;
    U32 tide = b.add_station(13, 0x30, 0, 0, harmonic_tide(0, 1, {{1, 0}}));
    U32 cur = b.add_station(14, 0x80, 0, 0, harmonic_current(0, 0, 180, 0, {{1, 0}}));
    U32 bit2 = b.add_station(14, 0x04, 0, 0, harmonic_current(0, 0, 180, 0, {{1, 0}}));
    b.add_site(site(1, false, 0, "No station"));
    b.add_site(site(5, true, 0, "No current station"));
    b.add_site(site(2, false, tide, "Odd tide method"));
    b.add_site(site(3, true, cur, "Odd current method"));
    b.add_site(site(4, true, bit2, "Axis code 4"));
    TC_CARD card = b.card();
    TABLE t(card);
    DAILY_TIDES dt;
    DAILY_CURRENTS dc;
    TIDE tides[100];
    CURRENT currents[100];
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &dt), TC_ERR_MISSING);
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 5, JUN3, &dc), TC_ERR_NO_TABLE);
    // A tide site is filtered out of current queries.
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 1, JUN3, &dc), 0x10010012u);
    for (const CURRENT& c : dc.Curr)
        EXPECT_EQ(c.Type, 8);
    EXPECT_EQ(tc_GetTideByPortCode(t, 1, UT_DATETIME{JUN3, 0}, tides), TC_ERR_MISSING);
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 2, JUN3, &dt), TC_ERR_METHOD);
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 3, JUN3, &dc), TC_ERR_METHOD);
    EXPECT_EQ(tc_GetCurrentByPortCode(t, 4, UT_DATETIME{JUN3, 0}, currents), TC_ERR_METHOD);
    EXPECT_EQ(tc_GetCurrentsByPortCode(t, 4, UT_DATETIME{JUN3, 0}, 1, 5, currents),
              TC_ERR_UNEXPECTED);
    EXPECT_EQ(tc_GetTidesByPortCode(t, 2, UT_DATETIME{JUN3, 0}, 25, 0, tides), TC_ERR_STEP);
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 2, 310100, &dt), TC_ERR_EARLY_DATE);
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 3, 310100, &dc), TC_ERR_EARLY_DATE);
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 2, 320124, &dt), TC_ERR_DATE);
    EXPECT_NE(tc_DailyTidesByPortCode(t, 99, JUN3, &dt), TC_SUCCESS);
    EXPECT_NE(tc_DailyTidesByPortName(t, "Nowhere", JUN3, &dt), TC_SUCCESS);
}

// Instants are 32-bit seconds since 1970: dates whose queries would reach
// past 2038-01-19 03:14:07 UTC are refused, never answered for 1901.
TEST(Service, DatesAtThe32BitLimit) {
    const struct {
        UT_DATE date;
        bool served;
    } cases[] = {
        {150138, true},  {160138, true},  {170138, false}, {180138, false},
        {190138, false}, {200138, false}, {10645, false},  {311269, false},
    };
    for (SLONG offset : {-12 * 3600, 0, 14 * 3600}) {
        TABLE t(fixture(), offset);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.date << " offset " << offset);
            ERRORCODE want = c.served ? TC_SUCCESS : TC_ERR_DATE;
            DAILY_TIDES dt;
            DAILY_CURRENTS dc;
            TIDE tides[100];
            CURRENT currents[100];
            EXPECT_EQ(tc_DailyTidesByPortCode(t, 1, c.date, &dt), want);
            EXPECT_EQ(tc_DailyTidesByPortCode(t, 26, c.date, &dt), want);
            EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 21, c.date, &dc), want);
            EXPECT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{c.date, 225900}, 25, 5, tides), want);
            EXPECT_EQ(tc_GetCurrentsByPortCode(t, 21, UT_DATETIME{c.date, 0}, 25, 5, currents),
                      want);
            EXPECT_EQ(tc_GetTideByPortCode(t, 1, UT_DATETIME{c.date, 120000}, tides), want);
            EXPECT_EQ(tc_GetCurrentByPortCode(t, 21, UT_DATETIME{c.date, 120000}, currents), want);
            if (c.served) {
                // Every event of a served day is an event of that day.
                for (const TIDE& e : dt.Tide) {
                    if (e.Type != 6) {
                        EXPECT_TRUE(e.Time >= 0 && e.Time <= 235959) << e.Time;
                    }
                }
            }
        }
    }
    // A series that runs on past the day after the last date is refused even
    // when it starts on a served date.
    TABLE t(fixture());
    TIDE tides[2000];
    EXPECT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{160138, 0}, 48, 20, tides), TC_SUCCESS);
    EXPECT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{160138, 0}, 49, 20, tides), TC_ERR_DATE);
    EXPECT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 0}, 200000, 20000, tides), TC_ERR_DATE);
}

TEST(Service, SeriesShapes) {
    TABLE t(fixture());
    TIDE tides[101];
    tides[100].Type = 99;
    ASSERT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 0}, 25, 5, tides), TC_SUCCESS);
    EXPECT_EQ(tides[100].Type, 99);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(hms_seconds(tides[i].Time), 900 * i) << i;
        EXPECT_EQ(tides[i].Type, tides[i].Intensity >= 0 ? 2 : 3);
    }
    EXPECT_EQ(tides[99].Time, 244500);
    // 1 hour at step 7 (21 minutes): 20 / 7 = 2 records.
    TIDE few[3];
    few[2].Type = 77;
    ASSERT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 0}, 1, 7, few), TC_SUCCESS);
    EXPECT_EQ(few[2].Type, 77);
    // The single value equals the series at that time.
    TIDE one;
    ASSERT_EQ(tc_GetTideByPortCode(t, 1, UT_DATETIME{JUN3, 11500}, &one), TC_SUCCESS);
    EXPECT_NEAR(one.Intensity, tides[5].Intensity, 0.0005);
    EXPECT_EQ(one.Time, 11500);
    // By name: the same station.
    TIDE named[100];
    ASSERT_EQ(tc_GetTidesByPortName(t, "Boston, Boston", UT_DATETIME{JUN3, 0}, 25, 5, named),
              TC_SUCCESS);
    EXPECT_DOUBLE_EQ(named[42].Intensity, tides[42].Intensity);
}

TEST(Service, DailyListsKeepEmptySlots) {
    TABLE t(fixture());
    // Pensacola's diurnal tide: one high and one low most days.
    DAILY_TIDES d;
    ASSERT_EQ(tc_DailyTidesByPortName(t, "Pensacola", JUN3, &d), TC_SUCCESS);
    int empty = 0;
    for (const TIDE& e : d.Tide) {
        if (e.Type == 6)
            ++empty;
        else
            EXPECT_LE(e.Time, 235959);
    }
    EXPECT_GE(empty, 2);
    DAILY_CURRENTS c;
    ASSERT_EQ(tc_DailyCurrentsByPortCode(t, 21, JUN3, &c), TC_SUCCESS);
    int used = 0;
    for (const CURRENT& e : c.Curr)
        used += e.Type != 8;
    EXPECT_GE(used, 7);
    EXPECT_LT(used, 11);
}

TEST(Service, CurrentRatesAndDirections) {
    TC_CARD_BUILDER b;
    // Mean current -1.2 knots and nothing else: always ebb at 1.2.
    U32 off = b.add_station(14, 0, 0, 0, harmonic_current(0, 10, 190, -1.2f, {}));
    b.add_site(site(1, true, off, "Steady ebb"));
    TC_CARD card = b.card();
    TABLE t(card);
    CURRENT one, series[4];
    ASSERT_EQ(tc_GetCurrentByPortCode(t, 1, UT_DATETIME{JUN3, 60000}, &one), TC_SUCCESS);
    EXPECT_DOUBLE_EQ(one.Intensity, -1.2);
    EXPECT_EQ(one.Type, 5);
    EXPECT_DOUBLE_EQ(one.Direction, 190);
    ASSERT_EQ(tc_GetCurrentsByPortCode(t, 1, UT_DATETIME{JUN3, 60000}, 1, 5, series), TC_SUCCESS);
    EXPECT_DOUBLE_EQ(series[0].Intensity, 1.2);
    ASSERT_EQ(tc_SetMagneticVariation(t, -10), TC_SUCCESS);
    ASSERT_EQ(tc_GetCurrentByPortCode(t, 1, UT_DATETIME{JUN3, 60000}, &one), TC_SUCCESS);
    EXPECT_DOUBLE_EQ(one.Direction, 180);
    FLOAT out;
    tc_MagneticVariation(5, -10, &out);
    EXPECT_DOUBLE_EQ(out, 355);
    tc_MagneticVariation(5, 0, &out);
    EXPECT_DOUBLE_EQ(out, 5);
    tc_MagneticVariation(0, 20, &out);
    EXPECT_DOUBLE_EQ(out, 0);
    tc_MagneticVariation(350, 20, &out);
    EXPECT_DOUBLE_EQ(out, 10);
}

TEST(Service, Settings) {
    TABLE t(fixture());
    ASSERT_EQ(tc_SetLocalTimeOffset(t, 13000), TC_SUCCESS); // 1 h 30 min
    EXPECT_EQ(t->HarmonicInfoTable.LocalTimeOffset, 5400);
    ASSERT_EQ(tc_SetLocalTimeOffset(t, -50000), TC_SUCCESS);
    EXPECT_EQ(t->HarmonicInfoTable.LocalTimeOffset, -18000);
    SLONG offset = 0;
    ASSERT_EQ(tc_GetTimeMeridian(t, 1, 0, &offset), TC_SUCCESS);
    EXPECT_EQ(offset, -18000);
    EXPECT_EQ(tc_GetTimeMeridian(t, 1, 1, &offset), TC_ERR_MISSING);
    // Local time shifts the day: the same events an hour later in a zone
    // one hour east.
    TABLE utc(fixture(), 0), east(fixture(), 3600);
    TIDE a[8], e[8];
    ASSERT_EQ(tc_GetTidesByPortCode(utc, 1, UT_DATETIME{JUN3, 0}, 2, 5, a), TC_SUCCESS);
    ASSERT_EQ(tc_GetTidesByPortCode(east, 1, UT_DATETIME{JUN3, 10000}, 2, 5, e), TC_SUCCESS);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(a[i].Intensity, e[i].Intensity);
}

} // namespace test_service

namespace test_service {

// One day a month over the years the 32-bit local seconds can hold: every
// station answers; the day counts stay plausible.
TEST(Service, AcrossTheYears) {
    TABLE t(fixture());
    for (int y = 2000; y <= 2037; ++y) {
        for (int m = (y == 2000 ? 2 : 1); m <= 12; m += 1) {
            UT_DATE date = (UT_DATE)(15 * 10000 + m * 100 + y % 100);
            for (SINT port : {1, 6, 26}) {
                DAILY_TIDES d;
                ASSERT_EQ(tc_DailyTidesByPortCode(t, port, date, &d), TC_SUCCESS) << y << "-" << m;
                int n = 0;
                for (const TIDE& e : d.Tide)
                    n += e.Type != 6;
                EXPECT_GE(n, 1);
            }
            DAILY_CURRENTS c;
            ASSERT_EQ(tc_DailyCurrentsByPortCode(t, (m & 1) ? 22 : 24, date, &c), TC_SUCCESS);
        }
    }
}

} // namespace test_service

namespace test_service {

// Station records of random bytes and lengths, under every method: the
// service answers with a code and never reads outside what it copied.
TEST(Service, RandomRecordsNeverCrash) {
    U32 seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const U16 methods[] = {0x00, 0x01, 0x02, 0x08, 0x0C, 0x04, 0x20, 0x40, 0x80, 0x81, 0x90};
    for (int round = 0; round < 400; ++round) {
        TC_CARD_BUILDER b;
        U16 method = methods[next() % (sizeof methods / sizeof methods[0])];
        std::vector<U8> base(next() % 300), payload(next() % 1400);
        for (U8& x : base)
            x = (U8)next();
        for (U8& x : payload)
            x = (U8)next();
        // Mostly small floats, so that predictions run rather than stop early.
        for (size_t i = 0; i + 4 <= payload.size(); i += 4)
            if (next() % 4) {
                float f = (float)((int)(next() % 2000) - 1000) / 300.0f;
                std::memcpy(&payload[i], &f, 4);
            }
        bool current = next() % 2;
        U16 table = current ? 14 : 13;
        U32 ref = b.add_station(table, (U16)(method & 0xF0), 0, 0, base);
        U32 off = b.add_station(table, method, table, next() % 3 ? 0 : ref, payload);
        b.add_site(site(1, current, off, "Random"));
        b.set_common(std::vector<U8>(12, 1));
        TC_CARD card = b.card();
        TABLE t(card);
        if (current) {
            DAILY_CURRENTS d;
            CURRENT s[100];
            (void)tc_DailyCurrentsByPortCode(t, 1, 30624, &d);
            (void)tc_GetCurrentsByPortCode(t, 1, UT_DATETIME{30624, 0}, 25, 5, s);
            (void)tc_GetCurrentByPortCode(t, 1, UT_DATETIME{30624, 120000}, s);
        } else {
            DAILY_TIDES d;
            TIDE s[100];
            (void)tc_DailyTidesByPortCode(t, 1, 30624, &d);
            (void)tc_GetTidesByPortCode(t, 1, UT_DATETIME{30624, 0}, 25, 5, s);
            (void)tc_GetTideByPortCode(t, 1, UT_DATETIME{30624, 120000}, s);
        }
    }
}

} // namespace test_service
