// Harmonic station records through the service: loaders, malformed records,
// secondary stations, rotary currents and far time zones.

#include "chartinfo/tides/TC_NOAA.h"
#include "chartinfo/tides/TC_load.h"
#include "chartinfo/tides/TC_xNOAA.h"
#include "chartinfo/tides/tc_priv.h"
#include "tc_builders.h"
#include "tc_test_support.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>

namespace {

using namespace tc_test;

constexpr float NaN = __builtin_nanf("");
const UT_DATE JUN3 = 30624;

// The start of the table with that id in a card whose directory follows
// its data header (portcard's kind 3).
size_t find_table(const std::vector<U8>& b, U16 id) {
    auto u16 = [&](size_t a) { return static_cast<size_t>(b[a] | (b[a + 1] << 8)); };
    auto u32 = [&](size_t a) { return u16(a) | (u16(a + 2) << 16); };
    const size_t dir = u16(0);
    for (size_t e = 0; e < u16(dir + 10); ++e) {
        const size_t t = u32(dir + 12 + 4 * e);
        if (u16(t + 4) == id) return t;
    }
    ADD_FAILURE() << "no table " << id;
    return 0;
}

// Loads a tide station of a one-station card into g.
ERRORCODE load_tide(const TC_CARD& card, TABLE& t, TC_GLOBALS* g, U32 offset) {
    U16 method, length, kind;
    U32 ref;
    ERRORCODE rc = bp_GetPortServiceDataInfo(t, 13, offset, &method, &length, &kind, &ref);
    if (rc != TC_SUCCESS) return rc;
    tc_InitGlobalsStruct(g, 0, t);
    (void)card;
    return tc_NOAATideDataLoad(g, 13, offset, ref, &length, &method);
}

TEST(HarmonicStations, TideRecordFields) {
    TC_CARD_BUILDER b;
    // Feet; amplitude 2.5 ft, phase 90; pair 2 has amplitude 0.
    U32 off = b.add_station(13, 1, 0, 0,
                            harmonic_tide(-300, 1.0f, {{2.5f, 90}, {1, 0}, {0, 45}, {0.5f, 10}}));
    TC_CARD card = b.card();
    TABLE t(card, 3600);
    TC_GLOBALS g;
    ASSERT_EQ(load_tide(card, t, &g, off), TC_SUCCESS);
    ASSERT_EQ(g.tide.num_components, 3);
    EXPECT_EQ(g.tide.components[0].amplitude, 762);
    EXPECT_EQ(g.tide.components[0].phase, 16384);
    EXPECT_EQ(g.tide.components[1].index, 1);
    EXPECT_EQ(g.tide.components[2].index, 3);
    EXPECT_EQ(g.tide.datum, 304);
    EXPECT_EQ(g.tide.time_offset, -18000);
    EXPECT_EQ(g.tide.time_correction, 3600 + 18000);
    EXPECT_EQ(t->HarmonicInfoTable.num_cst, 4);
}

TEST(HarmonicStations, MalformedRecordsFailCleanly) {
    TC_CARD_BUILDER b;
    U32 flat = b.add_station(13, 0, 0, 0, harmonic_tide(0, 1.25f, {}));
    PAIRS many(151, {0.1f, 0});
    U32 too_many = b.add_station(13, 0, 0, 0, harmonic_tide(0, 0, many));
    U32 short_rec = b.add_station(13, 0, 0, 0, std::vector<U8>(20, 0));
    U32 short_sec = b.add_station(13, 0, 13, flat, std::vector<U8>(16, 0));
    U32 odd_ref = b.add_station(13, 0x40, 0, 0, harmonic_tide(0, 0, {{1, 0}}));
    U32 bad_sec = b.add_station(13, 0, 13, odd_ref, secondary_tide(0, 10, 1, 0, 10, 1, 0));
    U32 dangling = b.add_station(13, 0, 13, 9999, secondary_tide(0, 10, 1, 0, 10, 1, 0));
    TC_CARD card = b.card();
    TABLE t(card);
    TC_GLOBALS g;
    // No constituents: the mean level everywhere.
    ASSERT_EQ(load_tide(card, t, &g, flat), TC_SUCCESS);
    EXPECT_EQ(g.tide.num_components, 0);
    TIDE out[3];
    ASSERT_EQ(tc_NOAATides(&g, 1, JUN3, 120000, 1, 10, out), TC_SUCCESS);
    EXPECT_DOUBLE_EQ(out[0].Intensity, 1.25);
    EXPECT_DOUBLE_EQ(out[1].Intensity, 1.25);
    EXPECT_EQ(load_tide(card, t, &g, too_many), TC_ERR_TOO_MANY);
    EXPECT_EQ(load_tide(card, t, &g, short_rec), TC_ERR_MISSING);
    EXPECT_EQ(load_tide(card, t, &g, short_sec), TC_ERR_MISSING);
    EXPECT_EQ(load_tide(card, t, &g, bad_sec), TC_ERR_REF_METHOD);
    EXPECT_NE(load_tide(card, t, &g, dangling), TC_SUCCESS);
    // An index record offset outside the table.
    EXPECT_NE(load_tide(card, t, &g, 12 + 6 * 99), TC_SUCCESS);
}

// Secondary stations whose time differences (minutes) reach years: the
// event arithmetic overflowed; the record is refused.
TEST(HarmonicStations, DamagedTimeDifferencesAreRefused) {
    TC_CARD_BUILDER b;
    U32 tide = b.add_station(13, 0, 0, 0, harmonic_tide(0, 2.0f, {{1.2f, 40}, {0.4f, 70}}));
    U32 far_tide = b.add_station(13, 0, 13, tide, secondary_tide(0, 4.2e7f, 1, 0, 30, 1, 0));
    b.add_station(14, 0, 0, 0, harmonic_current(0, 10, 190, 0, {{1.0f, 0}, {0.3f, 60}}));
    // Found by fuzzing: the fourth time difference is 4.19e7 minutes.
    const std::vector<U8> found = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x03,
                                   0x32, 0xf0, 0x41, 0xcc, 0x3e, 0x00, 0x00, 0x20, 0x4c, 0xcd, 0x8c,
                                   0xcc, 0x42, 0x00, 0x00, 0x05, 0x48, 0x80, 0x3e, 0x00, 0x0d, 0x00,
                                   0x12, 0x00, 0x80, 0x3f, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};
    U32 far_cur = b.add_station(14, 0, 13, tide, found);
    b.add_site(site(1, false, far_tide, "Far tide"));
    b.add_site(site(2, true, far_cur, "Far current"));
    TC_CARD card = b.card();
    TABLE t(card);
    DAILY_TIDES tides;
    DAILY_CURRENTS currents;
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &tides), TC_ERR_DATE);
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 2, JUN3, &currents), TC_ERR_DATE);
}

TEST(HarmonicStations, DamagedCardFiles) {
    TC_CARD_BUILDER b;
    U32 off = b.add_station(13, 0, 0, 0, harmonic_tide(0, 1, {{1, 0}}));
    b.add_site(site(1, false, off, "Somewhere"));
    std::vector<U8> bytes = b.build();
    TC_CARD card;
    std::string error;
    ASSERT_TRUE(tc_card_open(bytes, &card, &error)) << error;
    // A station record whose data length runs past its table: the card is
    // read no further than the table, and the prediction fails.
    std::vector<U8> bad = bytes;
    const size_t table13 = find_table(bad, 13);
    const size_t rec = table13 + (bad[table13 + 14] | (bad[table13 + 15] << 8));
    bad[rec + 6] = 0xFF;
    bad[rec + 7] = 0xFF;
    ASSERT_TRUE(tc_card_open(bad, &card, &error)) << error;
    TABLE t(card);
    DAILY_TIDES day;
    EXPECT_NE(tc_DailyTidesByPortCode(t, 1, JUN3, &day), TC_SUCCESS);
    // Not a card at all.
    EXPECT_FALSE(tc_card_open(std::vector<U8>(64, 0), &card, &error));
}

// A secondary station whose high and low water corrections are equal moves
// and scales every height the same way.
TEST(HarmonicStations, UniformSecondaryTide) {
    TC_CARD_BUILDER b;
    U32 ref =
        b.add_station(13, 0, 0, 0, harmonic_tide(0, 2.0f, {{1.2f, 40}, {0.4f, 70}, {0.2f, 100}}));
    U32 sec = b.add_station(13, 0, 13, ref, secondary_tide(0, 30, 1.0f, 0, 30, 1.0f, 0));
    U32 half = b.add_station(13, 0, 13, ref, secondary_tide(0, 30, 0.5f, 0.1f, NaN, NaN, NaN));
    b.add_site(site(1, false, ref, "Reference"));
    b.add_site(site(2, false, sec, "Shifted"));
    b.add_site(site(3, false, half, "Half"));
    TC_CARD card = b.card();
    TABLE t(card);
    TIDE a[40], s[40];
    ASSERT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 103000}, 10, 5, a), TC_SUCCESS);
    ASSERT_EQ(tc_GetTidesByPortCode(t, 2, UT_DATETIME{JUN3, 110000}, 10, 5, s), TC_SUCCESS);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(s[i].Intensity, a[i].Intensity, 0.002) << i;
    DAILY_TIDES ra, rs;
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &ra), TC_SUCCESS);
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 2, JUN3, &rs), TC_SUCCESS);
    // Events 30 minutes later (the last may leave the day).
    int j = 0;
    for (const TIDE& e : rs.Tide) {
        if (e.Type == 6) continue;
        while (j < 5 && (ra.Tide[j].Type != e.Type ||
                         std::abs(hms_seconds(ra.Tide[j].Time) + 1800 - hms_seconds(e.Time)) > 120))
            ++j;
        ASSERT_LT(j, 5) << "secondary event without its reference event";
        EXPECT_NEAR(e.Intensity, ra.Tide[j].Intensity, 0.003);
    }
    // Only high-water values: highs corrected, lows dropped; series refused.
    DAILY_TIDES rh;
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 3, JUN3, &rh), TC_SUCCESS);
    int highs = 0;
    for (const TIDE& e : rh.Tide) {
        EXPECT_NE(e.Type, 1);
        if (e.Type == 0) ++highs;
    }
    EXPECT_GE(highs, 1);
    EXPECT_EQ(tc_GetTidesByPortCode(t, 3, UT_DATETIME{JUN3, 0}, 1, 5, a), TC_ERR_MISSING);
}

TEST(HarmonicStations, SecondaryEventsAtLeastThreeHoursApart) {
    const TC_CARD& card = fixture();
    TABLE t(card);
    for (SINT port : {26, 29, 32, 33}) {
        for (int d = 1; d <= 20; ++d) {
            DAILY_TIDES day;
            ASSERT_EQ(tc_DailyTidesByPortCode(t, port, (UT_DATE)(d * 10000 + 324), &day),
                      TC_SUCCESS);
            SLONG prev = -100000;
            for (const TIDE& e : day.Tide) {
                if (e.Type == 6) continue;
                EXPECT_GE(hms_seconds(e.Time) - prev, 3 * 3600 - 60) << port << " day " << d;
                prev = hms_seconds(e.Time);
            }
        }
    }
}

// A local time zone far from the station's meridian: the correction does
// not fit 16 bits (13 h here), and the events are the same instants.
TEST(HarmonicStations, FarTimeZoneShiftsEventsOnly) {
    const TC_CARD& card = fixture();
    TABLE utc(card, 0), far(card, 13 * 3600);
    for (SINT port : {1, 21}) {
        bool current = port == 21;
        CURRENT ca[100], cb[100];
        TIDE ta[100], tb[100];
        // 25 hours from 11:00 UTC = 00:00 local (+13 h) the next day.
        if (current) {
            ASSERT_EQ(tc_GetCurrentsByPortCode(utc, port, UT_DATETIME{JUN3, 110000}, 25, 5, ca),
                      TC_SUCCESS);
            ASSERT_EQ(tc_GetCurrentsByPortCode(far, port, UT_DATETIME{40624, 0}, 25, 5, cb),
                      TC_SUCCESS);
            for (int i = 0; i < 100; ++i)
                EXPECT_NEAR(ca[i].Intensity, cb[i].Intensity, 0.002) << i;
        } else {
            ASSERT_EQ(tc_GetTidesByPortCode(utc, port, UT_DATETIME{JUN3, 110000}, 25, 5, ta),
                      TC_SUCCESS);
            ASSERT_EQ(tc_GetTidesByPortCode(far, port, UT_DATETIME{40624, 0}, 25, 5, tb),
                      TC_SUCCESS);
            for (int i = 0; i < 100; ++i)
                EXPECT_NEAR(ta[i].Intensity, tb[i].Intensity, 0.002) << i;
        }
    }
}

// Two-axis station: north component M2 1 knot, east component M2 0.5 knot a
// quarter period later: the current turns clockwise round an ellipse.
TEST(HarmonicStations, RotaryCurrent) {
    TC_CARD_BUILDER b;
    PAIRS east = {{0.5f, 90}};
    U32 off = b.add_station(14, 0x08, 0, 0, harmonic_current(0, 0, 180, 0, {{1.0f, 0}}, &east, 0));
    b.add_site(site(1, true, off, "Rotary"));
    TC_CARD card = b.card();
    TABLE t(card);
    CURRENT series[100];
    ASSERT_EQ(tc_GetCurrentsByPortCode(t, 1, UT_DATETIME{JUN3, 0}, 25, 5, series), TC_SUCCESS);
    for (const CURRENT& c : series) {
        EXPECT_GE(c.Intensity, 0.45);
        EXPECT_LE(c.Intensity, 1.01);
        EXPECT_TRUE(c.Type == 4 || c.Type == 5);
    }
    DAILY_CURRENTS day;
    ASSERT_EQ(tc_DailyCurrentsByPortCode(t, 1, JUN3, &day), TC_SUCCESS);
    // The M2 node factor (about 0.964 in 2024) scales both axes alike.
    const double f = 0.964;
    int maxima = 0, slacks = 0;
    for (const CURRENT& c : day.Curr) {
        if (c.Type == 8) continue;
        if (c.Type <= 1) {
            ++maxima;
            EXPECT_NEAR(c.Intensity, f, 0.005);
            double expected = c.Type == 0 ? 0.0 : 180.0;
            EXPECT_LT(std::fabs(std::remainder(c.Direction - expected, 360.0)), 1.0) << c.Direction;
        } else {
            ++slacks;
            EXPECT_NEAR(c.Intensity, 0.5 * f, 0.005);
        }
    }
    EXPECT_GE(maxima, 3);
    EXPECT_GE(slacks, 3);
    CURRENT one;
    ASSERT_EQ(tc_GetCurrentByPortCode(t, 1, UT_DATETIME{JUN3, 120000}, &one), TC_SUCCESS);
    EXPECT_GE(one.Intensity, 0.45);
}

TEST(HarmonicStations, SquareRootCurrent) {
    tide_component c{0, 400, 0};
    CURRENT_STATION cs{{0, 1, &c, 0, 0}, 0, 10800, 1};
    TIDE_PAIR w[1];
    compute_local_tide_data(&cs.station, w, 0);
    // A sum of 4.0 (fixed) gives 2.0 x 10 x 10 = 200.0.
    HARMONIC_STATION none{400 / 100, 0, &c, 0, 0};
    CURRENT_STATION flat{none, 0, 0, 1};
    EXPECT_EQ(round_fixed_to_int(sum_current_components(&flat, w, 0)), 200);
}

} // namespace

namespace {

// A reference whose only constituent is the annual one has no high or low
// water for months: the window's events lie 40 hours apart, and mapping an
// instant between them multiplies two such spans (beyond 32 bits).
TEST(HarmonicStations, SecondaryOverLongEventGaps) {
    TC_CARD_BUILDER b;
    PAIRS annual(5, {0.0f, 0.0f});
    annual[4] = {1.0f, 30.0f}; // SA
    U32 ref = b.add_station(13, 0, 0, 0, harmonic_tide(0, 2.0f, annual));
    U32 sec = b.add_station(13, 0, 13, ref, secondary_tide(0, 0, 1.0f, 0, 0, 1.0f, 0));
    b.add_site(site(1, false, ref, "Annual"));
    b.add_site(site(2, false, sec, "Annual secondary"));
    TC_CARD card = b.card();
    TABLE t(card);
    TIDE a[100], s[100];
    ASSERT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 0}, 25, 5, a), TC_SUCCESS);
    ASSERT_EQ(tc_GetTidesByPortCode(t, 2, UT_DATETIME{JUN3, 0}, 25, 5, s), TC_SUCCESS);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(s[i].Intensity, a[i].Intensity, 0.002) << i;
}

} // namespace
