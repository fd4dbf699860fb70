// Depth search, selection and publication. Every 2D and short-transmit ping
// yields a depth of its own; the unit shows one: the best of the 200 kHz,
// low-frequency and short-transmit depths, chosen with hysteresis counters
// and published as IDEP at most four times a second.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/sonar.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/s_depthalarm.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_process_internal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr FOURCHARID kIDE2 = FCID("IDE2"), kIDE8 = FCID("IDE8"), kIDES = FCID("IDES"),
                     kIDE4 = FCID("IDE4"), kIDEP = FCID("IDEP"), kCSPT = FCID("CSPT"),
                     kCVEW = FCID("CVEW"), kSSSD = FCID("SSSD");

constexpr U32 kPublishPeriodMs = 250;
constexpr U32 kBeamDepthTimeOut = 2;
constexpr U32 kDepthTimeOut = 6;

U32 s_u32PublishedMs = 0;
bool s_bPublishedOnce = false;
F32 sfPlaybackDepth[PROCESS_BEAMS];

U32 s_au32LastPeriod[64];
U32 s_u32PeriodSum = 0;
U32 s_u32PeriodIndex = 0;
U32 s_u32LastPeriodTime = 0;
bool s_bPeriodStarted = false;

U32 speed_of_sound() {
    return g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
}

// A depth item as the selection reads it: 0 when it cannot be read.
F32 read_depth(FOURCHARID key, bool* usable) {
    bool valid = false;
    const F32 v = db_stored_f32(key, 0.0f, &valid);
    *usable = valid && v > 0.0f;
    return v;
}

S32 current_view() {
    S32 v = PROCESS_NO_VIEW;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kCVEW, &v, &valid, nullptr)) return PROCESS_NO_VIEW;
    return v;
}

void count(bool valid, U32& validCnt, U32& invalidCnt) {
    if (valid) {
        ++validCnt;
        invalidCnt = 0;
    } else {
        ++invalidCnt;
        validCnt = 0;
    }
}

} // namespace

BEAM_DEPTH_HISTORY BeamDepthHistory = {1, 0, 0, 0, 0, 0, 0, 0};

void process_depth_reset(void) {
    BeamDepthHistory = BEAM_DEPTH_HISTORY{1, 0, 0, 0, 0, 0, 0, 0};
    s_bPublishedOnce = false;
    s_bPeriodStarted = false;
    s_u32PeriodSum = 0;
    s_u32PeriodIndex = 0;
    for (U32& p : s_au32LastPeriod)
        p = 0;
}

F32 T_N_PROCESS_fSelectBestDepthInMeters(F32 H, F32 L, F32 S) {
    BEAM_DEPTH_HISTORY& h = BeamDepthHistory;
    const bool dualView = current_view() == SONAR_DUAL_BEAM_VIEW;
    count(S > 0.0f && S <= 6.0f, h.u32ShortTxBeamValidCnt, h.u32ShortTxBeamInValidCnt);
    if (H <= 0.0f)
        count(false, h.u32HFBeamValidCnt, h.u32HFBeamInValidCnt);
    else if (H <= 150.0f || (g_process.BeamSelected == 1 && !dualView))
        count(true, h.u32HFBeamValidCnt, h.u32HFBeamInValidCnt);
    count(L > 150.0f, h.u32LFBeamValidCnt, h.u32LFBeamInValidCnt);

    bool st, hf, lf;
    if (h.u32ShortTxBeamInValidCnt > 7) {
        st = false, hf = H > 0.0f, lf = L > 0.0f;
    } else if (h.u32ShortTxBeamValidCnt > 5) {
        st = true, hf = false, lf = false;
    } else if (h.u32HFBeamInValidCnt > 7) {
        hf = false, lf = L > 0.0f, st = S > 0.0f;
    } else if (h.u32HFBeamValidCnt > 5) {
        hf = H >= 0.0f, lf = false, st = false;
    } else if (h.u32LFBeamInValidCnt > 7) {
        lf = false, hf = H > 0.0f, st = S > 0.0f;
    } else if (h.u32LFBeamValidCnt > 5) {
        lf = L > 0.0f, hf = false, st = false;
    } else {
        hf = H > 0.0f, lf = L > 0.0f, st = S > 0.0f;
    }

    const bool deepSalt = g_process.u32WaterType == WATER_SALT_DEEP;
    if (st && S <= 6.0f) return S;
    if (hf && lf) {
        bool useL;
        if (deepSalt)
            useL = g_process.fLowerDepth > 350.0f || H > 150.0f ||
                   (std::fabs(H - L) > 0.1f * H && L >= 150.0f);
        else
            useL = g_process.fLowerDepth > 350.0f || H > 175.0f;
        return useL ? L : H;
    }
    if (hf) return H;
    if (lf) return deepSalt || L > 150.0f ? L : 0.0f;
    return 0.0f;
}

F32 fSelectBestDepth(void) {
    bool hUsable = false, lUsable = false, sUsable = false;
    const F32 H = read_depth(kIDE2, &hUsable);
    const F32 L = read_depth(kIDE8, &lUsable);
    const F32 S = read_depth(kIDES, &sUsable);
    const F32 s = sUsable ? S : 0.0f;
    const U8 sel = g_process.BeamSelected;
    if (sel == 4 || current_view() == SONAR_DUAL_BEAM_VIEW)
        return T_N_PROCESS_fSelectBestDepthInMeters(H, L, s);
    if (sel == 0) return T_N_PROCESS_fSelectBestDepthInMeters(hUsable ? H : 0.0f, L, s);
    if (sel == 1) return T_N_PROCESS_fSelectBestDepthInMeters(H, lUsable ? L : 0.0f, s);
    if (sel == BEAM_SHORT_TRANSMIT) return S;
    return T_N_PROCESS_fSelectBestDepthInMeters(hUsable ? H : 0.0f, lUsable ? L : 0.0f, s);
}

U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
    const U32 c = speed_of_sound();
    const F32 h = static_cast<F32>(u32DepthSamples200 * 26.0 * c * 0.0000005);
    const F32 l = static_cast<F32>(u32DepthSamplesLF * 26.0 * c * 0.0000005);
    const F32 m = T_N_PROCESS_fSelectBestDepthInMeters(h, l, 0.0f);
    return (static_cast<U32>(m * 2000000.0 / c) + 13) / 26;
}

namespace {

// Publishes a depth unless one went out less than the publication period
// before `u32NowMs`.
void publish_depth(F32 fDepthInMetres, U32 u32NowMs) {
    const bool playback = g_process.u32SystemState == STATE_PLAYBACK;
    if (s_bPublishedOnce && u32NowMs - s_u32PublishedMs <= kPublishPeriodMs) return;
    const F32 depth = static_cast<F32>(dConvertToInternal(fDepthInMetres, D_DEPTH, U_METRES));
    if (!playback || depth > 0.0f) {
        s_u32PublishedMs = u32NowMs;
        s_bPublishedOnce = true;
    }
    if (depth <= 0.0f) return;
    H_DATABASE_bUpdateEverythingFloat(kIDEP, depth, P_NORMAL, D_DEPTH, lang::Depth,
                                      playback ? DB_NO_TIMEOUT : kDepthTimeOut);
    g_process.fCurrentDepth = fDepthInMetres;
    S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, fDepthInMetres,
                                                      g_process.fDepthAlarm);
}

} // namespace

void T_N_PROCESS_vUpdateDepthInDatabase(F32 fDepthInMetres) {
    publish_depth(fDepthInMetres, H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

U32 process_depth_search_start_us(const PING_DESCRIPTOR* pPing, U32 u32StopUs) {
    const U32 c = speed_of_sound();
    if (pPing->Beam == BEAM_SHORT_TRANSMIT || g_process.u32WaterType != WATER_SALT_DEEP) {
        F32 shallow = 0.3048f;
        BOOLEAN valid = FALSE;
        H_DATABASE_bFetchFloat(kSSSD, &shallow, &valid, nullptr);
        return static_cast<U32>(shallow * 2000000.0 / c);
    }
    if (g_process.fLowerDepth > 0.0f)
        return static_cast<U32>(std::min(0.05 * g_process.fLowerDepth, 22.0) * 2000000.0 / c);
    return u32StopUs <= 121920000u / c ? 1219200u / c : 6096000u / c;
}

void process_depth_of_ping(PING_DESCRIPTOR* pPing, F32 fOffsetMetres) {
    const U32 c = speed_of_sound();
    F32 depth;
    if (pPing->bSimulated) {
        depth = pPing->fDepthMetres + fOffsetMetres;
    } else {
        const U32 stop = pPing->u32SamplePeriodMicroSeconds * pPing->u32NumberOfSamples;
        const U32 start = process_depth_search_start_us(pPing, stop);
        const U32 found = S_DEPTH_u32FindDepth(pPing, start, stop);
        depth = static_cast<F32>(c * 0.0000005 * found);
    }
    const BEAM b = pPing->Beam;
    if (g_process.u32SystemState == STATE_PLAYBACK && g_process.bReverseScroll) {
        for (F32& d : sfPlaybackDepth)
            d = 0.0f;
        if ((b == 0 || b == 1) && depth > 0.0f) sfPlaybackDepth[b] = depth;
        pPing->fDepthMetres =
            T_N_PROCESS_fSelectBestDepthInMeters(sfPlaybackDepth[1], sfPlaybackDepth[0], -1.0f);
        return;
    }
    FOURCHARID key = kIDE8;
    if (b == 1)
        key = kIDE2;
    else if (pPing->u8Transducer == TRANSDUCER_DOWN_IMAGING_200_455)
        key = kIDE4;
    else if (b == BEAM_SHORT_TRANSMIT)
        key = kIDES;
    H_DATABASE_bUpdateEverythingFloat(key, depth, P_NORMAL, D_DEPTH, nullptr, kBeamDepthTimeOut);
    pPing->fDepthMetres = fSelectBestDepth();
    // The period is counted in the pings' own time: the stamp is the
    // coprocessor's clock at the ping, so which pings' depths are shown does
    // not depend on how late this task got to them (a replayed ping has no
    // stamp and goes by the clock).
    const U32 stamp = pPing->u32TimeStampMilliSeconds;
    publish_depth(pPing->fDepthMetres,
                  stamp != 0 ? stamp : H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

void process_measure_ping_period(U32 now) {
    if (!s_bPeriodStarted) {
        s_bPeriodStarted = true;
        s_u32LastPeriodTime = now;
        return;
    }
    const U32 interval = now - s_u32LastPeriodTime;
    s_u32LastPeriodTime = now;
    s_u32PeriodSum = s_u32PeriodSum - s_au32LastPeriod[s_u32PeriodIndex] + interval;
    s_au32LastPeriod[s_u32PeriodIndex] = interval;
    const U32 a = s_u32PeriodSum >> 6;
    if (interval > (3 * a) / 2 || interval < s_u32PeriodSum / 128) {
        for (U32& p : s_au32LastPeriod)
            p = interval;
        s_u32PeriodSum = 64 * interval;
    }
    s_u32PeriodIndex = (s_u32PeriodIndex + 1) & 63;
    H_DATABASE_bUpdateEverythingU32(kCSPT, s_u32PeriodSum >> 6, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
}
