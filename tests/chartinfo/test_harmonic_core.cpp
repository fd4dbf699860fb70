// Harmonic core and primary tide searches on small synthetic stations.

#include "chartinfo/tides/TC_NOAA.h"
#include "chartinfo/tides/tc_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double row_speed(int row) {
    const CONSTITUENT& c = constituent_table[row];
    return 360.0 / (c.period / std::ldexp(1.0, (int)c.shift) / 3600.0);
}

TEST(HarmonicCore, StandardConstituentSpeeds) {
    // Degrees per hour of the standard constituents (IHO/NOAA values).
    struct ROW {
        int row;
        double speed;
    } rows[] = {
        {0, 28.9841042},   {1, 30.0},        {2, 15.0410686},  {3, 13.9430356},  {4, 0.0410686},
        {5, 0.0821373},    {6, 0.5443747},   {7, 1.0158958},   {8, 1.0980331},   {9, 15.0},
        {10, 13.3986609},  {11, 14.9589314}, {12, 28.4397295}, {13, 28.5125831}, {14, 30.0821373},
        {15, 29.5284789},  {16, 27.8953548}, {17, 27.9682084}, {18, 29.9589333}, {19, 57.9682084},
        {20, 58.9841042},  {22, 15.5854433}, {23, 14.4966939}, {24, 43.4761563}, {25, 86.9523126},
        {26, 115.9364169}, {27, 16.1391017}, {28, 12.8542862}, {29, 30.0410667}, {30, 60.0},
        {31, 90.0},        {32, 29.4556253}, {33, 13.4715145}, {34, 44.0251729}, {35, 42.9271398},
        {36, 57.4238337},  {37, 31.0158958},
    };
    for (const ROW& r : rows)
        EXPECT_NEAR(row_speed(r.row), r.speed, 2e-6) << "row " << r.row;
    for (int r : {65, 68, 69, 70})
        EXPECT_EQ(constituent_table[r].period, 1u);
    EXPECT_EQ(constituent_table[51].period, constituent_table[76].period);
    EXPECT_EQ(constituent_table[51].v0, constituent_table[76].v0);
}

TEST(HarmonicCore, AnglesAndNodeFactors) {
    // S2: V0 0, period 12 h: a quarter turn three hours after the origin.
    EXPECT_EQ(compute_angle(1, 0, 3 * 3600), 0x4000);
    EXPECT_EQ(period_fraction(12 * 3600, constituent_table[1].period, constituent_table[1].shift),
              0);
    fixed v[TC_VECTOR];
    compute_global_tide_data(v, 0);
    EXPECT_NEAR(v[6], 66959, 2); // f of M2 on 2000-01-01
    compute_global_tide_data(v, 5u << 21);
    EXPECT_EQ(v[6], f78_table[5]); // on a sample: the sample itself
    EXPECT_EQ(v[37], xi_table[5]);
    for (U32 t : {0u, 123456789u, 1500000000u}) {
        compute_global_tide_data(v, t);
        for (int row : {1, 4, 5, 9, 11, 18, 29, 30, 31}) {
            EXPECT_EQ(v[constituent_table[row].node_factor_slot], 0x10000) << row;
            EXPECT_EQ(v[43 + constituent_table[row].nodal_angle_slot], 0) << row;
        }
    }
    // Past the tables' end (early 2051) the last interval is held.
    compute_global_tide_data(v, 0xFFFFFFFFu);
    EXPECT_EQ(v[0], 0x10000);
}

TEST(HarmonicCore, SingleComponentSumsAndRatios) {
    tide_component c{0x1000, 1500, 0}; // M2, 22.5 degrees
    HARMONIC_STATION st{100, 1, &c, 0, 0};
    fixed v[TC_VECTOR];
    compute_global_tide_data(v, 777777);
    TIDE_PAIR w[1];
    set_tide_data(&st, v, w);
    fixed ratios[1];
    compute_component_ratios(&st, search_min_period(&st), ratios);
    EXPECT_EQ(ratios[0], 0x10000);
    fixed angle = compute_angle(0, w[0].phase, 777777);
    EXPECT_EQ(compute_primary_derivative(&st, w, 777777),
              fixed_multiply(fixed_positive_sin(angle), w[0].amplitude));
    EXPECT_EQ(
        sum_components(&st, w, 777777),
        fixed_add(int_to_fixed(100), fixed_multiply(fixed_positive_cos(angle), w[0].amplitude)));
    // The shortest period wins; ratios are at most 1.0.
    tide_component two[2] = {{0, 1000, 3}, {0, 500, 19}}; // O1, M4
    HARMONIC_STATION st2{0, 2, two, 0, 0};
    EXPECT_EQ(search_min_period(&st2), 19);
    EXPECT_EQ(min_period_index(0, 1), 1); // S2 (12 h) is shorter than M2
    EXPECT_EQ(min_period_index(1, 0), 1);
    fixed r2[2];
    compute_component_ratios(&st2, 19, r2);
    EXPECT_EQ(r2[1], 0x10000);
    EXPECT_NEAR(r2[0] / 65536.0, 6.210301 / 25.819342, 1e-4);
}

TEST(HarmonicCore, S2ExtremesAndEmptySearches) {
    tide_component c{0, 1000, 1};
    HARMONIC_STATION st{0, 1, &c, 0, 0};
    fixed ratios[4];
    TC_EVENT e;
    const U32 jan3 = 2 * 86400;
    next_primary_tide(&e, &st, jan3 + 1, ratios);
    EXPECT_EQ(e.type, 1);
    EXPECT_NEAR((double)e.time, jan3 + 6 * 3600, 60);
    previous_primary_tide(&e, &st, jan3 + 5 * 3600, ratios);
    EXPECT_EQ(e.type, 0);
    EXPECT_NEAR((double)e.time, jan3, 60);
    // The backward window would start before the origin.
    previous_primary_tide(&e, &st, 100000, ratios);
    EXPECT_EQ(e.type, 6);
    // Near the end of the 32-bit range the forward window wraps.
    next_primary_tide(&e, &st, 0xFFFFFFFFu - 1000, ratios);
    EXPECT_EQ(e.type, 6);
    // No components: the derivative is 0 everywhere.
    HARMONIC_STATION empty{250, 0, &c, 0, 0};
    next_primary_tide(&e, &empty, jan3, ratios);
    EXPECT_EQ(e.type, 6);
    EXPECT_EQ(e.time, jan3 + 144000);
    EXPECT_EQ(compute_primary_tide(&empty, jan3), 250);
}

TEST(HarmonicCore, SeriesAndRefresh) {
    tide_component c[2] = {{0, 1200, 0}, {0x2000, 300, 2}};
    HARMONIC_STATION st{50, 2, c, 3600, 0};
    S32 out[300];
    compute_primary_tide_array(&st, 400000000u, 600, 300, out);
    for (int i = 0; i < 300; i += 37)
        EXPECT_NEAR(out[i], compute_primary_tide(&st, 400000000u + (U32)i * 600), 2) << i;
}

} // namespace
