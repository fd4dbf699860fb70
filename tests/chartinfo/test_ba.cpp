// The BA method on synthetic ports and stream tables.

#include "chartinfo/tides/TC_BA.h"
#include "chartinfo/tides/TC_load.h"
#include "chartinfo/tides/TC_xBA.h"
#include "chartinfo/tides/tc_priv.h"
#include "tc_builders.h"
#include "tc_test_support.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>

namespace test_ba {

using namespace tc_test;

constexpr float NaN = __builtin_nanf("");
const UT_DATE JUN3 = 30624;

struct PORT {
    float z0 = 2.0f, m2g = 40, m2 = 1.0f, s2g = 70, s2 = 0.3f, k1g = 100, k1 = 0.1f, o1g = 90,
          o1 = 0.08f;
    float shallow[4] = {0, 0, 0, 0};
    float heights[4] = {3.3f, 2.7f, 1.3f, 0.7f}; // MHWS MHWN MLWN MLWS
};

// Fixed layout (method 0x80); seasonal corrections when given.
std::vector<U8> ba_fixed(const PORT& p, const float* seasonal = nullptr) {
    TC_PAYLOAD b;
    b.zeros(2).s16(0).zeros(12);
    for (float h : p.heights)
        b.f32(h);
    for (float v : {p.z0, p.m2g, p.m2, p.s2g, p.s2, p.k1g, p.k1, p.o1g, p.o1})
        b.f32(v);
    for (float v : p.shallow)
        b.f32(v);
    if (seasonal == nullptr) return b.zeros(4).bytes();
    for (int m = 0; m < 12; ++m)
        b.f32(seasonal[m]);
    return b.bytes();
}

std::vector<U8> ba_secondary(float hw1, float dhw1, float hw2, float dhw2, float lw1, float dlw1,
                             float lw2, float dlw2, const float hd[4]) {
    TC_PAYLOAD b;
    b.zeros(16);
    for (float v : {hw1, dhw1, hw2, dhw2, lw1, dlw1, lw2, dlw2})
        v != v ? b.missing() : b.f32(v);
    for (int i = 0; i < 4; ++i)
        hd[i] != hd[i] ? b.missing() : b.f32(hd[i]);
    return b.bytes();
}

// An hourly stream table: direction 45 on the flood, 225 on the ebb.
std::vector<U8> ba_streams(const float neap[13], const float spring[13], int missing_spring = -1) {
    TC_PAYLOAD b;
    b.zeros(2).s16(0).f32(0);
    for (int k = 0; k < 13; ++k) {
        b.u8(0).s16(k < 7 ? 45 : 225).f32(neap[k]).s16(0);
        k == missing_spring ? b.missing() : b.f32(spring[k]);
    }
    return b.bytes();
}

std::vector<U8> common_data() {
    TC_PAYLOAD c;
    c.u32(2000).u32(51).u32(4);
    return c.bytes();
}

// The same port as a harmonic station: the BA expansion of M2, S2, K1, O1.
std::vector<U8> harmonic_equivalent(const PORT& p) {
    struct ROW {
        int base, row;
        double offset, ratio;
    } rows[] = {{0, 0, 0, 65536},   {0, 16, -30, 1661}, {0, 17, -30, 2003}, {0, 12, -15, 12548},
                {0, 13, -15, 2383}, {0, 32, 15, 484},   {0, 15, 15, 1853},  {1, 1, 0, 65536},
                {1, 18, 0, 3841},   {1, 14, 0, 17836},  {2, 2, 0, 65536},   {2, 40, 0, 1271},
                {2, 11, 0, 21688},  {2, 42, 0, 933},    {2, 22, 0, 3664},   {3, 3, 0, 65536},
                {3, 28, 0, 1661},   {3, 38, 0, 2003},   {3, 10, 0, 12548},  {3, 33, 0, 2384}};
    const float amp[4] = {p.m2, p.s2, p.k1, p.o1}, ph[4] = {p.m2g, p.s2g, p.k1g, p.o1g};
    PAIRS pairs(43, {0.0f, 0.0f});
    for (const ROW& r : rows)
        pairs[r.row] = {
            (float)(std::lround(r.ratio / 65536.0 * amp[r.base] * 1000) / 1000.0 + 1e-7),
            (float)(ph[r.base] + r.offset)};
    return harmonic_tide(0, p.z0, pairs);
}

TEST(BA, StandardPortMatchesTheHarmonicExpansion) {
    PORT p;
    TC_CARD_BUILDER b;
    U32 ba = b.add_station(13, 0x80, 0, 0, ba_fixed(p));
    U32 hm = b.add_station(13, 0x00, 0, 0, harmonic_equivalent(p));
    b.add_site(site(1, false, ba, "BA port"));
    b.add_site(site(2, false, hm, "Harmonic port"));
    TC_CARD card = b.card();
    TABLE t(card);
    TIDE x[100], y[100];
    ASSERT_EQ(tc_GetTidesByPortCode(t, 1, UT_DATETIME{JUN3, 120000}, 25, 5, x), TC_SUCCESS);
    ASSERT_EQ(tc_GetTidesByPortCode(t, 2, UT_DATETIME{JUN3, 120000}, 25, 5, y), TC_SUCCESS);
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(x[i].Intensity, y[i].Intensity, 0.004) << i;
        EXPECT_EQ(x[i].Time, y[i].Time);
    }
    EXPECT_EQ(x[0].Time, 120000);
    EXPECT_EQ(x[99].Time, 364500);
    DAILY_TIDES a, h;
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &a), TC_SUCCESS);
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 2, JUN3, &h), TC_SUCCESS);
    // BA slots keep their place (an event before midnight leaves slot 0
    // empty); compare the events in order.
    std::vector<TIDE> ea, eh;
    for (int i = 0; i < 5; ++i) {
        if (a.Tide[i].Type != 6) ea.push_back(a.Tide[i]);
        if (h.Tide[i].Type != 6) eh.push_back(h.Tide[i]);
    }
    ASSERT_EQ(ea.size(), eh.size());
    EXPECT_GE(ea.size(), 3u);
    for (size_t i = 0; i < ea.size(); ++i) {
        EXPECT_EQ(ea[i].Type, eh[i].Type) << i;
        EXPECT_NEAR(hms_seconds(ea[i].Time), hms_seconds(eh[i].Time), 180) << i;
        EXPECT_NEAR(ea[i].Intensity, eh[i].Intensity, 0.005) << i;
    }
    TIDE one;
    ASSERT_EQ(tc_GetTideByPortCode(t, 1, UT_DATETIME{JUN3, 120000}, &one), TC_SUCCESS);
    EXPECT_NEAR(one.Intensity, x[0].Intensity, 0.001);
}

TEST(BA, LoaderLayouts) {
    PORT p;
    float seasonal[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    TC_CARD_BUILDER b;
    U32 plain = b.add_station(13, 0x80, 0, 0, ba_fixed(p));
    U32 with_season = b.add_station(13, 0x80, 0, 0, ba_fixed(p, seasonal));
    U32 feet = b.add_station(13, 0x81, 0, 0, ba_fixed(p));
    // Counted layout: M2 amplitude per month, everything else single.
    TC_PAYLOAD c;
    c.zeros(2).s16(60).zeros(12).f32(3).f32(2).f32(1).f32(0);
    for (int v = 1; v <= 14; ++v) {
        if (v == 3) {
            c.u8(12);
            for (int m = 0; m < 12; ++m)
                c.f32(1.0f + m * 0.01f);
        } else if (v == 14) {
            c.u8(0);
        } else {
            c.u8(1).f32(v == 1 ? 2.0f : 0.5f);
        }
    }
    U32 counted = b.add_station(13, 0x90, 0, 0, c.bytes());
    TC_PAYLOAD truncated;
    truncated.zeros(2).s16(0).zeros(12).f32(3).f32(2).f32(1).f32(0).u8(12).f32(1);
    U32 bad_count = b.add_station(13, 0x90, 0, 0, truncated.bytes());
    TC_CARD card = b.card();
    TABLE t(card);
    auto load = [&](U32 off, BA_TIDE_STATION* st) {
        U16 method, length, kind;
        U32 ref;
        bp_GetPortServiceDataInfo(t, 13, off, &method, &length, &kind, &ref);
        *st = BA_TIDE_STATION{};
        st->bptable = t;
        return tc_BATideDataLoad(st, 13, off, ref, &length, &method);
    };
    BA_TIDE_STATION st;
    ASSERT_EQ(load(plain, &st), TC_SUCCESS);
    EXPECT_EQ(st.value_flags & BA_FLAG_SEASONAL, 0);
    EXPECT_EQ(st.seasonal[5], 0.0);
    ASSERT_EQ(load(with_season, &st), TC_SUCCESS);
    EXPECT_NE(st.value_flags & BA_FLAG_SEASONAL, 0);
    EXPECT_FLOAT_EQ((float)st.seasonal[5], 0.6f);
    ASSERT_EQ(load(feet, &st), TC_SUCCESS);
    EXPECT_NEAR(st.heights[0], 3.3 * 0.3048, 1e-6);
    EXPECT_FLOAT_EQ((float)st.harmonic[1][0], 1.0f); // amplitudes stay in metres
    ASSERT_EQ(load(counted, &st), TC_SUCCESS);
    EXPECT_EQ(st.value_flags, 0x0004);
    EXPECT_EQ(st.time_offset, 3600);
    EXPECT_FLOAT_EQ((float)st.harmonic[1][11], 1.11f);
    BA_TIDE_PARAMETERS params;
    ASSERT_EQ(tc_GetTideParamByDate(&st, JUN3, 0, &params), TC_SUCCESS);
    EXPECT_EQ(params.m2_amplitude, (SINT16)std::trunc(1000.0 * (double)(1.0f + 5 * 0.01f))); // June
    EXPECT_EQ(load(bad_count, &st), TC_ERR_MISSING);
}

TEST(BA, ParametersNeedTheirValues) {
    PORT p;
    p.k1 = 0;
    p.k1g = NaN; // amplitude 0: the phase is not read
    PORT q;
    q.m2g = NaN;
    TC_CARD_BUILDER b;
    U32 ok = b.add_station(13, 0x80, 0, 0, ba_fixed(p));
    U32 bad = b.add_station(13, 0x80, 0, 0, ba_fixed(q));
    b.add_site(site(1, false, ok, "K1 none"));
    b.add_site(site(2, false, bad, "M2 phase missing"));
    TC_CARD card = b.card();
    TABLE t(card);
    DAILY_TIDES d;
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &d), TC_SUCCESS);
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 2, JUN3, &d), TC_ERR_MISSING);
}

TEST(BA, MeanLevelFromTheSpringNeapCycle) {
    UT_DATETIME nm{10624, 0};
    SINT code = -1;
    do {
        ASSERT_EQ(tc_GetNextMoonPhase(0, &nm, &code), TC_SUCCESS);
    } while (code != 0);
    SLONG t = 0;
    ut_date2time(0, nm.Date, nm.Time, &t);
    UT_DATE d;
    UT_TIME tm;
    ut_time2date(t + 48 * 3600, &d, &tm, 0);
    const FLOAT table[10] = {1, 10, 20, 21, 22, 23, 24, 25, 26, 27};
    FLOAT level = 0;
    ASSERT_EQ(tc_BA_Mean_Level(0, d, tm, table, &level), TC_SUCCESS);
    EXPECT_EQ(level, 21); // entry 3
    FLOAT gap[10] = {1, 10, 20, 21, 22, 23, 24, 25, 26, 27};
    gap[3] = tc_NaF();
    EXPECT_EQ(tc_BA_Mean_Level(0, d, tm, gap, &level), TC_ERR_MISSING);
}

TEST(BA, SecondaryPorts) {
    PORT p;
    const float diffs[4] = {0.2f, 0.1f, -0.1f, -0.2f};
    const float springs_only[4] = {0.2f, NaN, NaN, -0.2f};
    TC_CARD_BUILDER b;
    U32 std_port = b.add_station(13, 0x80, 0, 0, ba_fixed(p));
    U32 harmonic = b.add_station(13, 0x00, 0, 0, harmonic_tide(0, 1, {{1, 0}}));
    U32 sec = b.add_station(13, 0x80, 13, std_port,
                            ba_secondary(0, 90, 360, 90, 0, -30, 360, -30, diffs));
    U32 springs = b.add_station(13, 0x80, 13, std_port,
                                ba_secondary(0, 90, 360, 90, 0, -30, 360, -30, springs_only));
    U32 wrong = b.add_station(13, 0x80, 13, harmonic,
                              ba_secondary(0, 90, 360, 90, 0, -30, 360, -30, diffs));
    // A damaged record: a time difference of years overflowed the event
    // arithmetic.
    U32 damaged = b.add_station(13, 0x80, 13, std_port,
                                ba_secondary(0, -4e7f, 360, 90, 0, -30, 360, -30, diffs));
    b.add_site(site(1, false, std_port, "Standard"));
    b.add_site(site(2, false, sec, "Secondary"));
    b.add_site(site(3, false, springs, "Springs only"));
    b.add_site(site(4, false, wrong, "Wrong reference"));
    b.add_site(site(5, false, damaged, "Damaged differences"));
    TC_CARD card = b.card();
    TABLE t(card);
    DAILY_TIDES s, q, r;
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 1, JUN3, &s), TC_SUCCESS);
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 2, JUN3, &q), TC_SUCCESS);
    int compared = 0;
    for (const TIDE& e : q.Tide) {
        if (e.Type == 6) continue;
        SLONG shift = e.Type == 0 ? 90 * 60 : -30 * 60;
        for (const TIDE& f : s.Tide) {
            if (f.Type != e.Type ||
                std::abs(hms_seconds(f.Time) + shift - hms_seconds(e.Time)) > 60)
                continue;
            ++compared;
            // Differences interpolated between spring and neap heights.
            double g = e.Type == 0 ? 3.3 : 1.3, n = e.Type == 0 ? 2.7 : 0.7;
            double dg = e.Type == 0 ? 0.2 : -0.1, dn = e.Type == 0 ? 0.1 : -0.2;
            double h = f.Intensity;
            EXPECT_NEAR(e.Intensity, h + dn + (dg - dn) * (h - n) / (g - n), 0.002);
        }
    }
    EXPECT_GE(compared, 2);
    ASSERT_EQ(tc_DailyTidesByPortCode(t, 3, JUN3, &r), TC_SUCCESS);
    bool high = false, low = false;
    for (const TIDE& e : r.Tide) {
        high = high || e.Type == 0;
        low = low || e.Type == 1;
    }
    EXPECT_TRUE(high && low);
    DAILY_TIDES w;
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 4, JUN3, &w), TC_ERR_REF_METHOD);
    EXPECT_EQ(tc_DailyTidesByPortCode(t, 5, JUN3, &w), TC_ERR_DATE);
    TIDE series[40];
    ASSERT_EQ(tc_GetTidesByPortCode(t, 2, UT_DATETIME{JUN3, 60000}, 10, 5, series), TC_SUCCESS);
    for (const TIDE& e : series) {
        EXPECT_GT(e.Intensity, 0.4);
        EXPECT_LT(e.Intensity, 3.7);
    }
    TIDE one;
    ASSERT_EQ(tc_GetTideByPortCode(t, 2, UT_DATETIME{JUN3, 60000}, &one), TC_SUCCESS);
    EXPECT_NEAR(one.Intensity, series[0].Intensity, 0.01);
}

TEST(BA, StreamOffsetsFromTheTable) {
    const float neap[13] = {0.5f, 1.0f, 1.8f, 2.1f, 1.9f, 1.2f, 0.3f,
                            1.0f, 1.7f, 2.0f, 1.6f, 0.9f, 0.4f};
    TC_CARD_BUILDER b;
    b.add_station(14, 0x20, 13, 12, ba_streams(neap, neap));
    TC_CARD card = b.card();
    BA_CURRENT_STATION cs{};
    for (int k = 0; k < 13; ++k)
        cs.hours[k] = {0, 45, neap[k], 0, neap[k] * 2};
    SINT s1, m1, s2, m2;
    ASSERT_EQ(tc_FindBACurrentOffsets(&cs, 1, 1.0, &s1, &m1, &s2, &m2), TC_SUCCESS);
    EXPECT_EQ(s1, 6);
    EXPECT_EQ(m1, -3);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(m2, 3);
}

TEST(BA, StreamPredictions) {
    PORT p;
    const float neap[13] = {0.1f, 0.8f, 1.4f, 1.6f, 1.3f, 0.6f, 0.1f,
                            0.7f, 1.3f, 1.5f, 1.2f, 0.6f, 0.15f};
    float spring[13];
    for (int k = 0; k < 13; ++k)
        spring[k] = neap[k] * 1.8f;
    TC_CARD_BUILDER b;
    U32 port = b.add_station(13, 0x80, 0, 0, ba_fixed(p));
    U32 streams = b.add_station(14, 0x20, 13, port, ba_streams(neap, spring));
    U32 broken = b.add_station(14, 0x20, 13, port, ba_streams(neap, spring, 9));
    U32 orphan = b.add_station(14, 0x20, 13, 0, ba_streams(neap, spring));
    b.add_site(site(1, false, port, "Port"));
    b.add_site(site(2, true, streams, "Streams"));
    b.add_site(site(3, true, broken, "Broken"));
    b.add_site(site(4, true, orphan, "Orphan"));
    b.set_common(common_data());
    TC_CARD card = b.card();
    TABLE t(card);
    DAILY_CURRENTS day;
    ASSERT_EQ(tc_DailyCurrentsByPortCode(t, 2, JUN3, &day), TC_SUCCESS);
    int n = 0, last = -1;
    for (const CURRENT& c : day.Curr) {
        if (c.Type == 8) continue;
        ++n;
        EXPECT_LE(c.Type, 3);
        EXPECT_NE((int)c.Type, last);
        last = c.Type;
    }
    EXPECT_GE(n, 6);
    CURRENT series[100];
    ASSERT_EQ(tc_GetCurrentsByPortCode(t, 2, UT_DATETIME{JUN3, 0}, 25, 5, series), TC_SUCCESS);
    for (const CURRENT& c : series) {
        EXPECT_TRUE(c.Type == 4 || c.Type == 5) << (int)c.Type;
        EXPECT_GE(c.Intensity, 0.0);
        EXPECT_LE(c.Intensity, 1.6f * 1.8f + 0.01);
    }
    EXPECT_EQ(series[0].Time, 0);
    EXPECT_EQ(series[99].Time, 244500);

    // Two hours after a high water the stream is hour +2 of the mixed table.
    BA_TIDE_STATION st{};
    BA_CURRENT_STATION cs{};
    BA_TIDE_PARAMETERS params{};
    st.bptable = cs.bptable = t;
    st.parameters = &params;
    U16 method = 0x20, length = 0;
    ASSERT_EQ(tc_BACurrentDataLoad(&st, &cs, 14, streams, 13, port, &length, &method), TC_SUCCESS);
    ASSERT_EQ(tc_GetTideParamByDate(&st, JUN3, 0, &params), TC_SUCCESS);
    SINT count = 0;
    SLONG hw[3];
    ASSERT_EQ(tc_GetHWTides(&st, JUN3, &count, hw), TC_SUCCESS);
    SLONG t0 = 0;
    ut_date2time(0, JUN3, 0, &t0);
    SLONG at = hw[0] + 2 * 3600 - t0;
    ASSERT_LT(at, 86400);
    UT_TIME when = (UT_TIME)((at / 3600) * 10000 + (at % 3600 / 60) * 100 + at % 60);
    CURRENT one;
    ASSERT_EQ(tc_BACurrent(&st, &cs, JUN3, when, &one), TC_SUCCESS);
    SINT phase;
    FLOAT ratio;
    ASSERT_EQ(tc_DaySpringNeapRatio(&cs, JUN3, when, &phase, &ratio), TC_SUCCESS);
    CURRENT expected;
    SINT k;
    tc_BADayCurrent(&cs, 2, phase, ratio, &expected, &k);
    EXPECT_NEAR(one.Intensity, expected.Intensity, 1e-9);

    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 3, JUN3, &day), TC_ERR_MISSING);
    EXPECT_EQ(tc_DailyCurrentsByPortCode(t, 4, JUN3, &day), TC_ERR_MISSING);
}

TEST(BA, EqualNeapRatesAndMerging) {
    BA_CURRENT_STATION cs{};
    for (auto& h : cs.hours)
        h = {0, 10, 1.0, 0, 2.0};
    EXPECT_EQ(tc_CheckBACurrent(&cs), TC_ERR_EQUAL_NEAPS);
    // Hours +6 and -6 are the same moment: of two slack events the weaker
    // keeps the code.
    CURRENT a{6, 0, 0, 0.3}, b{6, 0, 0, 0.2};
    tc_BACurrentType(&a, 6, nullptr, 0, 6, -3, 0, 3);
    ASSERT_EQ(a.Type, 2);
    tc_BACurrentType(&b, -6, &a, 6, 6, -3, 0, 3);
    EXPECT_EQ(b.Type, 2);
    EXPECT_EQ(a.Type, 6);
}

} // namespace test_ba
