// Return accumulators, ping filters and history columns of the processing
// task. Between two scroll steps of the history every processed ping of a
// beam is max-merged into that beam's accumulator; the history takes the
// column and the accumulator continues in its other half, so the half just
// read stays intact for a forced re-read.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_filter.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_process_internal.h"

#include <algorithm>
#include <cstring>

namespace {

typedef struct {
    U8 pu8Data[2][PING_MAX_SAMPLES];
    U32 u32NumberOfSamples[2];
    BOOLEAN bNoiseTooHigh[2];
    SONAR_PING_LOCATION Location;
    F32 fDepthMetres;
    U32 u32DepthInSamples;
    U32 u32SmoothedDepthInSamples;
    U8 u8Use;
    U8 pu8ZkvData[PING_MAX_SAMPLES];
    U32 u32ZkvSamples;
    FISH_TARGET_LIST FishTargetList;
    U32 u32TimeStamp;
    U32 u32PingIndex;
    RESOURCE Resource;
} RETURN_ACCUMULATOR;

RETURN_ACCUMULATOR Accumulator[PROCESS_BEAMS];
constexpr RESOURCE kAccumulatorResource[PROCESS_BEAMS] = {RES_ACC_83, RES_ACC_200, RES_ACC_455_L,
                                                          RES_ACC_455_R};

// Filter stores: one row per beam 0 to 3 and a row of its own for the
// short-transmit channel, which must not disturb the others.
constexpr U32 kFilterRows = PROCESS_BEAMS + 1;
U8 s_u8PreviousRawData[kFilterRows][PING_MAX_SAMPLES];
F32 s_fPreviousNoiseCutoff[kFilterRows];

BOOLEAN bNoiseTooHighFlag[PROCESS_BEAMS];
U32 s_u32DampedNoiseValue[PROCESS_BEAMS];
TICKS s_TimeStamps[PROCESS_BEAMS];
constexpr U8 u8NoiseThreshold[PROCESS_BEAMS] = {145, 255, 255, 255};

U32 su32PingCnt[PROCESS_BEAMS];
U32 su32ColumnCnt[PROCESS_BEAMS];
U32 s_u32ChartSpeed = 0;
BOOLEAN bBeamSeq1[PROCESS_BEAMS];
BOOLEAN bBeamSeq2[PROCESS_BEAMS];
U8 u8SequenceCnt = 0;
U8 u8LastBeam = 0;
BOOLEAN bFirst = TRUE;

// Holds the beam's accumulator mutex for a scope.
class AccumulatorLock {
  public:
    explicit AccumulatorLock(BEAM b) : res_(kAccumulatorResource[b]) { L_MUTEX_LockWait(res_); }
    ~AccumulatorLock() { L_MUTEX_Unlock(res_); }
    AccumulatorLock(const AccumulatorLock&) = delete;
    AccumulatorLock& operator=(const AccumulatorLock&) = delete;

  private:
    RESOURCE res_;
};

U32 depth_in_history_samples(F32 fDepthMetres) {
    const U32 speed = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
    return (static_cast<U32>(2000000.0 * fDepthMetres / speed) + 13) / 26;
}

void empty_accumulator(RETURN_ACCUMULATOR& a) {
    a.u32NumberOfSamples[0] = a.u32NumberOfSamples[1] = 0;
    a.bNoiseTooHigh[0] = a.bNoiseTooHigh[1] = FALSE;
    a.u8Use = 0;
    a.FishTargetList.u8NumberOfTargets = 0;
    a.FishTargetList.bSimulatedFishList = FALSE;
    a.u32TimeStamp = 0;
    a.u32PingIndex = 0;
}

void clear_accumulator(RETURN_ACCUMULATOR& a) {
    empty_accumulator(a);
    a.fDepthMetres = 0.0f;
    a.u32DepthInSamples = 0;
    a.u32SmoothedDepthInSamples = 0;
    a.u32ZkvSamples = 0;
    a.Location = SONAR_PING_LOCATION{FALSE, 0, 0};
}

U32 filter_row(BEAM b) {
    return b < PROCESS_BEAMS ? b : PROCESS_BEAMS;
}

// Whether a sonar source is shown: it has a transducer and either the own
// sonar is on or the source comes from the network.
bool source_shown(FOURCHARID transducerKey, NET_SOURCE_TYPE source) {
    if (db_stored_u32(transducerKey, 0) == 0) return false;
    return g_process.bSonarEnabled ||
           S_TRANSDUCER_u32GetElementBit(g_process.u32SonarNetworkElementSelect, source) != 0;
}

} // namespace

namespace {
void add_columns_to_history(S32 s32Columns, BEAM Beam) {
    T_N_HISTORY_vAddColumns(static_cast<U32>(s32Columns), Beam);
}
} // namespace

void (*g_pfnProcessAddColumns)(S32, BEAM) = add_columns_to_history;

void process_accumulators_reset(void) {
    for (BEAM b = 0; b < PROCESS_BEAMS; ++b) {
        Accumulator[b].Resource = kAccumulatorResource[b];
        clear_accumulator(Accumulator[b]);
        bNoiseTooHighFlag[b] = FALSE;
        s_u32DampedNoiseValue[b] = 0;
    }
    for (U32 r = 0; r < kFilterRows; ++r)
        s_fPreviousNoiseCutoff[r] = 0.0f;
}

void process_columns_reset(void) {
    for (U32 b = 0; b < PROCESS_BEAMS; ++b) {
        su32PingCnt[b] = su32ColumnCnt[b] = 0;
        bBeamSeq1[b] = bBeamSeq2[b] = FALSE;
    }
    s_u32ChartSpeed = 0;
    u8SequenceCnt = 0;
    u8LastBeam = 0;
    bFirst = TRUE;
}

void process_merge_ping(BEAM b, const U8* pu8Samples, const PING_DESCRIPTOR* pPing,
                        const FISH_TARGET_LIST* pFish) {
    if (b >= PROCESS_BEAMS) return;
    RETURN_ACCUMULATOR& a = Accumulator[b];
    AccumulatorLock lock(b);
    const U8 h = a.u8Use > 1 ? 0 : a.u8Use;
    const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    const U32 m = std::min(n, a.u32NumberOfSamples[h]);
    U8* d = a.pu8Data[h];
    for (U32 i = 0; i < m; ++i)
        d[i] = std::max(d[i], pu8Samples[i]);
    memcpy(d + m, pu8Samples + m, n - m);
    memcpy(a.pu8ZkvData, pu8Samples, n);
    a.u32NumberOfSamples[h] = std::max(a.u32NumberOfSamples[h], n);
    a.u32ZkvSamples = n;
    a.Location = pPing->Location;
    a.fDepthMetres = pPing->fDepthMetres;
    a.u32DepthInSamples = depth_in_history_samples(pPing->fDepthMetres);
    if (pPing->bSimulated || a.u32SmoothedDepthInSamples == 0)
        a.u32SmoothedDepthInSamples = a.u32DepthInSamples;
    else if (a.u32DepthInSamples != 0)
        a.u32SmoothedDepthInSamples = (a.u32DepthInSamples + 7 * a.u32SmoothedDepthInSamples) >> 3;
    if (bNoiseTooHighFlag[b]) a.bNoiseTooHigh[h] = TRUE;
    if (pFish) S_FISHID_vMergeFishTargetLists(&a.FishTargetList, pFish);
    if (a.u32TimeStamp == 0) a.u32TimeStamp = pPing->u32TimeStampMilliSeconds;
    if (a.u32PingIndex == 0) a.u32PingIndex = pPing->u32PingIndex;
}

ACCUMULATOR_STATUS
T_N_PROCESS_eGetDataForDisplay(BEAM beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination,
                               U32 u32InputOffset, U32 u32InputSamplesToUse, U8* pu8ZoomDestination,
                               U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse,
                               FISH_TARGET_LIST* pFishTargetList, U32 u32SizeOfDisplayDestination,
                               U32 u32SizeOfZoomDestination, BOOLEAN bForceResample,
                               BOOLEAN* pbNoiseTooHigh) {
    if (beam >= PROCESS_BEAMS) return ACCUMULATOR_HAD_NO_DATA;
    RETURN_ACCUMULATOR& a = Accumulator[beam];
    AccumulatorLock lock(beam);
    const U8 h = a.u8Use;
    const U8 o = h > 1 ? 0 : static_cast<U8>(1 - h);
    BOOLEAN noisy = FALSE;
    U8 r = 0;
    if (h > 1) {
        log_me("T_N_PROCESS_eGetDataForDisplay: use index %u out of bounds", h);
        noisy = TRUE;
        r = o;
        if (!bForceResample) {
            if (pbNoiseTooHigh) *pbNoiseTooHigh = noisy;
            return a.u32NumberOfSamples[o] ? ACCUMULATOR_HAD_NO_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
        }
    } else if (a.u32NumberOfSamples[h] != 0) {
        r = h;
        noisy = a.bNoiseTooHigh[h];
    } else if (bForceResample) {
        r = o;
        noisy = a.bNoiseTooHigh[o];
    } else {
        if (pbNoiseTooHigh) *pbNoiseTooHigh = a.bNoiseTooHigh[o];
        a.FishTargetList.u8NumberOfTargets = 0;
        a.FishTargetList.bSimulatedFishList = FALSE;
        a.u32TimeStamp = 0;
        a.u32PingIndex = 0;
        return a.u32NumberOfSamples[o] ? ACCUMULATOR_HAD_NO_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
    }
    if (pbNoiseTooHigh) *pbNoiseTooHigh = noisy;

    const U32 N = a.u32NumberOfSamples[r];
    U32 factor = 1;
    if (pTsuStore && pTsuStore->au8Data && pTsuStore->u32TSUDataLength) {
        factor =
            std::max<U32>(1, (N + pTsuStore->u32TSUDataLength - 1) / pTsuStore->u32TSUDataLength);
        pTsuStore->u8SampleFactor = static_cast<U8>(std::min<U32>(factor, 255));
        pTsuStore->u32SamplesInStore = N / factor;
        S_FRESAMPLE_vFastResample(a.pu8Data[r], N, N, pTsuStore->au8Data,
                                  pTsuStore->u32SamplesInStore);
        pTsuStore->Location = a.Location;
        pTsuStore->fDepthMetres = a.fDepthMetres;
        pTsuStore->u32SmoothedDepthInSamples = a.u32SmoothedDepthInSamples;
        pTsuStore->bNoiseTooHighForBlend = a.bNoiseTooHigh[r];
        pTsuStore->u32TimeStamp = a.u32TimeStamp;
        pTsuStore->u32PingIndex = a.u32PingIndex;
        if (pu8DisplayDestination) {
            const U32 off = u32InputOffset / factor;
            const U32 count = u32InputSamplesToUse / factor;
            const U32 avail =
                pTsuStore->u32SamplesInStore > off ? pTsuStore->u32SamplesInStore - off : 0;
            S_FRESAMPLE_vFastResample(
                pTsuStore->au8Data + std::min(off, pTsuStore->u32SamplesInStore), count, avail,
                pu8DisplayDestination, u32SizeOfDisplayDestination);
        }
    }
    if (pu8ZoomDestination) {
        const U32 off = std::min(u32ZoomInputOffset, N);
        S_FRESAMPLE_vFastResample(a.pu8Data[r] + off, u32ZoomInputSamplesToUse,
                                  N > u32ZoomInputOffset ? N - u32ZoomInputOffset : 0,
                                  pu8ZoomDestination, u32SizeOfZoomDestination);
    }
    if (pFishTargetList) S_FISHID_vCopyFishTargetList(pFishTargetList, &a.FishTargetList);
    if (h <= 1 && a.u32NumberOfSamples[h] != 0) {
        a.u8Use = o;
        a.u32NumberOfSamples[o] = 0;
        a.bNoiseTooHigh[o] = FALSE;
    }
    a.FishTargetList.u8NumberOfTargets = 0;
    a.FishTargetList.bSimulatedFishList = FALSE;
    a.u32TimeStamp = 0;
    a.u32PingIndex = 0;
    return ACCUMULATOR_HAD_NEW_DATA;
}

void T_N_PROCESS_vGetZkvDataForDisplay(BEAM beam, U8* dest, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination) {
    if (!dest || beam >= PROCESS_BEAMS) return;
    RETURN_ACCUMULATOR& a = Accumulator[beam];
    AccumulatorLock lock(beam);
    const U32 off = std::min(u32InputOffset, a.u32ZkvSamples);
    S_FRESAMPLE_vFastResample(a.pu8ZkvData + off, u32InputSamplesToUse,
                              a.u32ZkvSamples > u32InputOffset ? a.u32ZkvSamples - u32InputOffset
                                                               : 0,
                              dest, u32SizeOfDestination);
}

U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM beam) {
    if (beam >= PROCESS_BEAMS) return 0;
    AccumulatorLock lock(beam);
    return Accumulator[beam].u32SmoothedDepthInSamples;
}

void T_N_PROCESS_vClearAllAccumulators(void) {
    for (BEAM b = 0; b < PROCESS_BEAMS; ++b) {
        AccumulatorLock lock(b);
        clear_accumulator(Accumulator[b]);
    }
}

void process_blank_scroll(BEAM b) {
    if (b >= PROCESS_BEAMS) return;
    {
        AccumulatorLock lock(b);
        empty_accumulator(Accumulator[b]);
    }
    if (bCheckAddColumns(b, 0, 0)) vAddNewColumns(0, b);
}

void vFilterSonarData(const PING_DESCRIPTOR* pPing, U32* pu32NoiseCutoff) {
    const BEAM b = pPing->Beam;
    const U32 row = filter_row(b);
    const U32 count = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    const U32 c0 = db_stored_u32(FCID("SSZC"), 0);
    const U32 F = S_TRANSDUCER_u8CurrentTransducer(0) == 11 ? db_stored_u32(FCID("YSNU"), 75)
                                                            : db_stored_u32(FCID("YSNF"), 25);
    U32 cutoff = c0;
    if (F == 0) {
        s_fPreviousNoiseCutoff[row] = 0.0f;
    } else {
        const U8 noise = pPing->u8NoiseLevel, peak = pPing->u8PeakNoiseLevel;
        const U32 target = static_cast<U32>(noise + F * 0.02 * (static_cast<int>(peak) - noise));
        const S32 d = static_cast<S32>(target - s_fPreviousNoiseCutoff[row]);
        const S32 step = std::min<S32>(d, 20);
        double rate;
        if (d <= 0)
            rate = 0.04;
        else if (static_cast<U32>(peak - noise) > 20)
            rate = 0.15;
        else
            rate = F == 125 ? 0.9 : 0.6;
        s_fPreviousNoiseCutoff[row] += static_cast<F32>(step * rate);
        cutoff = std::max(static_cast<U32>(s_fPreviousNoiseCutoff[row]), c0);
    }
    if (pu32NoiseCutoff) *pu32NoiseCutoff = cutoff;
    if (F > 0) {
        if (b == 0 || b == 1) g_process.bExpAverageSelect = TRUE;
        S_FILTER_v2of2Filter(count, pPing->pu8RawSonarData, s_u8PreviousRawData[row],
                             s_u8TemporaryStore);
    } else {
        g_process.bExpAverageSelect = FALSE;
        memcpy(s_u8TemporaryStore, pPing->pu8RawSonarData, count);
        memcpy(s_u8PreviousRawData[row], pPing->pu8RawSonarData, count);
    }
    if (b == 0 || b == 1)
        S_FILTER_vGetExponentialAverageData(count, b, s_u8TemporaryStore, s_u8ExpAveragedData,
                                            static_cast<U8>(g_process.u32ExpAverageFactor));
    else if (b == BEAM_SHORT_TRANSMIT)
        S_FILTER_vGetExponentialAverageData(count, b, s_u8TemporaryStore, s_u8ExpAveragedData, 10);
}

BOOLEAN bCheckAddColumns(BEAM beam, U8, U8) {
    if (beam == 0 || beam == 1 ||
        (beam == 2 && S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_DOWN_IMAGING_200_455))
        return source_shown(FCID("YST1"), SONAR_SOURCE_2D);
    if (beam == 3)
        return source_shown(FCID("YST2"), SONAR_SOURCE_KV) ||
               source_shown(FCID("YST3"), SONAR_SOURCE_FV);
    if (beam == 2) return source_shown(FCID("YST3"), SONAR_SOURCE_FV);
    return FALSE;
}

void vAddNewColumns(U32, BEAM b) {
    if (b >= PROCESS_BEAMS) return;
    U32 s = db_stored_u32(FCID("SSSP"), 0);
    if (g_process.u32SystemState == STATE_PLAYBACK) {
        const U32 m = g_process.u32PlaybackMode;
        if (m == PLAYBACK_MODE_4XFORWARD || m == PLAYBACK_MODE_4XREVERSE)
            s *= 4;
        else if (m == PLAYBACK_MODE_2XFORWARD || m == PLAYBACK_MODE_2XREVERSE)
            s *= 2;
    }
    if (g_process.fCurrentDepth > 50.0f) s *= 2;
    if (s != s_u32ChartSpeed) {
        for (U32 x = 0; x < PROCESS_BEAMS; ++x)
            su32PingCnt[x] = su32ColumnCnt[x] = 0;
        s_u32ChartSpeed = s;
    }
    ++su32PingCnt[b];
    const S32 k = static_cast<S32>(static_cast<float>(s * su32PingCnt[b]) * 0.2f -
                                   static_cast<float>(su32ColumnCnt[b]));
    if (k >= 1) {
        if ((s * su32PingCnt[b]) % 5 == 0)
            su32PingCnt[b] = su32ColumnCnt[b] = 0;
        else
            su32ColumnCnt[b] += static_cast<U32>(k);
        g_pfnProcessAddColumns(k, b);
    }
    // A beam pinged in only one of two sequences catches up with the others.
    if (!bFirst && b < u8LastBeam) ++u8SequenceCnt;
    if (u8SequenceCnt == 0) {
        bBeamSeq1[b] = TRUE;
    } else if (u8SequenceCnt == 1) {
        bBeamSeq2[b] = TRUE;
    } else {
        for (BEAM x = 0; x < PROCESS_BEAMS; ++x)
            if (bBeamSeq1[x] != bBeamSeq2[x] && k >= 1) g_pfnProcessAddColumns(k, x);
        for (U32 x = 0; x < PROCESS_BEAMS; ++x)
            bBeamSeq1[x] = bBeamSeq2[x] = FALSE;
        u8SequenceCnt = 0;
        bBeamSeq1[b] = TRUE;
    }
    u8LastBeam = b;
    bFirst = FALSE;
}

void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM b, U8 u8NoiseMeasure) {
    if (b >= PROCESS_BEAMS) return;
    if (u8NoiseMeasure > s_u32DampedNoiseValue[b]) {
        L_TIMER_GetElapsed(&s_TimeStamps[b]);
        s_u32DampedNoiseValue[b] = u8NoiseMeasure;
    } else {
        const U32 e = L_TIMER_GetElapsed(&s_TimeStamps[b]);
        if (e == 0) {
            s_u32DampedNoiseValue[b] = s_u32DampedNoiseValue[b] * 5 / 6;
        } else {
            const U32 k = 500 / e;
            s_u32DampedNoiseValue[b] = s_u32DampedNoiseValue[b] * k / (k + 1);
        }
    }
    if (bNoiseTooHighFlag[b] && s_u32DampedNoiseValue[b] <= u8NoiseThreshold[b])
        bNoiseTooHighFlag[b] = FALSE;
    else if (!bNoiseTooHighFlag[b] && s_u32DampedNoiseValue[b] >= u8NoiseThreshold[b] + 25u)
        bNoiseTooHighFlag[b] = TRUE;
}
