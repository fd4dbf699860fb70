// Fish identification: sizing tables, extraction, scan and merge.
#include "sonar/signal/s_fishid.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "sonar/signal/s_depth.h"
#include "sonar/client/s_transducer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Sizing by sensitivity 0 to 10: {small, medium, large} thresholds of the
// gain-corrected peak, and the largest peak a fish may have.
const FISH_SIZING_TABLE FishThresholdTable50kHzFresh = {175,
                                                        {{72, 80, 88},
                                                         {66, 74, 82},
                                                         {61, 69, 77},
                                                         {55, 63, 71},
                                                         {50, 58, 66},
                                                         {45, 53, 61},
                                                         {39, 47, 55},
                                                         {34, 42, 50},
                                                         {28, 36, 44},
                                                         {23, 31, 39},
                                                         {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable50kHzSalt = {208,
                                                       {{120, 128, 136},
                                                        {109, 117, 125},
                                                        {99, 107, 115},
                                                        {89, 97, 105},
                                                        {79, 87, 95},
                                                        {69, 77, 85},
                                                        {58, 66, 74},
                                                        {48, 56, 64},
                                                        {38, 46, 54},
                                                        {28, 36, 44},
                                                        {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzFresh = {175,
                                                        {{82, 89, 98},
                                                         {77, 84, 93},
                                                         {72, 79, 88},
                                                         {66, 74, 82},
                                                         {61, 69, 77},
                                                         {55, 63, 71},
                                                         {50, 58, 66},
                                                         {45, 53, 61},
                                                         {39, 47, 55},
                                                         {34, 42, 50},
                                                         {28, 36, 44}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzSalt = {208,
                                                       {{130, 138, 146},
                                                        {120, 128, 136},
                                                        {109, 117, 125},
                                                        {99, 107, 115},
                                                        {89, 97, 105},
                                                        {79, 87, 95},
                                                        {69, 77, 85},
                                                        {58, 66, 74},
                                                        {48, 56, 64},
                                                        {38, 46, 54},
                                                        {28, 36, 44}}};
static const FISH_SIZING_TABLE kFish83kHzFreshTransducer11 = {157,
                                                              {{72, 79, 88},
                                                               {66, 74, 82},
                                                               {61, 69, 77},
                                                               {55, 63, 71},
                                                               {50, 58, 66},
                                                               {45, 53, 61},
                                                               {39, 47, 55},
                                                               {34, 42, 50},
                                                               {28, 36, 44},
                                                               {23, 31, 39},
                                                               {18, 26, 34}}};
static const FISH_SIZING_TABLE kFish83kHzSaltTransducer11 = {178,
                                                             {{109, 117, 125},
                                                              {99, 107, 115},
                                                              {89, 97, 105},
                                                              {79, 87, 95},
                                                              {69, 77, 85},
                                                              {58, 66, 74},
                                                              {48, 56, 64},
                                                              {38, 46, 54},
                                                              {28, 36, 44},
                                                              {17, 25, 33},
                                                              {7, 15, 23}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzFresh = {175,
                                                         {{114, 130, 146},
                                                          {110, 126, 142},
                                                          {106, 122, 138},
                                                          {102, 118, 134},
                                                          {98, 114, 130},
                                                          {90, 106, 122},
                                                          {82, 98, 114},
                                                          {74, 90, 106},
                                                          {66, 82, 98},
                                                          {60, 76, 92},
                                                          {56, 72, 88}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzSalt = {208,
                                                        {{180, 192, 204},
                                                         {176, 188, 200},
                                                         {164, 178, 194},
                                                         {152, 170, 188},
                                                         {140, 158, 178},
                                                         {124, 146, 168},
                                                         {108, 132, 156},
                                                         {92, 118, 144},
                                                         {78, 102, 128},
                                                         {66, 88, 110},
                                                         {56, 76, 94}}};
static const FISH_SIZING_TABLE kFish200kHzFreshTransducer11 = {166,
                                                               {{106, 122, 138},
                                                                {102, 118, 134},
                                                                {98, 114, 130},
                                                                {90, 106, 122},
                                                                {82, 98, 114},
                                                                {74, 90, 106},
                                                                {66, 82, 98},
                                                                {60, 76, 92},
                                                                {56, 72, 88},
                                                                {50, 66, 82},
                                                                {44, 60, 76}}};
static const FISH_SIZING_TABLE kFish200kHzSaltTransducer11 = {198,
                                                              {{164, 178, 194},
                                                               {152, 170, 188},
                                                               {140, 158, 178},
                                                               {124, 146, 168},
                                                               {108, 132, 156},
                                                               {92, 118, 144},
                                                               {78, 102, 128},
                                                               {66, 88, 110},
                                                               {56, 76, 94},
                                                               {41, 68, 94},
                                                               {28, 55, 83}}};
const FISH_SIZING_TABLE FishThresholdTableSweepfan455kHzFresh = {175,
                                                                 {{106, 122, 138},
                                                                  {102, 118, 134},
                                                                  {98, 114, 130},
                                                                  {90, 106, 122},
                                                                  {82, 98, 114},
                                                                  {74, 90, 106},
                                                                  {66, 82, 98},
                                                                  {60, 76, 92},
                                                                  {56, 72, 88},
                                                                  {52, 68, 84},
                                                                  {48, 64, 80}}};
const FISH_SIZING_TABLE FishThresholdTableSweepfan455kHzSalt = {208,
                                                                {{176, 188, 200},
                                                                 {164, 178, 194},
                                                                 {152, 170, 188},
                                                                 {140, 158, 178},
                                                                 {124, 146, 168},
                                                                 {108, 132, 156},
                                                                 {92, 118, 144},
                                                                 {78, 102, 128},
                                                                 {66, 88, 110},
                                                                 {56, 76, 94},
                                                                 {48, 64, 80}}};
// The quad array's side beams size fish as the wide side beams do.
const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzFresh =
    FishThresholdTableSweepfan455kHzFresh;
const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzSalt = FishThresholdTableSweepfan455kHzSalt;

namespace {

POTENTIAL_FISH_TARGET_LIST s_PotentialFish;

// Playback scrolling backwards: histories move to lower indexes.
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
// Columns looked back over when linking a fish to its earlier instances.
constexpr U32 kLinkLookback = 12;
// A fish this many samples deeper than its earlier instance is the echo's
// tail, not the top of its arch.
constexpr U32 kArchTailSamples = 16;

const SLOPETESTVALUE FishSlopeTestValues[SLOPE_TABLE_STEPS] = {
    {5, 240}, {4, 800}, {3, 2240}, {2, 4294967295u}};

// Samples within half a foot of two-way travel.
U32 half_foot_samples() {
    return (304800 / g_u32SpeedOfSoundInWater + 13) / 26;
}

[[noreturn]] void invalid_beam() {
    ERROR_error(__FILE_NAME__, __LINE__, "Invalid beam");
    U_RESET_vReset(FALSE, FALSE);
}

// Microseconds of one carrier cycle on the ping's beam.
double cycle_time(BEAM b) {
    switch (b) {
    case 0: {
        const U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
        // Without a low-frequency setting the beam is taken as 83 kHz.
        return 1000000.0 / (hz ? hz : 83000);
    }
    case 1:
        return 5.0;
    case 2:
    case 3:
        return 2.2026432;
    default:
        invalid_beam();
    }
}

// True when D[i-7] to D[i] are all zero.
bool quiet_before(const U8* d, U32 i) {
    for (U32 k = i - 7; k <= i; ++k)
        if (d[k]) return false;
    return true;
}

void keep_newest(POTENTIAL_FISH_TARGET_LIST* list, const FISH_TARGET& fish) {
    const U32 n = std::min<U32>(list->u8NumberOfTargets, POTENTIAL_FISH_TARGETS - 1);
    std::copy_backward(list->target, list->target + n, list->target + n + 1);
    list->target[0] = fish;
    list->u8NumberOfTargets = static_cast<U8>(n + 1);
}

} // namespace

const FISH_SIZING_TABLE* S_FISHID_pGetSizingTable(const PING_DESCRIPTOR* pReturn,
                                                  WATER_TYPE eWaterType) {
    const bool fresh = eWaterType == WATER_FRESH;
    switch (pReturn->Beam) {
    case 0: {
        if (pReturn->u32TransmitFrequencyHertz == 50000)
            return fresh ? &FishThresholdTable50kHzFresh : &FishThresholdTable50kHzSalt;
        if (S_TRANSDUCER_u8CurrentTransducer(0) == 11)
            return fresh ? &kFish83kHzFreshTransducer11 : &kFish83kHzSaltTransducer11;
        return fresh ? &FishThresholdTable83kHzFresh : &FishThresholdTable83kHzSalt;
    }
    case 1:
        if (S_TRANSDUCER_u8CurrentTransducer(0) == 11)
            return fresh ? &kFish200kHzFreshTransducer11 : &kFish200kHzSaltTransducer11;
        return fresh ? &FishThresholdTable200kHzFresh : &FishThresholdTable200kHzSalt;
    case 2:
    case 3:
        if (S_TRANSDUCER_u8CurrentTransducer(1) == 3)
            return fresh ? &FishThresholdTableSweepfan455kHzFresh
                         : &FishThresholdTableSweepfan455kHzSalt;
        return fresh ? &FishThresholdTableQuadBeam455kHzFresh
                     : &FishThresholdTableQuadBeam455kHzSalt;
    default:
        invalid_beam();
    }
}

void vExtractFishFromReturnIntoList(const PING_DESCRIPTOR* pReturn,
                                    POTENTIAL_FISH_TARGET_LIST* ListOfPotentialFish,
                                    U32 u32DepthInMicroSeconds, WATER_TYPE eWaterType,
                                    U8 u8FishSensitivity) {
    ListOfPotentialFish->u8NumberOfTargets = 0;
    const U8* d = pReturn->pu8TvgdData;
    const U32 P = pReturn->u32SamplePeriodMicroSeconds;
    const U32 n = std::min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES);
    const double cycle = cycle_time(pReturn->Beam);
    const FISH_SIZING_TABLE* table = S_FISHID_pGetSizingTable(pReturn, eWaterType);
    if (P == 0 || n < 2) return;
    const FISH_SIZE_THRESHOLD& sizes =
        table->Table[std::min<U8>(u8FishSensitivity, FISH_SENSITIVITY_LEVELS - 1)];

    // The scan looks one sample ahead: a bottom below the ping's end stops
    // it at the last sample but one.
    U32 s = std::min((u32DepthInMicroSeconds + P / 2) / P, n - 2);
    U32 start = 0;
    if (s > 7) {
        start = s - 7;
        for (U32 i = 7; i < s; ++i)
            if (quiet_before(d, i)) {
                start = i - 7;
                break;
            }
        U32 last = 7;
        for (U32 i = s; i >= 7; --i)
            if (quiet_before(d, i)) {
                last = i;
                break;
            }
        s = last;
    }

    const U32 pulse = static_cast<U32>(cycle * pReturn->u8TransmitCycles);
    // The sample period may come from a recording: sums are held to 32 bits
    // rather than wrapped or overflowed.
    const U64 limit = 0xFFFFFFFFu;
    const U32 l = static_cast<U32>(std::min<double>((P - 1.0) + 1.5 * pulse, limit));
    const U32 f = static_cast<U32>(std::min<U64>(P * ((P - U64{1} + 10 * pulse) / P), limit));
    const U32 minElongation = (l * 3) >> 2;
    const U32 maxElongation = (f * 5) >> 2;
    const U32 minPeak = (sizes.u8Small * 3u) >> 2;
    const U32 maxPeak = std::min<U32>((table->u8MaxPeak * 5u) >> 2, 255);

    U32 nextChange = 0;
    U32 slope = 0;
    U32 i = start;
    for (;;) {
        // The echo starts at the first steep rise.
        for (; i <= s; ++i) {
            if (i >= nextChange)
                slope = S_DEPTH_u8GetMinimumSlopeValue(&nextChange, i, FishSlopeTestValues, P);
            if (d[i + 1] > d[i] + slope) break;
        }
        if (i >= s) break;
        const U32 q = i + 1;
        U32 end = q + 1;
        U32 peak = q;
        while (end <= s && d[end] >= d[q]) {
            if (d[end] > d[peak]) peak = end;
            ++end;
        }
        if (end > s) break; // runs into the bottom
        const U32 length = end - q;
        const U32 e = P * length;
        const U32 balance = (10 * (peak - q) + 5) / length;
        // Only an echo peaking in its middle is fish-shaped.
        const U32 value = balance >= 4 && balance <= 6 ? d[peak] : 0;
        if (value > minPeak && value < maxPeak && e >= minElongation && e <= maxElongation) {
            FISH_TARGET fish{};
            fish.u32DepthInSamples = peak;
            fish.u8Size = value > sizes.u8Large ? 2 : value > sizes.u8Medium ? 1 : 0;
            fish.u8Peak = static_cast<U8>(value);
            fish.beam = pReturn->Beam;
            fish.bIgnoreThisFish = FALSE;
            fish.bIdPlusThisFish = pReturn->Beam <= 1;
            fish.criteria = {sizes.u8Small, table->u8MaxPeak, FALSE, l, f, e};
            fish.pPreviousInstance = nullptr;
            keep_newest(ListOfPotentialFish, fish);
        }
        i = end;
    }
}

int iCompareTargets(const void* pTarget1, const void* pTarget2) {
    return static_cast<const FISH_TARGET*>(pTarget2)->u8Peak -
           static_cast<const FISH_TARGET*>(pTarget1)->u8Peak;
}

void S_FISHID_vScanForFish(FISH_TARGET_LIST* pFishTargetList, const PING_DESCRIPTOR* pReturn,
                           WATER_TYPE eWaterType, U8 u8FishSensitivity) {
    F32 d = pReturn->fDepthMetres;
    // In salt water the low-frequency beam's bottom is wide: stay well
    // above it.
    if (eWaterType != WATER_FRESH && pReturn->Beam == 0 && d >= 30.0f)
        d = std::max(0.8f * d, 30.0f);
    const F32 limit = d * 2000000.0f / static_cast<F32>(g_u32SpeedOfSoundInWater);
    const U32 us = limit > 0 ? static_cast<U32>(std::min(limit, 4.0e9f)) : 0;

    L_MUTEX_LockWait(RES_FISHID);
    vExtractFishFromReturnIntoList(pReturn, &s_PotentialFish, us, eWaterType, u8FishSensitivity);
    FISH_TARGET* begin = s_PotentialFish.target;
    // Equal peaks keep their order (newest first).
    std::stable_sort(
        begin, begin + s_PotentialFish.u8NumberOfTargets,
        [](const FISH_TARGET& a, const FISH_TARGET& b) { return iCompareTargets(&a, &b) < 0; });
    const U32 n = std::min<U32>(s_PotentialFish.u8NumberOfTargets, FISH_TARGETS_PER_LIST);
    std::copy(begin, begin + n, pFishTargetList->target);
    pFishTargetList->u8NumberOfTargets = static_cast<U8>(n);
    pFishTargetList->bSimulatedFishList = FALSE;
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource) {
    const U32 n = std::min<U32>(pSource->u8NumberOfTargets, FISH_TARGETS_PER_LIST);
    pDestination->u8NumberOfTargets = static_cast<U8>(n);
    pDestination->bSimulatedFishList = pSource->bSimulatedFishList;
    std::copy(pSource->target, pSource->target + n, pDestination->target);
}

void S_FISHID_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish,
                                    const FISH_TARGET_LIST* pNewFish) {
    L_MUTEX_LockWait(RES_FISHID);
    const U32 tolerance = half_foot_samples();
    const U32 n = std::min<U32>(pNewFish->u8NumberOfTargets, FISH_TARGETS_PER_LIST);
    for (U32 k = 0; k < n; ++k) {
        const FISH_TARGET& fish = pNewFish->target[k];
        FISH_TARGET* same = nullptr;
        if (pExistingFish->u8NumberOfTargets > 0 && !fish.bIgnoreThisFish)
            for (U32 j = 0; j < pExistingFish->u8NumberOfTargets && !same; ++j) {
                FISH_TARGET& old = pExistingFish->target[j];
                const U32 apart = old.u32DepthInSamples > fish.u32DepthInSamples
                                      ? old.u32DepthInSamples - fish.u32DepthInSamples
                                      : fish.u32DepthInSamples - old.u32DepthInSamples;
                if (!old.bIgnoreThisFish && apart < tolerance) same = &old;
            }
        if (same) {
            same->u8Size = std::max(same->u8Size, fish.u8Size);
            same->beam = std::max(same->beam, fish.beam);
        } else if (pExistingFish->u8NumberOfTargets <= 5) {
            pExistingFish->target[pExistingFish->u8NumberOfTargets++] = fish;
        }
    }
    if (pNewFish->bSimulatedFishList) pExistingFish->bSimulatedFishList = TRUE;
    L_MUTEX_Unlock(RES_FISHID);
}

namespace {

U16 step_index(U32 index, S32 steps) {
    const S32 n = static_cast<S32>(FISH_HISTORY_COLUMNS);
    return static_cast<U16>(((static_cast<S32>(index) + steps) % n + n) % n);
}

// The slot after the newest one in scrolling order.
U16 next_slot(const FISH_TARGET_HISTORY* h) {
    return step_index(h->u16IndexToMostRecentTargets, s_bReverseScroll ? -1 : 1);
}

U32 depth_apart(U32 a, U32 b) {
    return a > b ? a - b : b - a;
}

BOOLEAN meets_own_criteria(const FISH_TARGET& f) {
    const FISH_CRITERIA& c = f.criteria;
    return c.u8MinPeakAmplitude < f.u8Peak && f.u8Peak < c.u8MaxPeakAmplitude &&
           c.u32MinElongationUs <= c.u32ElongationUs && c.u32ElongationUs <= c.u32MaxElongationUs;
}

// Links the fish of the slot at `slot` to their instances in the columns
// before it, so an arch is drawn once, at its top.
void link_to_earlier_columns(FISH_TARGET_HISTORY* h, U16 slot) {
    FISH_TARGET_LIST& list = h->Items[slot];
    const U32 half_foot = half_foot_samples();
    const U32 widest = (914400 / g_u32SpeedOfSoundInWater + 13) / 26;
    // Columns before the new one lie at lower indexes, or higher ones while
    // scrolling backwards.
    const S32 back = s_bReverseScroll ? 1 : -1;
    for (U32 k = 1; k <= kLinkLookback; ++k) {
        FISH_TARGET_LIST& column = h->Items[step_index(slot, back * static_cast<S32>(k))];
        const U32 tolerance = std::min(k * half_foot, widest);
        const U32 old_count = std::min<U32>(column.u8NumberOfTargets, FISH_TARGETS_PER_LIST);
        for (U32 i = 0; i < list.u8NumberOfTargets; ++i) {
            FISH_TARGET& fish = list.target[i];
            if (fish.pPreviousInstance || fish.bIgnoreThisFish) continue;
            for (U32 j = 0; j < old_count; ++j) {
                FISH_TARGET& old = column.target[j];
                if (old.criteria.bRemovedFish) continue;
                if (depth_apart(old.u32DepthInSamples, fish.u32DepthInSamples) >= tolerance)
                    continue;
                if (old.bIgnoreThisFish && old.u32DepthInSamples >= fish.u32DepthInSamples)
                    continue;
                fish.pPreviousInstance = &old;
                if (old.beam == 1) fish.beam = 1;
                if (old.bIgnoreThisFish) {
                    fish.bIgnoreThisFish = TRUE;
                } else if (fish.u32DepthInSamples <= old.u32DepthInSamples + kArchTailSamples) {
                    old.bIgnoreThisFish = TRUE;
                    fish.u8Size = std::max(fish.u8Size, old.u8Size);
                } else {
                    fish.bIgnoreThisFish = TRUE;
                    old.u8Size = std::max(old.u8Size, fish.u8Size);
                }
            }
        }
    }
    // A fish seen only once must pass its own stricter limits.
    for (U32 i = 0; i < list.u8NumberOfTargets; ++i) {
        FISH_TARGET& fish = list.target[i];
        if (fish.pPreviousInstance || fish.bIgnoreThisFish || meets_own_criteria(fish)) continue;
        fish.bIgnoreThisFish = TRUE;
        fish.criteria.bRemovedFish = TRUE;
        fish.pPreviousInstance = &fish;
    }
}

} // namespace

void S_FISHID_vSetReverseScroll(BOOLEAN bState) {
    s_bReverseScroll = bState;
}

BOOLEAN S_FISHID_bReverseScroll(void) {
    return s_bReverseScroll;
}

void S_FISHID_vInitialiseHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
    pFishTargetHistory->u16IndexToMostRecentTargets = 0;
    for (FISH_TARGET_LIST& list : pFishTargetHistory->Items) {
        list.u8NumberOfTargets = 0;
        list.bSimulatedFishList = FALSE;
    }
}

void S_FISHID_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory,
                                          const FISH_TARGET_LIST* pFishTargetList) {
    L_MUTEX_LockWait(RES_FISHID);
    const U16 slot = next_slot(pFishTargetHistory);
    FISH_TARGET_LIST& list = pFishTargetHistory->Items[slot];
    S_FISHID_vCopyFishTargetList(&list, pFishTargetList);
    if (!list.bSimulatedFishList) link_to_earlier_columns(pFishTargetHistory, slot);
    pFishTargetHistory->u16IndexToMostRecentTargets = slot;
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
    L_MUTEX_LockWait(RES_FISHID);
    const U16 slot = next_slot(pFishTargetHistory);
    pFishTargetHistory->Items[slot].u8NumberOfTargets = 0;
    pFishTargetHistory->Items[slot].bSimulatedFishList = FALSE;
    pFishTargetHistory->u16IndexToMostRecentTargets = slot;
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
    L_MUTEX_LockWait(RES_FISHID);
    const U16 slot = next_slot(pFishTargetHistory);
    FISH_TARGET_LIST& newest =
        pFishTargetHistory->Items[pFishTargetHistory->u16IndexToMostRecentTargets];
    FISH_TARGET_LIST& copy = pFishTargetHistory->Items[slot];
    S_FISHID_vCopyFishTargetList(&copy, &newest);
    // The copy is the same fish: the original is no longer drawn.
    for (U32 i = 0; i < copy.u8NumberOfTargets; ++i) {
        copy.target[i].pPreviousInstance = &newest.target[i];
        newest.target[i].bIgnoreThisFish = TRUE;
    }
    pFishTargetHistory->u16IndexToMostRecentTargets = slot;
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vCheckAlarm(const FISH_TARGET_HISTORY* pTargetHistory,
                          FISH_SIZE_ALARM FishAlarmSize) {
    if (FishAlarmSize == FISH_SIZE_ALARM_OFF) return;
    const FISH_TARGET_LIST& list =
        pTargetHistory->Items[pTargetHistory->u16IndexToMostRecentTargets % FISH_HISTORY_COLUMNS];
    S32 largest = -1;
    const U32 n = std::min<U32>(list.u8NumberOfTargets, FISH_TARGETS_PER_LIST);
    for (U32 i = 0; i < n; ++i) {
        const FISH_TARGET& f = list.target[i];
        if (!f.bIgnoreThisFish && !f.pPreviousInstance) largest = std::max<S32>(largest, f.u8Size);
    }
    if (largest >= 2)
        L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
    else if (largest == 1 && FishAlarmSize != FISH_SIZE_ALARM_L)
        L_SEMA_Signal(SEMA_FISH_ALARM_MEDIUM);
    else if (largest == 0 && FishAlarmSize == FISH_SIZE_ALARM_SML)
        L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
}
