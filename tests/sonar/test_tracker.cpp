// The bottom trackers: lock build-up, rate limit, lock loss, second return.
#include "sonar/signal/s_depthalgorithms.h"

#include <gtest/gtest.h>

namespace test_tracker {

constexpr U32 P = 26;

TARGETCANDIDATE at(U32 peak, U64 energy = 1000, U8 raw = 100) {
    TARGETCANDIDATE c{};
    c.u32StartIndex = peak - 3;
    c.u32PeakIndex = peak;
    c.u64Energy = energy;
    c.u8RawPeak = raw;
    return c;
}

TEST(WindowTest, SteadyBottomLocksAfterThreePingsThenMovesAtTheRateLimit) {
    g_u32SpeedOfSoundInWater = 1463;
    BOTTOMTRACKER t{};
    // {ms, peak sample, result, counter, locked depth us}: a steady bottom at
    // 1000 samples, then a jump of 5 ft (160 samples) 100 ms after a lock.
    struct {
        U32 ms, peak;
        U8 result, counter;
        U32 locked;
    } const steps[] = {
        {100000, 1000, 0, 1, 0},
        {100100, 1000, 0, 2, 0},
        {100200, 1000, 0, 3, 26000}, // the first locked depth
        {100300, 1000, 0, 4, 26000},
        {100400, 1160, 0, 5, 26000 + 416}, // one foot in 100 ms
        {100500, 1160, 0, 6, 26000 + 832},
        {100500, 1160, 0, 7, 26000 + 832}, // equal stamps: dt 0, no move
    };
    for (const auto& s : steps) {
        const TARGETCANDIDATE c = at(s.peak);
        EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(&c, 1, P, &t, TRUE, s.ms), s.result) << s.ms;
        EXPECT_EQ(t.u8LockedCounter, s.counter) << s.ms;
        EXPECT_EQ(t.u32LastLockedDepthMicroseconds, s.locked) << s.ms;
        EXPECT_EQ(t.u32LastLockTimeMs, s.ms);
    }
}

TEST(WindowTest, MissingBottomLosesTheLockAfterTwoAndAHalfOrFiveSeconds) {
    struct {
        U32 lockedUs, missingMs;
        U8 counterAfter;
    } const rows[] = {
        {136705, 2600, 0}, // 100 m: gone after 2.5 s
        {136705, 2400, 6}, // not yet
        {956937, 2600, 6}, // 700 m: kept
        {956937, 5100, 0}, // until 5 s
    };
    for (const auto& r : rows) {
        BOTTOMTRACKER t{};
        t.u8LockedCounter = 6;
        t.u32LastLockedDepthMicroseconds = r.lockedUs;
        t.u32PrevTallestDepthMicroseconds = r.lockedUs;
        t.u32LastLockTimeMs = 50000;
        t.u64LockedEnergy = 1000000;
        const TARGETCANDIDATE far = at(100); // far above the locked bottom, weak
        EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(&far, 1, P, &t, TRUE, 50000 + r.missingMs), 255);
        EXPECT_EQ(t.u8LockedCounter, r.counterAfter) << r.lockedUs << " " << r.missingMs;
        EXPECT_EQ(t.u32PrevTallestDepthMicroseconds, 100u * P);
    }
}

TEST(WindowTest, WeakerCandidateInTheWindowAndAStrongTargetTakingOver) {
    BOTTOMTRACKER t{};
    t.u8LockedCounter = 5;
    t.u32LastLockedDepthMicroseconds = 1000 * P;
    t.u32PrevTallestDepthMicroseconds = 1000 * P;
    t.u32LastLockTimeMs = 1000;
    t.u64LockedEnergy = 5000;
    // The strongest lies outside the window; the second inside is taken.
    TARGETCANDIDATE two[] = {at(3000, 9000), at(1010, 4000)};
    EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(two, 2, P, &t, TRUE, 1100), 1);
    EXPECT_EQ(t.u8LockedCounter, 6);
    EXPECT_EQ(t.u64LockedEnergy, 4000u);
    // A target ten times the locked energy near the previous strongest one
    // re-locks on it at counter 3.
    t.u32PrevTallestDepthMicroseconds = 1300 * P;
    TARGETCANDIDATE strong[] = {at(1350, 50000), at(1005, 10)};
    EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(strong, 2, P, &t, TRUE, 1200), 0);
    EXPECT_EQ(t.u8LockedCounter, 3);
    EXPECT_EQ(t.u32LastLockedDepthMicroseconds, 1350 * P);
}

TEST(SecondReturn, RecognisedByARawPeakAtTwiceTheDepth) {
    // {candidate positions with raw peaks, expected index}
    struct Row {
        std::vector<std::pair<U32, U8>> c;
        U8 want;
    };
    const Row rows[] = {
        {{{300, 100}, {620, 240}}, 0},             // w = 22: 620 is within
        {{{300, 100}, {622, 240}}, 255},           // 622 is not
        {{{300, 100}, {620, 229}}, 255},           // its raw peak is too weak
        {{{620, 240}, {300, 240}, {150, 100}}, 2}, // 150 and 300 qualify; the shallower wins
        {{{100, 240}, {200, 240}}, 0},             // w held at 12
    };
    for (const Row& r : rows) {
        std::vector<TARGETCANDIDATE> list;
        for (auto [pos, raw] : r.c)
            list.push_back(at(pos, 1000, raw));
        BOTTOMTRACKER t{};
        EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(list.data(), static_cast<U32>(list.size()),
                                                       P, &t, FALSE, TRUE),
                  r.want);
        EXPECT_EQ(t.u32LastLockedDepthMicroseconds,
                  r.want == 255 ? 0 : list[r.want].u32PeakIndex * P);
    }
    // The modified form: twice and three times a candidate's depth.
    TARGETCANDIDATE m[] = {at(200, 10), at(400, 900), at(600, 10)};
    BOTTOMTRACKER t{};
    EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(m, 3, P, &t, TRUE, TRUE), 0);
    EXPECT_EQ(t.u32LastLockedDepthMicroseconds, 0u);
}

} // namespace test_tracker
