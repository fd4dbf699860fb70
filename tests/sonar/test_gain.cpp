// Gain curves, suppression, the inverse, and transmit cycles.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "sonar/client/s_transducer.h"
#include "sonar/signal/s_tvg.h"
#include "sonar/tasks/s_txcycles.h"

#include <gtest/gtest.h>

namespace {

// The attenuation in force at an echo time: the first stretch ending at or
// after it; past the last stretch, the last one's.
U8 at(const RLE_TVG_DESCRIPTOR* c, U32 us) {
    U32 end = 0;
    for (U32 i = 0; i < c->u32TableLength; ++i) {
        end += c->pAttDepthTable[i].u32RunLengthMicroSeconds;
        if (end >= us) return c->pAttDepthTable[i].u8Attenuation;
    }
    return c->pAttDepthTable[c->u32TableLength - 1].u8Attenuation;
}

TEST(GainCurves, PassThroughEveryKnownPointNeverRiseAndKeepTheirTotals) {
    const U32 ms[] = {0,     500,   1000,   2000,   5000,   10000,  20000,
                      30000, 50000, 100000, 200000, 500000, 1000000};
    struct {
        const RLE_TVG_DESCRIPTOR* curve;
        U32 pairs, total;
        U8 points[13];
    } const rows[] = {
        {&DefaultTvg50kHzTable,
         198,
         1011759,
         {200, 200, 200, 186, 146, 131, 117, 109, 95, 78, 61, 42, 20}},
        {&DefaultTvg83kHzTable,
         198,
         1011759,
         {195, 175, 133, 114, 93, 78, 64, 56, 45, 31, 17, 4, 4}},
        {&DefaultTvg200kHzTable,
         198,
         1011759,
         {200, 200, 139, 120, 99, 84, 67, 59, 48, 34, 24, 16, 12}},
        {&DefaultTvg455kHzTable, 121, 55114, {210, 193, 143, 110, 71, 49, 22, 6, 5, 5, 5, 5, 5}},
        {&DefaultTvg800kHzTable, 121, 55114, {210, 193, 143, 110, 71, 49, 22, 6, 5, 5, 5, 5, 5}},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(r.curve->u32TableLength, r.pairs);
        U32 total = 0;
        for (U32 i = 0; i < r.pairs; ++i) {
            total += r.curve->pAttDepthTable[i].u32RunLengthMicroSeconds;
            if (i) {
                EXPECT_LE(r.curve->pAttDepthTable[i].u8Attenuation,
                          r.curve->pAttDepthTable[i - 1].u8Attenuation);
            }
        }
        EXPECT_EQ(total, r.total);
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(at(r.curve, ms[k]), r.points[k]) << r.pairs << " at " << ms[k];
    }
    // The measured ends of the curves.
    const auto* c83 = DefaultTvg83kHzTable.pAttDepthTable;
    EXPECT_EQ(c83[2].u8Attenuation, 194);
    EXPECT_EQ(c83[4].u8Attenuation, 192);
    EXPECT_EQ(c83[4].u32RunLengthMicroSeconds, 34u);
    const auto* c50 = DefaultTvg50kHzTable.pAttDepthTable;
    EXPECT_EQ(c50[195].u8Attenuation, 30);
    EXPECT_EQ(c50[197].u32RunLengthMicroSeconds, 68000u);
    const auto* c455 = DefaultTvg455kHzTable.pAttDepthTable;
    EXPECT_EQ(c455[0].u32RunLengthMicroSeconds, 408u);
    EXPECT_EQ(c455[5].u8Attenuation, 180);
    EXPECT_EQ(c455[120].u32RunLengthMicroSeconds, 8670u);
    // Curve choice by frequency.
    EXPECT_EQ(S_TVG_pGetCurve(59999), &DefaultTvg50kHzTable);
    EXPECT_EQ(S_TVG_pGetCurve(60000), &DefaultTvg83kHzTable);
    EXPECT_EQ(S_TVG_pGetCurve(299999), &DefaultTvg200kHzTable);
    EXPECT_EQ(S_TVG_pGetCurve(455000), &DefaultTvg455kHzTable);
    EXPECT_EQ(S_TVG_pGetCurve(500000), &DefaultTvg800kHzTable);
}

TEST(Gain, SubtractsTheCurveWithStretchEndsSuppressionAndScale) {
    // 455 kHz: 210 for the first 408 us, 210 to 442, 201 to 476 ... With a
    // 34 us sample period sample k lies at 34k us.
    stest::Ping p(20, 2, 455000);
    p.d.u32SamplePeriodMicroSeconds = 34;
    for (U32 i = 0; i < 20; ++i)
        p.raw[i] = 215;
    p.raw[0] = 210;
    S_TVG_TvgRawSonar(&p.d, p.d.pu8RawSonarData, p.d.pu8TvgdData, 1, FALSE, WATER_FRESH, 0);
    EXPECT_EQ(p.tvgd[0], 0);   // equal to the attenuation
    EXPECT_EQ(p.tvgd[12], 5);  // 408 us: the end of the first stretch still counts
    EXPECT_EQ(p.tvgd[13], 5);  // 442: the second stretch's end
    EXPECT_EQ(p.tvgd[14], 14); // 476: 201
    // Scaled by 512 / 1024: half the attenuation.
    S_TVG_TvgRawSonar(&p.d, p.d.pu8RawSonarData, p.d.pu8TvgdData, 1, FALSE, WATER_FRESH, 512);
    EXPECT_EQ(p.tvgd[1], 215 - 105);
    // The short transmission's first stretch has no attenuation.
    p.d.Beam = BEAM_SHORT_TRANSMIT;
    S_TVG_TvgRawSonar(&p.d, p.d.pu8RawSonarData, p.d.pu8TvgdData, 1, FALSE, WATER_FRESH, 0);
    EXPECT_EQ(p.tvgd[12], 215);
    EXPECT_EQ(p.tvgd[14], 14);

    // Suppression level 10 in fresh water (slope -40): 40 below the curve
    // at first, nothing left at 8.192 ms. Level 0 is held to level 1.
    stest::Ping q(400, 1, 200000);
    for (U32 i = 0; i < 400; ++i)
        q.raw[i] = 255;
    S_TVG_TvgRawSonar(&q.d, q.d.pu8RawSonarData, q.d.pu8TvgdData, 10, TRUE, WATER_FRESH, 0);
    EXPECT_EQ(q.tvgd[0], 255 - (200 - 40));
    const U32 after = 8192 / 26 + 1; // the first sample past 8.192 ms
    S_TVG_TvgRawSonar(&q.d, q.d.pu8RawSonarData, q.d.pu8TvgdData, 1, FALSE, WATER_FRESH, 0);
    const U8 plain = q.tvgd[after];
    S_TVG_TvgRawSonar(&q.d, q.d.pu8RawSonarData, q.d.pu8TvgdData, 10, TRUE, WATER_FRESH, 0);
    EXPECT_EQ(q.tvgd[after], plain);
    S_TVG_TvgRawSonar(&q.d, q.d.pu8RawSonarData, q.d.pu8TvgdData, 0, TRUE, WATER_SALT_DEEP, 0);
    EXPECT_EQ(q.tvgd[0], 0); // 200 + 130 is beyond 255: blanked
    // The inverse: 250 + 10 is held at 255, 0 stays 0.
    stest::Ping r(3, 2, 455000);
    r.d.u32SamplePeriodMicroSeconds = 20000; // far down the curve, attenuation 22 then 6
    r.tvgd[0] = 0;
    r.tvgd[1] = 250;
    r.tvgd[2] = 100;
    S_TVG_ReverseTvgSonar(&r.d, r.d.pu8TvgdData, r.d.pu8RawSonarData);
    EXPECT_EQ(r.raw[0], 0);
    EXPECT_EQ(r.raw[1], 255);
    EXPECT_EQ(r.raw[2], 106);
}

TEST(TransmitCycles, ByBeamDepthAndTransducer) {
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, P_NORMAL);
    struct {
        BEAM beam;
        F32 depth;
        U32 transducer;
        U8 cycles;
    } rows[] = {
        {1, 1.52f, 1, 3},   {1, 100.0f, 1, 32}, {1, 10.0f, 1, 4},   {1, 15.0f, 11, 10},
        {1, 500.0f, 1, 50}, {0, 60.0f, 1, 8},   {0, 200.0f, 1, 20}, {0, 95.0f, 1, 11},
        {2, 10.0f, 2, 40},  {3, 10.0f, 3, 40},  {2, 10.0f, 10, 7},  {3, 10.0f, 9, 7},
    };
    for (const auto& r : rows)
        EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(r.beam, r.depth, 0, r.transducer), r.cycles)
            << int(r.beam) << " " << r.depth;
    H_DATABASE_bUpdateValueU32(FCID("SSSF"), FCID("SSF5"), P_NORMAL);
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(2, 10.0f, 0, 16), 17);
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, P_NORMAL);
    struct {
        F32 depth;
        U8 cycles;
    } lf[] = {{15, 2}, {15.1f, 3}, {45, 5}, {60, 7}, {100, 10}, {1000, 50}};
    for (const auto& r : lf)
        EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(0, r.depth, 0, 4), r.cycles) << r.depth;
    EXPECT_EXIT(S_TXCYCLES_u8CalculateTxCycles(4, 1.0f, 0, 1), ::testing::ExitedWithCode(10), "");
}

} // namespace
