// The bottom depth finder.
#include "sonar/signal/s_depth.h"

#include "core/runtime/h_database.h"
#include "sonar/signal/s_depth_internal.h"
#include "sonar/signal/s_depthalgorithms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

const SLOPETESTVALUE g_BottomSlopeTestValues[SLOPE_TABLE_STEPS] = {
    {5, 240}, {4, 800}, {3, 2240}, {2, 4294967295u}};

namespace {

const std::array<U32, 256> kAntiLog = [] {
    std::array<U32, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] =
            static_cast<U32>(std::llround(4294967295.0 * std::pow(10.0, (i - 255) * 9.0 / 255.0)));
    return t;
}();

constexpr U16 u16StandardDepthRangesFeet[] = {
    10,  20,   30,   40,   60,   80,   100,  120,  160,  200,  240,  320,  400,  480, 600,
    800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200, 3280};
constexpr U16 u16StandardDepthRangesMetres[] = {5,   10,  15,  20,  25,  30,  40,  50,
                                                60,  80,  100, 120, 160, 200, 240, 280,
                                                300, 400, 500, 600, 700, 800, 900, 1000};
constexpr U16 u16StandardDepthRangesFathoms[] = {2,   3,   5,   8,   10,  15,  20,  25,  30,
                                                 35,  40,  60,  70,  90,  100, 120, 160, 200,
                                                 250, 300, 350, 400, 450, 500, 545};

// Per-beam state: beams 0 to 3, and a slot of its own for the short
// transmission (beam 255), whose pings must not disturb the down beams.
constexpr U32 kSlots = 5;
constexpr U32 kRingEntries = 5;
constexpr U32 kSmoothingMs = 500;

struct RingEntry {
    U32 depth; // samples
    U32 stamp; // ms
};

struct Ring {
    RingEntry entry[kRingEntries];
    U32 next;
};

BOTTOMTRACKER BottomTrackerInfo[kSlots];
Ring s_Rings[kSlots];
U8 s_au8Threshold[PING_MAX_SAMPLES];

int slot_of(BEAM b) {
    if (b <= 3) return b;
    return b == BEAM_SHORT_TRANSMIT ? 4 : -1;
}

// Sample index of the transducer offset plus f feet.
U32 feet_limit(const PING_DESCRIPTOR* p, F32 f, U32 c) {
    const F32 us = (p->fDepthOffsetFeet + f) * 609600.0f / static_cast<F32>(c);
    const U32 t = us > 0 ? static_cast<U32>(us) : 0;
    return (p->u32SamplePeriodMicroSeconds / 2 + t) / p->u32SamplePeriodMicroSeconds;
}

// Shortest acceptable bottom echo by zone and transmit frequency, us.
U32 minimum_elongation(int zone, U32 f) {
    static constexpr U32 kTable[3][3] = {{300, 200, 100}, {600, 400, 200}, {800, 600, 300}};
    int band;
    if (f <= 99999)
        band = 0;
    else if (f > 100000 && f < 250000)
        band = 1;
    else if (f > 250000 && f < 500000)
        band = 2;
    else
        return 0;
    return kTable[zone][band];
}

// The scan over one ping: a running sum over a window whose width follows
// the depth, targets where its average stands at or above the threshold.
class Scan {
  public:
    Scan(const PING_DESCRIPTOR* p, const U8* thr, U8 single, F32 ysld)
        : m_p(p), m_d(p->pu8TvgdData), m_thr(thr), m_single(single), m_ysld(ysld),
          m_n(std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES)),
          m_P(p->u32SamplePeriodMicroSeconds) {}

    U32 run(U32 start, TARGETCANDIDATE* list) {
        if (m_n <= 5) return 0;
        const U32 L = m_n - 5;
        m_i = start / m_P;
        setup();
        U32 count = 0;
        while (m_i <= L) {
            if (average() < T(m_i)) {
                slide();
                continue;
            }
            if (m_i == L) break;
            TARGETCANDIDATE c = target(L);
            switch (judge(c)) {
            case Verdict::DropKeepWindow:
                continue;
            case Verdict::Take:
                S_DEPTH_vAddCandidateToList(list, &count, &c, DEPTH_MAX_CANDIDATES);
                [[fallthrough]];
            case Verdict::Drop:
                setup();
            }
        }
        return count;
    }

  private:
    enum class Verdict { Take, Drop, DropKeepWindow };

    U32 T(U32 i) const { return m_thr ? m_thr[i] : m_single; }
    // Positions before the ping count as its first sample, those past its
    // end as silence.
    U32 D(S64 k) const {
        if (k < 0) k = 0;
        return static_cast<U64>(k) < m_n ? m_d[k] : 0;
    }
    U32 average() const { return static_cast<U32>(m_sum >> m_e); }

    void setup() {
        const U32 c = g_u32SpeedOfSoundInWater;
        const U32 d = static_cast<U32>(static_cast<F32>(m_P * m_i) * (static_cast<F32>(c) * 5e-7f));
        m_e = d <= 250 ? 3 : d <= 500 ? 4 : d <= 750 ? 5 : 6;
        m_half = 1 << (m_e - 1);
        m_sum = 0;
        for (S64 k = static_cast<S64>(m_i) - m_half; k < static_cast<S64>(m_i) + m_half; ++k)
            m_sum += D(k);
        m_energy = m_total = 0;
    }

    void slide() {
        m_sum += D(static_cast<S64>(m_i) + m_half);
        m_sum -= D(static_cast<S64>(m_i) - m_half);
        ++m_i;
    }

    TARGETCANDIDATE target(U32 L) {
        TARGETCANDIDATE c{};
        c.u32StartIndex = m_i;
        c.u32PeakIndex = m_i;
        c.u8TVGPeak = m_d[m_i];
        while (m_i <= L && average() >= T(m_i)) {
            const U32 v = m_d[m_i];
            m_total += g_pu32AntiLogTable[v];
            if (v > T(m_i)) m_energy += g_pu32AntiLogTable[v - T(m_i)];
            if (v > c.u8TVGPeak) {
                c.u32PeakIndex = m_i;
                c.u8TVGPeak = static_cast<U8>(v);
            }
            slide();
        }
        c.u32StopIndex = m_i - 1;
        c.u32ElongationMicroSeconds = m_P * (m_i - c.u32StartIndex);
        c.u8RawPeak = m_p->pu8RawSonarData[c.u32PeakIndex];
        c.u64Energy = m_energy;
        c.u64EnergyTotal = m_total;
        return c;
    }

    Verdict judge(const TARGETCANDIDATE& c) const {
        const U32 cs = g_u32SpeedOfSoundInWater;
        const U32 peak = c.u32PeakIndex;
        const F32 surface = m_p->Beam == BEAM_SHORT_TRANSMIT ? 1.0f : 4.0f;
        if (peak <= feet_limit(m_p, surface, cs) && c.u8RawPeak <= 230)
            return Verdict::DropKeepWindow;
        const int zone = peak < feet_limit(m_p, 10.0f, cs)   ? 0
                         : peak < feet_limit(m_p, 20.0f, cs) ? 1
                                                             : 2;
        if (c.u32ElongationMicroSeconds < minimum_elongation(zone, m_p->u32TransmitFrequencyHertz))
            return Verdict::Drop;
        if (m_thr && m_thr[peak] > 255.0 / (1.0 + peak * 0.0001) &&
            static_cast<F32>(m_P * peak) * (static_cast<F32>(cs) * 5e-7f) > m_ysld)
            return Verdict::Drop;
        return Verdict::Take;
    }

    const PING_DESCRIPTOR* m_p;
    const U8* m_d;
    const U8* m_thr; // per-sample thresholds, or null for the single one
    U8 m_single;
    F32 m_ysld;
    U32 m_n;
    U32 m_P;
    U32 m_i = 0;
    U32 m_e = 3;
    int m_half = 4;
    U64 m_sum = 0;
    U64 m_energy = 0;
    U64 m_total = 0;
};

// The weighted depth of the last half second; b itself when nothing counts.
U32 smooth(Ring& ring, U32 b, U32 now) {
    ring.entry[ring.next] = {b, now};
    ring.next = (ring.next + 1) % kRingEntries;
    U64 sum = 0, weights = 0;
    for (const RingEntry& e : ring.entry) {
        const U32 age = now - e.stamp;
        if (e.depth == 0 || age >= kSmoothingMs) continue;
        sum += static_cast<U64>(kSmoothingMs - age) * e.depth;
        weights += kSmoothingMs - age;
    }
    return weights ? static_cast<U32>((sum + weights / 2) / weights) : b;
}

// The mean of the non-zero samples, rounded up; 0 when there are none.
U8 single_threshold(const U8* d, U32 n) {
    U64 sum = 0;
    U32 count = 0;
    for (U32 i = 0; i < n; ++i)
        if (d[i]) {
            sum += d[i];
            ++count;
        }
    return count ? static_cast<U8>((sum + count - 1) / count) : 0;
}

// Median of 25 samples spaced g apart from t (past the end counts as 0).
U8 window_median(const U8* data, U32 n, U32 t, U32 g, bool scaled) {
    U8 v[25];
    for (U32 k = 0; k < 25; ++k) {
        const U32 i = t + k * g;
        v[k] = i < n ? data[i] : 0;
    }
    std::nth_element(v, v + 12, v + 25);
    U32 m = v[12];
    // This transducer's echoes come in hotter.
    if (scaled) m = static_cast<U32>(m * 0.58823526f);
    return static_cast<U8>(std::max<U32>(m, 10));
}

} // namespace

const U32* const g_pu32AntiLogTable = kAntiLog.data();

U32 S_DEPTH_u32FindDepth(const PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds,
                         U32 /*u32StopSearchMicroSeconds*/) {
    F32 ysld = 0;
    H_DATABASE_bFetchFloat(FCID("YSLD"), &ysld, nullptr, nullptr);
    const int slot = slot_of(pPing->Beam);
    const U32 P = pPing->u32SamplePeriodMicroSeconds;
    const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    if (slot < 0 || P == 0 || n == 0) return 0;

    const bool perSample = (pPing->Beam <= 1 || pPing->Beam == BEAM_SHORT_TRANSMIT) && n > 300;
    U8 single = 0;
    if (perSample) {
        S_DEPTH_vMedianThreshold(pPing, s_au8Threshold, pPing->pu8TvgdData);
    } else {
        single = single_threshold(pPing->pu8TvgdData, n);
        if (single == 0) return 0;
    }

    TARGETCANDIDATE list[DEPTH_MAX_CANDIDATES];
    Scan scan(pPing, perSample ? s_au8Threshold : nullptr, single, ysld);
    const U32 count = scan.run(u32StartSearchMicroSeconds, list);
    if (count == 0) return 0;

    BOTTOMTRACKER& tracker = BottomTrackerInfo[slot];
    const U32 now = pPing->u32TimeStampMilliSeconds;
    U32 k = S_DEPTHALGORITHMS_u8WindowTest(list, count, P, &tracker, TRUE, now);
    if (k == DEPTH_NO_CANDIDATE && tracker.u8LockedCounter >= 4) k = 254; // keep the locked depth

    U32 h = 0;
    for (U32 j = 1; j < count; ++j)
        if (list[j].u32StartIndex < list[h].u32StartIndex) h = j;
    if (list[0].u32StartIndex * P <= 10399 && list[h].u8RawPeak > 229) {
        const U8 s = S_DEPTHALGORITHMS_u8SecondReturnTest(list, count, P, &tracker, FALSE, TRUE);
        if (s != DEPTH_NO_CANDIDATE) k = s;
    }

    U32 b = 0;
    if (k == 254) {
        b = tracker.u32LastLockedDepthMicroseconds / P;
    } else if (k != DEPTH_NO_CANDIDATE) {
        const bool byPeak = pPing->Beam == 1 || pPing->Beam == BEAM_SHORT_TRANSMIT;
        // The peak lies a little after the echo's leading edge.
        b = byPeak ? (list[k].u32PeakIndex > 7 ? list[k].u32PeakIndex - 7 : 0)
                   : list[k].u32StartIndex;
        if (pPing->Beam != BEAM_SHORT_TRANSMIT &&
            b < feet_limit(pPing, 4.0f, g_u32SpeedOfSoundInWater) && list[k].u8RawPeak <= 229)
            b = 0;
    }
    return smooth(s_Rings[slot], b, now) * P;
}

void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData) {
    const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    if (n == 0) return;
    const bool wide = n > 850;
    const U32 g = wide ? 30 : 10, a = wide ? 50 : 20, span = wide ? 750 : 250;
    const U32 centre = wide ? 360 : 120;
    const bool scaled = pPing->u8Transducer == 8;

    U32 prev = window_median(pData, n, 0, g, scaled);
    U32 prevCentre = std::min(centre, n - 1);
    memset(pu8Threshold, static_cast<int>(prev), prevCentre + 1);
    for (U32 t = 1; n > span && t < n - span; t += a) {
        const U32 v = window_median(pData, n, t, g, scaled);
        const U32 pos = centre + t;
        pu8Threshold[pos] = static_cast<U8>(v);
        if (t != 1) {
            const S32 step =
                (static_cast<S32>(v) - static_cast<S32>(prev)) * 65536 / static_cast<S32>(a);
            for (U32 k = 1; k < a; ++k)
                pu8Threshold[prevCentre + k] = static_cast<U8>(std::clamp<S32>(
                    static_cast<S32>(prev) + ((static_cast<S32>(k) * step) >> 16), 0, 255));
        }
        prev = v;
        prevCentre = pos;
    }
    if (prevCentre + 1 < n)
        memset(pu8Threshold + prevCentre + 1, static_cast<int>(prev), n - 1 - prevCentre);

    if (n <= span) return;
    U64 sum = 0;
    for (U32 i = centre; i + centre <= n - 1; ++i)
        sum += static_cast<U32>(std::abs(static_cast<int>(pu8Threshold[i]) - pData[i]));
    const U32 deviation = static_cast<U32>(std::min<U64>(sum / (n - span), 255));
    for (U32 i = 0; i < n; ++i)
        pu8Threshold[i] = static_cast<U8>(std::min<U32>(pu8Threshold[i] + deviation, 255));
}

void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList) {
    const U32 count = *pu32CandidatesInList;
    U32 p = 0;
    while (p < count && pSortedCandidates[p].u64Energy > pCandidate->u64Energy)
        ++p;
    if (p >= u32SizeOfList) return;
    const U32 moved = std::min(count, u32SizeOfList - 1) - p;
    memmove(&pSortedCandidates[p + 1], &pSortedCandidates[p], moved * sizeof(TARGETCANDIDATE));
    pSortedCandidates[p] = *pCandidate;
    *pu32CandidatesInList = std::min(count + 1, u32SizeOfList);
}

U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable,
                                  U32 u32SamplePeriodMicroseconds) {
    const U32 P = u32SamplePeriodMicroseconds ? u32SamplePeriodMicroseconds : 26;
    const U64 samples26 =
        P == 26 ? u32SamplesSinceTransmit : static_cast<U64>(u32SamplesSinceTransmit) * P / 26;
    U32 s = 0;
    while (s + 1 < SLOPE_TABLE_STEPS && pSlopeTable[s].u32ValidUntilSample < samples26)
        ++s;
    const U64 limit = pSlopeTable[s].u32ValidUntilSample;
    // The last step holds to the end: its "next change" lies past any ping.
    const U64 next = P == 26 ? limit + 1 : (P + limit * 26 - 1) / P + 1;
    *pu32NextSlopeChangeIndex = static_cast<U32>(std::min<U64>(next, 0xFFFFFFFFu));
    return pSlopeTable[s].u8MinimumSlope;
}

U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits) {
    const U16* table;
    size_t n;
    switch (uUnits) {
    case U_FEET:
        table = u16StandardDepthRangesFeet;
        n = std::size(u16StandardDepthRangesFeet);
        break;
    case U_METRES:
        table = u16StandardDepthRangesMetres;
        n = std::size(u16StandardDepthRangesMetres);
        break;
    case U_FATHOMS:
        table = u16StandardDepthRangesFathoms;
        n = std::size(u16StandardDepthRangesFathoms);
        break;
    default:
        return 11;
    }
    // About 15 per cent of the range is left below the bottom.
    const U16 q = static_cast<U16>(static_cast<U32>(u16DepthInAnyUnits) * 100 / 85);
    for (size_t i = 0; i < n; ++i)
        if (table[i] > q) return table[i];
    return table[n - 1];
}

BOTTOMTRACKER* s_depth_tracker(BEAM Beam) {
    const int slot = slot_of(Beam);
    return slot < 0 ? nullptr : &BottomTrackerInfo[slot];
}

void s_depth_reset(void) {
    memset(BottomTrackerInfo, 0, sizeof BottomTrackerInfo);
    memset(s_Rings, 0, sizeof s_Rings);
}
