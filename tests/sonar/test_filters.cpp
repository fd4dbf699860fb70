// Return filters, the noise measure, the matched filter, the transducer
// table and fish extraction.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "sonar/signal/s_filter.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/tasks/s_matchedfilter.h"
#include "sonar/tasks/s_noise.h"
#include "sonar/client/s_transducer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>

namespace {

TEST(Filters, TwoOfTwoNoiseRemovalAndAveraging) {
    // {in, prev, out}: a rise of more than a quarter keeps the previous value.
    const U8 in[] = {1, 4, 5, 200, 10};
    U8 prev[] = {0, 4, 4, 100, 50};
    U8 out[5];
    S_FILTER_v2of2Filter(5, in, prev, out);
    const U8 want[] = {0, 4, 4, 100, 10};
    EXPECT_EQ(0, memcmp(out, want, 5));
    EXPECT_EQ(0, memcmp(prev, in, 5)); // the input, not the output, is kept

    const U8 noise[] = {3, 4, 5};
    const U8 data[] = {9, 9, 9};
    S_FILTER_vNoiseRemoval(3, noise, data, out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 9);

    U8 p2[] = {0, 100, 8};
    const U8 raw[] = {3, 120, 200};
    S_FILTER_vFilterAndNoiseRemoval(3, raw, out, p2, TRUE, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(p2[0], 0);
    EXPECT_EQ(out[1], 120);
    EXPECT_EQ(out[2], 8);
    EXPECT_EQ(p2[2], 200);

    S_FILTER_vInitExponentialAverageData();
    U8 avg[2] = {7, 7};
    const U8 r2[] = {100, 50};
    S_FILTER_vGetExponentialAverageData(2, 1, r2, avg, 1); // factor 1: nothing
    EXPECT_EQ(avg[0], 7);
    S_FILTER_vGetExponentialAverageData(2, 1, r2, avg, 4);
    EXPECT_EQ(avg[0], 25); // 0 + 100 / 4
    S_FILTER_vGetExponentialAverageData(2, 1, r2, avg, 4);
    EXPECT_EQ(avg[0], 43); // 3 x 25 / 4 + 25
    // The short transmission averages in a row of its own.
    S_FILTER_vGetExponentialAverageData(2, BEAM_SHORT_TRANSMIT, r2, avg, 10);
    EXPECT_EQ(avg[0], 10);
    S_FILTER_vGetExponentialAverageData(2, 1, r2, avg, 4);
    EXPECT_EQ(avg[0], 57);
}

TEST(NoiseMeasure, SkipsTheRingDownAndCopesWithNoSamples) {
    stest::Ping p(40, 1);
    for (U32 i = 0; i < 40; ++i)
        p.raw[i] = i < 32 ? 250 : 10 + static_cast<U8>(i - 32);
    U8 max = 0;
    EXPECT_EQ(S_NOISE_u8Measure(&p.d, &max), (10 + 17) / 2);
    EXPECT_EQ(max, 17);
    p.d.u32NumberOfSamples = 1;
    EXPECT_EQ(S_NOISE_u8Measure(&p.d, &max), 250);
    p.d.u32NumberOfSamples = 0;
    EXPECT_EQ(S_NOISE_u8Measure(&p.d, &max), 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(S_NOISE_u8Measure(&p.d, nullptr), 0);
}

TEST(MatchedFilter, RowsLengthsAndTheUnpaddedEnd) {
    for (U32 r = 0; r < MATCHED_FILTER_ROWS; ++r) {
        const int sum = std::accumulate(as8FilterWeights[r], as8FilterWeights[r] + 64, 0);
        EXPECT_GE(sum, 127) << r;
        EXPECT_LE(sum, 134) << r;
        if (r > 0) {
            EXPECT_GE(as8FilterWeights[r][0], as8FilterWeights[r][1]) << r;
        }
    }
    const S8 row1[] = {99, 33, -6, 3, -1, 1, 0, 1, 0};
    EXPECT_EQ(0, memcmp(as8FilterWeights[1], row1, sizeof row1));
    EXPECT_EQ(as8FilterWeights[0][0], 127);
    EXPECT_EQ(as8FilterWeights[126][0], 4);
    EXPECT_EQ(as8FilterWeights[126][63], 2);

    std::vector<U8> in(200), out(200);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<U8>(i * 37);
    // 200 kHz, 10 cycles, stretch 1: n = 0, a copy.
    S_MATCHEDFILTER_vFilter(in.data(), out.data(), 200, 200000, 10, 1);
    EXPECT_EQ(in, out);
    // 50 kHz, 40 cycles, stretch 4: n = 2, row 1.
    S_MATCHEDFILTER_vFilter(in.data(), out.data(), 200, 50000, 40, 4);
    int acc = 0;
    for (int t = 0; t < 8; ++t)
        acc += row1[t] * in[10 + t];
    EXPECT_EQ(out[10], acc / 128);
    EXPECT_EQ(out[199], 99 * in[199] / 128); // one tap left at the end
    // In place gives the same.
    std::vector<U8> same = in;
    S_MATCHEDFILTER_vFilter(same.data(), same.data(), 200, 50000, 40, 4);
    EXPECT_EQ(same, out);
}

TEST(TransducerTable, QueriesAndFrequencyTexts) {
    EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0xF, TEMP_SOURCE), 0xFu);
    EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0xF, SONAR_SOURCE_FV), 0x4u);
    U32 mask = 0;
    S_TRANSDUCER_vSetElementBit(&mask, SONAR_SOURCE_360);
    S_TRANSDUCER_vSetElementBit(&mask, RADAR_SOURCE);
    EXPECT_EQ(mask, 0x8u);
    S_TRANSDUCER_vUnsetElementBit(&mask, SONAR_SOURCE_360);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(2, SONAR_SOURCE_FV), 0x100u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(2, SONAR_SOURCE_KV), 0x100u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(15, SONAR_SOURCE_KV), 0x300000u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsSupportedByModel(), 0x107u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(15), 0x1u);
    // Types come from other units too: past the table is answered.
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(19), 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetSonarSources(200), 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(19), 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(255, 0), 0u);
    EXPECT_STREQ((*S_TRANSDUCER_pasGetTransducerName(25))[0], "Unknown");
    EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x3), 1);
    EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x5), 4);
    EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x77), 0);
    EXPECT_TRUE(S_TRANSDUCER_bIsSupportedTransducer(4));
    EXPECT_FALSE(S_TRANSDUCER_bIsSupportedTransducer(3));

    const char* twoD[19] = {"/",      "200/83", "200/83", "200/83", "200/50", "200/50", "/83",
                            "200",    "200/50", "200/83", "200/83", "200/83", "200/83", "200/83",
                            "200/50", "200",    "/",      "200/83", "200/50"};
    for (U8 t = 0; t < 19; ++t) {
        EXPECT_STREQ(reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, 0)),
                     twoD[t])
            << int(t);
        const char* imaging = t == 2 ? "455" : "/";
        EXPECT_STREQ(reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, 1)),
                     imaging);
        EXPECT_STREQ(reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, 2)),
                     imaging);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(1, 3)), "455");
    EXPECT_STREQ(reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(1, 4)), "NONE");

    H_DATABASE_vDeleteEntry(FCID("SSTS"));
    EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 17, P_NORMAL);
    EXPECT_TRUE(S_TRANSDUCER_bIsKeelview());
    EXPECT_FALSE(S_TRANSDUCER_bIsFlankview());
    EXPECT_FALSE(S_TRANSDUCER_bIsDefaultTransducer());
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 1, P_NORMAL);
    EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
}

// A ping on beam 1 with echoes put in by hand.
struct FishPing : stest::Ping {
    FishPing() : stest::Ping(3000, 1, 200000) {
        d.u8TransmitCycles = 10; // pulse 50 us: echoes of 2 to 24 samples pass
        d.fDepthMetres = 50.0f;
    }
    // A symmetric echo of `length` samples peaking at `peak`, after a quiet
    // stretch.
    void echo(U32 at, U32 length, U8 peak) {
        for (U32 k = 0; k < length; ++k) {
            const U32 up = std::min(k + 1, length - k);
            tvgd[at + k] = static_cast<U8>(peak * up / ((length + 1) / 2));
        }
    }
};

TEST(FishExtraction, BalanceSizeAndTheTwelveDeepest) {
    s_transducer_set_current(0, 1);
    POTENTIAL_FISH_TARGET_LIST list{};
    {
        // A one-cycle pulse: a single-sample echo (balance 5) fits.
        FishPing p;
        p.d.u8TransmitCycles = 1;
        p.tvgd[500] = 150;
        vExtractFishFromReturnIntoList(&p.d, &list, 2000 * 26, WATER_FRESH, 5);
        ASSERT_EQ(list.u8NumberOfTargets, 1);
        EXPECT_EQ(list.target[0].u32DepthInSamples, 500u);
    }
    {
        FishPing p;
        p.echo(800, 10, 150);
        // Peak in the first 40 per cent: never taken.
        p.tvgd[1000] = 150;
        p.tvgd[1001] = 150;
        p.tvgd[1002] = 150;
        p.tvgd[1003] = 150;
        p.tvgd[1004] = 150;
        p.tvgd[1005] = 150;
        vExtractFishFromReturnIntoList(&p.d, &list, 2000 * 26, WATER_FRESH, 5);
        ASSERT_EQ(list.u8NumberOfTargets, 1);
        EXPECT_EQ(list.target[0].u32DepthInSamples, 804u);
        EXPECT_EQ(list.target[0].u8Size, 2); // 150 > 122, the large threshold at sensitivity 5
        EXPECT_TRUE(list.target[0].bIdPlusThisFish);
        EXPECT_EQ(list.target[0].criteria.u8MinPeakAmplitude, 90);
        EXPECT_EQ(list.target[0].criteria.u8MaxPeakAmplitude, 175);
    }
    FishPing p;
    for (U32 k = 0; k < 13; ++k)
        p.echo(100 + 150 * k, 5, static_cast<U8>(100 + 5 * k));
    vExtractFishFromReturnIntoList(&p.d, &list, 2500 * 26, WATER_FRESH, 5);
    ASSERT_EQ(list.u8NumberOfTargets, 12);
    EXPECT_EQ(list.target[0].u32DepthInSamples, 100u + 150 * 12 + 2); // deepest first
    EXPECT_EQ(list.target[11].u32DepthInSamples, 100u + 150 * 1 + 2); // the first fell off
    FISH_TARGET_LIST six{};
    S_FISHID_vScanForFish(&six, &p.d, WATER_FRESH, 5);
    ASSERT_EQ(six.u8NumberOfTargets, 6);
    EXPECT_EQ(six.target[0].u8Peak, 160);
    EXPECT_EQ(six.target[5].u8Peak, 135);
    EXPECT_FALSE(six.bSimulatedFishList);
}

TEST(FishExtraction, SaltWaterLowFrequencySearchLimit) {
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, P_NORMAL);
    // A fish just above 40 m is found with a 50 m bottom in fresh water but
    // not in salt water, where the search stops at 0.8 x 50 m.
    stest::Ping p(3000, 0, 50000);
    p.d.u8TransmitCycles = 4;
    p.d.fDepthMetres = 50.0f;
    const U32 at = 41 * 2000000 / 1463 / 26;
    for (U32 k = 0; k < 7; ++k)
        p.tvgd[at + k] = static_cast<U8>(60 + 20 * std::min(k, 6 - k));
    FISH_TARGET_LIST f{};
    S_FISHID_vScanForFish(&f, &p.d, WATER_FRESH, 10);
    EXPECT_EQ(f.u8NumberOfTargets, 1);
    S_FISHID_vScanForFish(&f, &p.d, WATER_SALT_SHALLOW, 10);
    EXPECT_EQ(f.u8NumberOfTargets, 0);
}

TEST(FishMerge, NearbyFishMergeLargestSizeAndBeamAndTheListHoldsSix) {
    FISH_TARGET_LIST column{}, ping{};
    auto fish = [](U32 depth, U8 size, BEAM beam, bool ignore = false) {
        FISH_TARGET f{};
        f.u32DepthInSamples = depth;
        f.u8Size = size;
        f.beam = beam;
        f.bIgnoreThisFish = ignore;
        return f;
    };
    ping.u8NumberOfTargets = 2;
    ping.target[0] = fish(1000, 0, 0);
    ping.target[1] = fish(1004, 2, 1);
    S_FISHID_vMergeFishTargetLists(&column, &ping);
    // Half a foot at 1463 m/s is 8 samples: the second joins the first.
    ASSERT_EQ(column.u8NumberOfTargets, 1);
    EXPECT_EQ(column.target[0].u8Size, 2);
    EXPECT_EQ(column.target[0].beam, 1);
    ping.u8NumberOfTargets = 6;
    for (U32 k = 0; k < 6; ++k)
        ping.target[k] = fish(2000 + 100 * k, 0, 0, k == 0);
    ping.bSimulatedFishList = TRUE;
    S_FISHID_vMergeFishTargetLists(&column, &ping);
    EXPECT_EQ(column.u8NumberOfTargets, 6);
    EXPECT_TRUE(column.bSimulatedFishList);
    FISH_TARGET_LIST copy{};
    column.u8NumberOfTargets = 200; // a damaged count copies no more than six
    S_FISHID_vCopyFishTargetList(&copy, &column);
    EXPECT_EQ(copy.u8NumberOfTargets, 6);
}

} // namespace
