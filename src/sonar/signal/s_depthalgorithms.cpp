// Bottom tracker tests.
#include "sonar/signal/s_depthalgorithms.h"

#include <algorithm>
#include <limits>

namespace {

constexpr U32 kNoCandidate = DEPTH_NO_CANDIDATE;

// Two-way travel times, as numerators over the speed of sound (m/s) giving
// microseconds: 1.5, 2.5, 5, 10 and 20 feet, and one foot.
constexpr U32 kFeet1_5 = 914400;
constexpr U32 kFeet2_5 = 1524000;
constexpr U32 kFeet5 = 3048000;
constexpr U32 kFeet10 = 6096000;
constexpr U32 kFeet20 = 12192000;
constexpr U32 kFoot = 609600;

U32 position(const TARGETCANDIDATE& c, BOOLEAN bUsePeak) {
    return bUsePeak ? c.u32PeakIndex : c.u32StartIndex;
}

U32 saturate(U64 v) {
    return static_cast<U32>(std::min<U64>(v, std::numeric_limits<U32>::max()));
}

// lo and hi both excluded.
bool strictly_inside(U32 x, U32 lo, U32 hi) {
    return x > lo && x < hi;
}

U32 window_half_width(U32 r, U32 dt, U32 v) {
    U32 base;
    if (r < kFeet5 / v)
        base = static_cast<U32>(static_cast<double>(kFeet1_5) / v);
    else if (r < kFeet10 / v)
        base = static_cast<U32>(static_cast<double>(kFeet2_5) / v);
    else if (r < kFeet20 / v)
        base = kFeet5 / v;
    else
        base = kFeet10 / v;
    // One foot more for every full 100 ms since the last lock; a first lock
    // after a long time simply opens the window wide.
    return saturate(static_cast<U64>(base) + r / 50 + static_cast<U64>(dt / 100) * kFoot / v);
}

// Moves the locked depth toward e by at most ten feet a second.
U32 rate_limited(U32 locked, U32 e, U32 dt, U32 v) {
    const U64 m = static_cast<U64>(kFeet10 / v) * dt / 1000;
    const U64 diff = e > locked ? e - locked : locked - e;
    if (diff <= m) return e;
    if (e > locked) return saturate(locked + m);
    return locked > m ? static_cast<U32>(locked - m) : 0;
}

} // namespace

U8 S_DEPTHALGORITHMS_u8WindowTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                  U32 u32SamplePeriodMicroseconds,
                                  BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak,
                                  U32 u32TimeStampMs) {
    BOTTOMTRACKER& t = *pBottomTrackerInfo;
    const U32 P = u32SamplePeriodMicroseconds;
    const U32 v = g_u32SpeedOfSoundInWater;
    if (u32Candidates == 0 || P == 0 || v == 0) return kNoCandidate;

    const U8 L = t.u8LockedCounter;
    const U32 r = L > 3 ? t.u32LastLockedDepthMicroseconds : t.u32PrevTallestDepthMicroseconds;
    const U32 ri = r / P;
    const U32 dt = t.u32LastLockTimeMs <= u32TimeStampMs
                       ? u32TimeStampMs - t.u32LastLockTimeMs
                       : 0xFFFFFFFFu - t.u32LastLockTimeMs + u32TimeStampMs;
    const U32 W = window_half_width(r, dt, v);
    t.u32DepthWindowSizeDividedBy2 = W;
    const U32 wp = W / P;
    const U32 lo = wp < ri ? ri - wp : 0;
    const U32 hi = saturate(static_cast<U64>(ri) + wp);

    if (L <= 3) t.u64LockedEnergy = 0;
    const U8 C = L == 255 ? 255 : static_cast<U8>(L + 1);
    const TARGETCANDIDATE& strongest = pCandidates[0];
    U32 result = kNoCandidate;
    bool taken = false;

    if (strictly_inside(position(strongest, bUsePeak), lo, hi)) {
        t.u8LockedCounter = C;
        t.u8TallestLockedCounter = 0;
        t.u64LockedEnergy = strongest.u64Energy;
        t.u64TallestEnergy = 0;
        result = 0;
        taken = true;
    } else {
        U8 inUse = L;
        for (U32 j = 1; j < u32Candidates; ++j)
            if (strictly_inside(position(pCandidates[j], bUsePeak), lo, hi)) {
                t.u8LockedCounter = C;
                t.u64LockedEnergy = pCandidates[j].u64Energy;
                result = j;
                inUse = C;
                taken = true;
                break;
            }
        // A much stronger target near the previous strongest one takes the
        // lock over from a weak one.
        if (inUse >= 4) {
            const U32 prev = t.u32PrevTallestDepthMicroseconds / P;
            const U32 reach = (kFeet10 / v) / P;
            const U32 plo = reach < prev ? prev - reach : 0;
            if (strongest.u64Energy > 100 && strongest.u64Energy > 10 * t.u64LockedEnergy &&
                strictly_inside(position(strongest, bUsePeak), plo, prev + reach)) {
                t.u8LockedCounter = 3;
                t.u8TallestLockedCounter = 0;
                t.u64LockedEnergy = strongest.u64Energy;
                result = 0;
                taken = true;
            }
        }
    }

    if (!taken) {
        const bool deep = t.u32LastLockedDepthMicroseconds * static_cast<F32>(v) * 5e-7f > 600.0f;
        if (dt > (deep ? 5000u : 2500u)) t.u8LockedCounter = 0;
        t.u32PrevTallestDepthMicroseconds = P * position(strongest, bUsePeak);
        return kNoCandidate;
    }

    t.u32LastLockTimeMs = u32TimeStampMs;
    const U32 e = P * position(pCandidates[result], bUsePeak);
    if (t.u8LockedCounter == 3)
        t.u32LastLockedDepthMicroseconds = e;
    else if (t.u8LockedCounter > 3)
        t.u32LastLockedDepthMicroseconds = rate_limited(t.u32LastLockedDepthMicroseconds, e, dt, v);
    t.u32PrevTallestDepthMicroseconds = P * position(strongest, bUsePeak);
    return static_cast<U8>(result);
}

U8 S_DEPTHALGORITHMS_u8SecondReturnTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                        U32 u32SamplePeriodMicroseconds,
                                        BOTTOMTRACKER* pBottomTrackerInfo,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak) {
    const U32 P = u32SamplePeriodMicroseconds;
    if (u32Candidates == 0 || P == 0) return kNoCandidate;
    auto near = [](U64 a, U64 b, U64 w) { return (a > b ? a - b : b - a) < w; };

    if (bUseModifiedSecondReturnTest) {
        const U32 w = 624 / P;
        U32 tallest = 0;
        for (U32 k = 1; k < u32Candidates; ++k)
            if (pCandidates[k].u64Energy > pCandidates[tallest].u64Energy) tallest = k;
        for (U32 g = 0; g < u32Candidates; ++g) {
            const U64 x = pCandidates[g].u32PeakIndex;
            if (!near(pCandidates[tallest].u32PeakIndex, 2 * x, w)) continue;
            for (U32 c = 0; c < u32Candidates; ++c)
                if (near(pCandidates[c].u32PeakIndex, 3 * x, w)) return static_cast<U8>(g);
        }
        return kNoCandidate;
    }

    U32 chosen = kNoCandidate;
    for (U32 m = 0; m < u32Candidates; ++m) {
        const U32 x = position(pCandidates[m], bUsePeak);
        const U32 w = std::clamp<U32>(static_cast<U32>(x * 0.075), 12, 48);
        bool echoed = false;
        for (U32 k = 0; k < u32Candidates && !echoed; ++k)
            echoed = pCandidates[k].u8RawPeak > 229 &&
                     near(position(pCandidates[k], bUsePeak), 2 * static_cast<U64>(x), w);
        if (echoed && (chosen == kNoCandidate || x < position(pCandidates[chosen], bUsePeak)))
            chosen = m;
    }
    if (chosen != kNoCandidate)
        pBottomTrackerInfo->u32LastLockedDepthMicroseconds =
            P * position(pCandidates[chosen], bUsePeak);
    return static_cast<U8>(chosen);
}
