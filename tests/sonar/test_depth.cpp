// The bottom finder on synthetic echoes with known bottoms, and its edges.
#include "sonar_test.h"

#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_depth_internal.h"
#include "sonar/signal/s_tvg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Echo {
    const char* spec; // for the Python generator
    BEAM beam;
    U32 hz;
};

// Loads a generated ping (gain-corrected samples; raw ones put back by the
// gain curve) and returns the bottom sample the generator placed.
U32 load(stest::Ping& p, const std::string& spec) {
    const std::string out = stest::root() + "/echo.bin";
    const std::string b = stest::oracle("echo '" + spec + "' '" + out + "'");
    EXPECT_FALSE(b.empty()) << "python3 oracle failed";
    const auto s = stest::read_file(out);
    memcpy(p.d.pu8TvgdData, s.data(), s.size());
    p.d.u32NumberOfSamples = static_cast<U32>(s.size());
    S_TVG_ReverseTvgSonar(&p.d, p.d.pu8TvgdData, p.d.pu8RawSonarData);
    return static_cast<U32>(std::stoul(b));
}

TEST(BottomFinder, SyntheticBottomsWithinOneSampleOfTheirEchoTime) {
    const Echo rows[] = {
        {"bottom=12 kind=hard c=1463", 1, 200000},
        {"bottom=12 kind=hard c=1463", 0, 83000},
        {"bottom=30 kind=soft c=1463 noise=10 seed=3", 1, 200000},
        {"bottom=30 kind=soft c=1463 noise=10 seed=3", 0, 50000},
        {"bottom=8 kind=hard c=1500", 1, 200000},
        {"bottom=45 kind=soft c=1500 noise=8 n=6000", 0, 83000},
        {"bottom=20 kind=hard c=1463 thermocline=9", 1, 200000},
        {"bottom=20 kind=hard c=1463 fish=5,7.5,11", 1, 200000},
        {"bottom=20 kind=soft c=1463 fish=6,14 thermocline=10 noise=12 seed=9", 0, 83000},
        {"bottom=2.5 kind=hard c=1463 second=250", 1, 200000},
        {"bottom=2.5 kind=hard c=1463 second=250", 0, 83000},
        {"bottom=150 kind=hard c=1500 n=12000 noise=4", 1, 200000},
    };
    for (const Echo& e : rows) {
        s_depth_reset();
        const std::string spec = e.spec;
        g_u32SpeedOfSoundInWater = spec.find("c=1500") != std::string::npos ? 1500 : 1463;
        stest::Ping p(0, e.beam, e.hz);
        p.d.u32TimeStampMilliSeconds = 100000;
        const U32 want = load(p, spec);
        const U32 us = S_DEPTH_u32FindDepth(&p.d, 0, 0);
        EXPECT_NEAR(static_cast<int>(us / 26), static_cast<int>(want), 1)
            << spec << " beam " << int(e.beam);
        // The caller's metres: c x 5e-7 x echo time.
        const double metres = g_u32SpeedOfSoundInWater * 5e-7 * us;
        const double bottom = std::stod(spec.substr(7));
        EXPECT_NEAR(metres, bottom, 26e-6 * g_u32SpeedOfSoundInWater) << spec;
    }
    g_u32SpeedOfSoundInWater = 1463;
}

} // namespace

namespace {

TARGETCANDIDATE cand(U32 peak, U64 energy, U8 raw = 100) {
    TARGETCANDIDATE c{};
    c.u32StartIndex = peak > 5 ? peak - 5 : 0;
    c.u32PeakIndex = peak;
    c.u64Energy = energy;
    c.u8RawPeak = raw;
    return c;
}

TEST(BottomFinder, EmptyPingsBeamModesAndTheLastScanPosition) {
    s_depth_reset();
    stest::Ping p(2000, 2, 455000);
    p.d.u32TimeStampMilliSeconds = 5000;
    // All zero in single mode: nothing, tracker untouched.
    EXPECT_EQ(S_DEPTH_u32FindDepth(&p.d, 0, 0), 0u);
    EXPECT_EQ(s_depth_tracker(2)->u32LastLockTimeMs, 0u);
    // A side beam uses the single threshold even with 55,000 samples: one
    // loud stretch is found against the mean of the non-zero samples.
    stest::Ping q(55000, 2, 455000);
    q.d.u32TimeStampMilliSeconds = 10000000; // long unlocked: the window is wide open
    memset(q.d.pu8TvgdData, 20, 55000);
    memset(q.d.pu8TvgdData + 30000, 200, 300);
    memset(q.d.pu8RawSonarData, 240, 55000);
    const U32 us = S_DEPTH_u32FindDepth(&q.d, 0, 0);
    EXPECT_NEAR(static_cast<int>(us / 26), 30000, 5);
    // A target that only starts at N - 5 is not taken.
    s_depth_reset();
    stest::Ping r(1000, 2, 455000);
    r.d.u32TimeStampMilliSeconds = 5000;
    memset(r.d.pu8TvgdData, 1, 1000);
    memset(r.d.pu8TvgdData + 999, 255, 1);
    memset(r.d.pu8RawSonarData, 240, 1000);
    EXPECT_EQ(S_DEPTH_u32FindDepth(&r.d, 0, 0), 0u);
}

TEST(BottomFinder, RunningAverageCountsSamplesPastTheEndAsSilence) {
    // The ping's buffer beyond its samples holds loud stale bytes; the last
    // window must not see them (they would make a target at the very end).
    s_depth_reset();
    stest::Ping p(400, 2, 455000);
    p.d.u32TimeStampMilliSeconds = 5000;
    memset(p.d.pu8TvgdData, 10, 400);
    memset(p.d.pu8TvgdData + 400, 255, 1000);
    memset(p.d.pu8RawSonarData, 240, 1400);
    EXPECT_EQ(S_DEPTH_u32FindDepth(&p.d, 0, 0), 0u);
}

TEST(BottomFinder, ShortTransmitPingsKeepTheirOwnTrackerAndSmoothing) {
    s_depth_reset();
    ASSERT_NE(s_depth_tracker(BEAM_SHORT_TRANSMIT), nullptr);
    EXPECT_NE(s_depth_tracker(BEAM_SHORT_TRANSMIT), s_depth_tracker(3));
    stest::Ping p(0, BEAM_SHORT_TRANSMIT, 400000);
    p.d.u32TimeStampMilliSeconds = 100000;
    const U32 want = load(p, "bottom=6 kind=hard c=1463 n=1052");
    const U32 us = S_DEPTH_u32FindDepth(&p.d, 0, 0);
    EXPECT_NEAR(static_cast<int>(us / 26), static_cast<int>(want), 1);
    EXPECT_EQ(s_depth_tracker(BEAM_SHORT_TRANSMIT)->u32LastLockTimeMs, 100000u);
    for (BEAM b = 0; b < 4; ++b)
        EXPECT_EQ(s_depth_tracker(b)->u32LastLockTimeMs, 0u) << int(b);
    EXPECT_EQ(s_depth_tracker(7), nullptr);
}

TEST(BottomFinder, SmoothingBridgesAMissingBottomForHalfASecond) {
    s_depth_reset();
    stest::Ping p(0, 1, 200000);
    p.d.u32TimeStampMilliSeconds = 100000;
    const U32 b = load(p, "bottom=12 kind=hard c=1463");
    ASSERT_NEAR(static_cast<int>(S_DEPTH_u32FindDepth(&p.d, 0, 0) / 26), static_cast<int>(b), 1);
    const U32 found = S_DEPTH_u32FindDepth(&p.d, 0, 0) / 26;
    // No candidate at all: 0 at once, even with a recent bottom.
    stest::Ping silent(2000, 1, 200000);
    silent.d.u32TimeStampMilliSeconds = 100100;
    EXPECT_EQ(S_DEPTH_u32FindDepth(&silent.d, 0, 0), 0u);
    // A bottom far outside the tracker's window, before any lock, gives no
    // depth of its own: the last half second's bottom is reported instead.
    stest::Ping q(0, 1, 200000);
    load(q, "bottom=20 kind=hard c=1463");
    q.d.u32TimeStampMilliSeconds = 100200;
    EXPECT_EQ(S_DEPTH_u32FindDepth(&q.d, 0, 0) / 26, found);
    // 600 ms on, another stray bottom: the old entry has aged out.
    stest::Ping r(0, 1, 200000);
    load(r, "bottom=30 kind=hard c=1463");
    r.d.u32TimeStampMilliSeconds = 100800;
    EXPECT_EQ(S_DEPTH_u32FindDepth(&r.d, 0, 0), 0u);
}

TEST(CandidateList, EqualEnergiesGoFirstAndAFullListDropsTheWeakest) {
    TARGETCANDIDATE list[DEPTH_MAX_CANDIDATES];
    U32 n = 0;
    for (U32 k = 0; k < 10; ++k) {
        const TARGETCANDIDATE c = cand(100 + k, 1000 - 10 * k);
        S_DEPTH_vAddCandidateToList(list, &n, &c, DEPTH_MAX_CANDIDATES);
    }
    ASSERT_EQ(n, 10u);
    const TARGETCANDIDATE tie = cand(500, 950); // equal to the sixth
    S_DEPTH_vAddCandidateToList(list, &n, &tie, DEPTH_MAX_CANDIDATES);
    EXPECT_EQ(list[5].u32PeakIndex, 500u);
    EXPECT_EQ(list[6].u32PeakIndex, 105u);
    EXPECT_EQ(list[9].u32PeakIndex, 108u); // 109 fell off
    const TARGETCANDIDATE weak = cand(600, 1);
    S_DEPTH_vAddCandidateToList(list, &n, &weak, DEPTH_MAX_CANDIDATES);
    EXPECT_EQ(list[9].u32PeakIndex, 108u);
    EXPECT_EQ(n, 10u);
}

TEST(DepthTables, RangesSlopesAndAntiLog) {
    struct {
        U16 depth;
        UNIT_TYPE unit;
        U16 range;
    } const ranges[] = {{17, U_FEET, 30},       {0, U_METRES, 5},
                        {3000, U_FATHOMS, 545}, {85, U_METRES, 120},
                        {84, U_METRES, 100},    {2800, U_FEET, 3280},
                        {50, U_FEET, 60},       {10, static_cast<UNIT_TYPE>(0), 11}};
    for (const auto& r : ranges)
        EXPECT_EQ(S_DEPTH_u16SelectDepthRange(r.depth, r.unit), r.range)
            << r.depth << " " << r.unit;

    struct {
        U32 sample, period;
        U8 slope;
        U32 next;
    } const slopes[] = {{0, 26, 5, 241},     {240, 26, 5, 241},          {241, 26, 4, 801},
                        {2240, 26, 3, 2241}, {5000, 26, 2, 0xFFFFFFFFu}, {480, 13, 5, 481},
                        {482, 13, 4, 1601}};
    for (const auto& s : slopes) {
        U32 next = 0;
        EXPECT_EQ(
            S_DEPTH_u8GetMinimumSlopeValue(&next, s.sample, g_BottomSlopeTestValues, s.period),
            s.slope)
            << s.sample;
        EXPECT_EQ(next, s.next) << s.sample;
    }
    EXPECT_EQ(g_pu32AntiLogTable[0], 4u);
    EXPECT_EQ(g_pu32AntiLogTable[100], 14534u);
    EXPECT_EQ(g_pu32AntiLogTable[255], 4294967295u);
}

} // namespace
