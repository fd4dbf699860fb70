// The ping processing task (task 11): turns every sonar return into what
// the unit shows. It filters the samples, applies the time-varied gain,
// moves them by the transducer depth offset, finds and publishes the bottom
// depth, finds fish, saves raw pings to the card while recording, merges
// the result into the beam's accumulator and decides when the history
// scrolls.
#include "sonar/tasks/t_n_process.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "lang/sonar.h"
#include "platform/services/t_mmc.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/s_depthalarm.h"
#include "sonar/signal/s_filter.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/client/s_transducer.h"
#include "sonar/signal/s_tvg.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_process_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCHARID kCSRE = FCID("CSRE"), kCCST = FCID("CCST"), kIDER = FCID("IDER"),
                     kISEN = FCID("ISEN"), kYSSV = FCID("YSSV"), kYSSF = FCID("YSSF"),
                     kYSLD = FCID("YSLD"), kCVEW = FCID("CVEW"), kENPM = FCID("ENPM"),
                     kCPSP = FCID("CPSP"), kSSCL = FCID("SSCL"), kYDPO = FCID("YDPO"),
                     kCSRB = FCID("CSRB"), kIDEP = FCID("IDEP"), kYST1 = FCID("YST1"),
                     kSSF3 = FCID("SSF3"), kSSF4 = FCID("SSF4"), kSSF5 = FCID("SSF5");

constexpr U32 kBeams262kHz = 0x1000, kBeams800kHz = 0x800;

// The settings this task owns: key, default, type, label, notified.
struct Setting {
    FOURCHARID key;
    DB_DATA_TYPE value;
    DATA_TYPE type;
    const char* const* text;
    U32 priority; // 0: the caller's
    bool notify;
};

DB_DATA_TYPE u32v(U32 v) {
    DB_DATA_TYPE d{};
    d.u32Val = v;
    return d;
}
DB_DATA_TYPE s32v(S32 v) {
    DB_DATA_TYPE d{};
    d.s32Val = v;
    return d;
}
DB_DATA_TYPE fv(F32 v) {
    DB_DATA_TYPE d{};
    d.fVal = v;
    return d;
}

const Setting kSettings[] = {
    {FCID("SSDA"), fv(0.0f), D_DEPTH, lang::Depth_Alarm, 0, false},
    {FCID("YSDA"), fv(0.0f), D_DEPTH, lang::Depth_Alarm, 0, true},
    {FCID("CRDA"), fv(0.0f), D_DEPTH, lang::Remote_Depth_Alarm, 0, true},
    {FCID("SSCL"), u32v(5), D_UNKNOWN, nullptr, 0, false},
    {FCID("SSNF"), u32v(25), D_UNKNOWN, nullptr, 0, false},
    {FCID("YSNF"), u32v(25), D_UNKNOWN, nullptr, 0, false},
    {FCID("SSNU"), u32v(75), D_UNKNOWN, nullptr, 0, false},
    {FCID("YSNU"), u32v(75), D_UNKNOWN, nullptr, 0, false},
    {FCID("SDPO"), fv(0.0f), D_DEPTH, lang::Depth_Offset, 0, false},
    {FCID("YDPO"), fv(0.0f), D_DEPTH, lang::Depth_Offset, 0, false},
    {FCID("SSZC"), u32v(0), D_UNKNOWN, nullptr, 0, false},
    {FCID("SSWA"), u32v(WATER_FRESH), D_UNKNOWN, lang::Water_Type, 0, false},
    {FCID("YSWA"), u32v(WATER_FRESH), D_UNKNOWN, lang::Water_Type, 0, true},
    {FCID("SSFS"), u32v(5), D_UNKNOWN, lang::Fish_ID_Sensitivity, 0, false},
    {FCID("YSFS"), u32v(5), D_UNKNOWN, lang::Fish_ID_Sensitivity, 0, true},
    {FCID("SSN8"), u32v(100), D_UNKNOWN, nullptr, 0, true},
    {FCID("SSN5"), u32v(80), D_UNKNOWN, nullptr, 0, true},
    {FCID("SSN2"), u32v(160), D_UNKNOWN, nullptr, 0, true},
    {FCID("SSN4"), u32v(255), D_UNKNOWN, nullptr, 0, true},
    {FCID("CSRB"), u32v(255), D_UNKNOWN, nullptr, P_UNOWNED, false},
    {FCID("BDEP"), u32v(FCID("IDEP")), D_FCID, lang::Depth, P_NORMAL, false},
    {FCID("SSDB"), s32v(1637), D_SIGNED32, nullptr, 0, false},
    {FCID("SSSD"), fv(0.3048f), D_DEPTH, nullptr, 0, false},
    {FCID("SSMB"), s32v(3), D_SIGNED32, nullptr, 0, false},
    {FCID("TSNR"), u32v(M_PROCESS), D_MAILBOX, nullptr, P_NORMAL, false},
    {FCID("STVG"), u32v(TRUE), D_UNKNOWN, nullptr, 0, false},
    {FCID("YTVG"), u32v(TRUE), D_UNKNOWN, nullptr, 0, true},
    {FCID("SEAS"), u32v(TRUE), D_UNKNOWN, nullptr, 0, true},
    {FCID("SEAF"), u32v(3), D_UNKNOWN, nullptr, 0, true},
};

constexpr FOURCHARID kFollowed[] = {kCSRE, kCCST, kIDER, kISEN, kYSSV, kYSSF, kYSLD, kCVEW, kENPM};

void put_back(PING_DESCRIPTOR* p) {
    if (L_QUEUE_Put(Q_PING, &p) != 0) {
        ERROR_error("t_n_process", __LINE__, "Couldn't return descriptor to queue");
        U_RESET_vReset(FALSE, FALSE);
    }
}

void register_settings(U32 priority) {
    for (const Setting& s : kSettings) {
        const U32 p = s.priority ? s.priority : priority;
        H_DATABASE_bUpdateEverything(s.key, s.value, p, s.type, s.text, DB_NO_TIMEOUT);
    }
}

void select_beam(U32 v) {
    U8 sel = (v == 3 || v > 4) ? 4 : static_cast<U8>(v);
    const U32 mask = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(
                         static_cast<U8>(db_stored_u32(kYST1, 0)), SONAR_SOURCE_2D) &
                     g_process.u32SupportedBeams;
    if (!(mask & 0x6) && (sel == 4 || sel == 0)) {
        sel = 1;
    } else if (!(mask & 0x8) && sel == 2) {
        sel = 1;
    } else if (sel == 0) {
        BeamDepthHistory.u32HFBeamValidCnt = 0;
        BeamDepthHistory.u32LFBeamValidCnt = 6;
    }
    g_process.BeamSelected = sel;
}

void select_side_frequency(FOURCHARID key) {
    if (key == kSSF3 && !(g_process.u32SupportedBeams & kBeams262kHz)) {
        log_me("262kHz not supported");
        return;
    }
    if (key == kSSF5 && !(g_process.u32SupportedBeams & kBeams800kHz)) {
        log_me("800kHz not supported");
        return;
    }
    g_process.fcidSideViewFreq = key;
    log_me("side view frequency %c%c%c%c", static_cast<char>(key >> 24),
           static_cast<char>(key >> 16), static_cast<char>(key >> 8), static_cast<char>(key));
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID key = m->FourCharId;
    const DB_DATA_TYPE v = m->dbValue;
    ProcessState& s = g_process;
    switch (key) {
    case FCID("SSN2"):
        s.u8FishCutOff200kHz = static_cast<U8>(v.u32Val);
        break;
    case FCID("SSN4"):
        s.u8FishCutOff455kHz = static_cast<U8>(v.u32Val);
        break;
    case FCID("SSN5"):
        s.u8FishCutOff50kHz = static_cast<U8>(v.u32Val);
        break;
    case FCID("SSN8"):
        s.u8FishCutOff83kHz = static_cast<U8>(v.u32Val);
        break;
    case FCID("CRDA"):
        s.fRemoteDepthAlarm = v.fVal;
        break;
    case FCID("YSDA"):
        s.fDepthAlarm = v.fVal;
        break;
    case FCID("YSWA"):
        s.u32WaterType = v.u32Val;
        break;
    case FCID("YSFS"):
        s.u32FishSensitivity = v.u32Val;
        break;
    case FCID("SEAF"):
        s.u32ExpAverageFactor = v.u32Val;
        break;
    case FCID("ENPM"):
        s.u32SonarNetworkElementSelect = v.u32Val;
        break;
    case FCID("CVEW"):
        s.CurrentView = v.s32Val;
        break;
    case FCID("YSLD"):
        s.fLowerDepth = v.fVal;
        break;
    case FCID("YTVG"):
        s.bSelectTvgView = static_cast<U8>(v.u32Val);
        break;
    case FCID("SEAS"):
        s.bExpAverageSelect = v.u32Val ? TRUE : FALSE;
        if (s.bExpAverageSelect) S_FILTER_vInitExponentialAverageData();
        break;
    case FCID("CSRE"):
        if (v.u32Val) {
            if (s.bRecordSonarActive) break;
            if (T_MMC_bOpenSonarMMCFiles()) {
                s.bRecordSonarActive = TRUE;
            } else {
                L_SEMA_Signal(SEMA_KEYCLICK_BAD);
                H_DATABASE_bUpdateValueU32(kCSRE, FALSE, P_NORMAL);
                T_MMC_vDrawErrorMessage();
            }
        } else if (s.bRecordSonarActive) {
            T_MMC_vCloseSonarMMCFiles(FALSE);
            s.bRecordSonarActive = FALSE;
        }
        break;
    case FCID("ISEN"):
        s.bSonarEnabled = v.u32Val ? TRUE : FALSE;
        if (!s.bSonarEnabled) H_DATABASE_vDeleteEntry(kIDEP);
        break;
    case FCID("IDER"):
        S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_REMOTE_DEPTH, v.fVal,
                                                          s.fRemoteDepthAlarm);
        break;
    case FCID("CCST"):
        s.u32SystemState = v.u32Val;
        if (v.u32Val == STATE_PLAYBACK) s.bPrepareForPlayback = TRUE;
        break;
    case FCID("YSSV"):
        select_beam(v.u32Val);
        break;
    case FCID("YSSF"):
        select_side_frequency(v.u32Val);
        break;
    default:
        break;
    }
}

void new_playback_state(U32 m) {
    ProcessState& s = g_process;
    if (m == s.u32PlaybackMode) return;
    if (s.u32SystemState == STATE_PLAYBACK) {
        const BOOLEAN old = s.bReverseScroll;
        const BOOLEAN r = T_N_HISTORY_bReverseScrollForMode(m, old);
        s.bReverseScroll = r;
        if (s.u32PlaybackMode == PLAYBACK_MODE_END_FILL) {
            T_N_HISTORY_vSetReverseScroll(r, FALSE);
        } else if (r != old) {
            if (m == PLAYBACK_MODE_END_FILL) {
                T_N_HISTORY_vSetReverseScroll(r, TRUE);
            } else {
                U32 stamps[4] = {};
                T_N_HISTORY_vLookupColumnPingTimeStamps(r, stamps);
                S32 seek[4];
                for (int i = 0; i < 4; ++i)
                    seek[i] = static_cast<S32>(stamps[i]);
                T_MMC_vSeekPingsInPlaybackFile(seek);
                T_N_HISTORY_vSetReverseScroll(r, FALSE);
            }
            s.u32RefillAccumulatorBeams = 6;
        }
    } else if (s.bReverseScroll) {
        s.bReverseScroll = FALSE;
        T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    }
    s.u32PlaybackMode = m;
}

// Moves the samples away from (n > 0) or towards (n < 0) the surface by
// the depth offset; returns the shift in samples applied to fish marks.
S32 apply_depth_offset(PING_DESCRIPTOR* d, F32 o) {
    d->fDepthOffsetFeet = o > 0.0f ? static_cast<F32>(o * 3.2808333290409095) : 0.0f;
    if (o <= 0.03f && o >= -0.03f) return 0;
    const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
    const U32 period = d->u32SamplePeriodMicroSeconds ? d->u32SamplePeriodMicroSeconds : 26;
    const double mag = o > 0.0f ? o : -o;
    const U32 n = (static_cast<U32>(mag * 2000000.0 / c) + period / 2) / period;
    U8* bufs[3] = {d->pu8RawSonarData, d->pu8TvgdData, s_u8TmpTvgData};
    U32 count = std::min(d->u32NumberOfSamples, PING_MAX_SAMPLES);
    if (o > 0.0f) {
        if (n >= PING_MAX_SAMPLES) {
            for (U8* b : bufs)
                memset(b, 0, PING_MAX_SAMPLES);
            d->u32NumberOfSamples = PING_MAX_SAMPLES;
            return static_cast<S32>(n);
        }
        const U32 kept = std::min(count, PING_MAX_SAMPLES - n);
        for (U8* b : bufs) {
            memmove(b + n, b, kept);
            memset(b, 0, n);
        }
        d->u32NumberOfSamples = std::min(count + n, PING_MAX_SAMPLES);
        return static_cast<S32>(n);
    }
    if (n >= PING_MAX_SAMPLES) {
        for (U8* b : bufs)
            memset(b, 0, PING_MAX_SAMPLES);
        d->u32NumberOfSamples = 0;
    } else if (n < count) {
        for (U8* b : bufs) {
            memmove(b, b + n, count - n);
            memset(b + count - n, 0, n);
        }
        d->u32NumberOfSamples = count - n;
    } else {
        for (U8* b : bufs)
            memset(b, 0, count);
        d->u32NumberOfSamples = 0;
    }
    return -static_cast<S32>(n);
}

U8 fish_cut_off(const PING_DESCRIPTOR* d) {
    switch (d->Beam) {
    case 0:
        return d->u32TransmitFrequencyHertz == 50000 ? g_process.u8FishCutOff50kHz
                                                     : g_process.u8FishCutOff83kHz;
    case 1:
        return g_process.u8FishCutOff200kHz;
    default:
        return g_process.u8FishCutOff455kHz;
    }
}

FISH_TARGET_LIST s_WorkingFish;

} // namespace

ProcessState g_process;

U8 s_u8TemporaryStore[PING_MAX_SAMPLES];
U8 s_u8ExpAveragedData[PING_MAX_SAMPLES];
U8 s_u8TmpTvgData[PING_MAX_SAMPLES];

void process_reset(void) {
    g_process = ProcessState{};
    g_process.fcidSideViewFreq = kSSF4;
    g_process.u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    g_process.u32SystemState = db_stored_u32(kCCST, 0);
    g_process.u32PlaybackMode = db_stored_u32(kCPSP, 0);
    process_columns_reset();
    process_accumulators_reset();
    process_depth_reset();
    S_DEPTHALARM_vInitDepthAlarms();
}

void process_ping(PING_DESCRIPTOR* D) {
    ProcessState& s = g_process;
    if (!s.bSonarEnabled && D->bIsLocal) {
        put_back(D);
        return;
    }
    if (s.bRecordSonarActive) T_MMC_vSaveRawDataToMMC(D);
    if (s.bPrepareForPlayback && D->u32PingIndex != 0) {
        T_N_HISTORY_vPrepareForPlayback();
        s.bPrepareForPlayback = FALSE;
    }
    if (D->u32NumberOfSamples > PING_MAX_SAMPLES) D->u32NumberOfSamples = PING_MAX_SAMPLES;
    const BEAM b = D->Beam;
    if (D->u8TransmitCycles != 0) {
        const U8 suppression = static_cast<U8>(db_stored_u32(kSSCL, 5));
        U32 cutoff = 0;
        vFilterSonarData(D, &cutoff);
        const WATER_TYPE water = static_cast<WATER_TYPE>(s.u32WaterType);
        const bool special = S_TRANSDUCER_bIsKeelviewType(D->u8Transducer);
        const bool sideImaging = S_TRANSDUCER_bIsFlankviewType(D->u8Transducer);

        // First gain pass into the descriptor.
        const U8* in1;
        BOOLEAN suppress;
        if (b == 3 && special) {
            in1 = s_u8TemporaryStore;
            suppress = FALSE;
        } else {
            suppress = (b == 0 || b == 1 || b == BEAM_SHORT_TRANSMIT || (b == 2 && special));
            in1 = ((b == 0 || b == 1) && s.bExpAverageSelect) || b == BEAM_SHORT_TRANSMIT
                      ? s_u8ExpAveragedData
                      : s_u8TemporaryStore;
        }
        S_TVG_TvgRawSonar(D, in1, D->pu8TvgdData, suppression, suppress, water, 0);

        // Second gain pass, for the display.
        if (b < PROCESS_BEAMS) {
            U32& cnt = s.au32ThresholdCntForExpAvg[b];
            if (s.fCurrentDepth > 50.0f)
                cnt = std::min<U32>(cnt + 1, 13);
            else
                cnt = cnt <= 5 ? 0 : cnt - 1;
        }
        const bool skipSecond = ((b == 2 || b == 3) && sideImaging) || (b == 3 && special);
        if (!skipSecond) {
            U32 scale = 0;
            if (!s.bSelectTvgView) scale = b == 0 ? 308 : (b == 1 || b == 2) ? 1 : 0;
            const U8* in2 = s_u8TemporaryStore;
            if ((b == 0 || b == 1) && s.bExpAverageSelect)
                in2 = s.au32ThresholdCntForExpAvg[b] > 5 ? s_u8ExpAveragedData : s_u8TemporaryStore;
            else if (b == BEAM_SHORT_TRANSMIT)
                in2 = s_u8ExpAveragedData;
            S_TVG_TvgRawSonar(D, in2, s_u8TmpTvgData, suppression, suppress, water, scale);
        }

        F32 offset = 0.0f;
        BOOLEAN valid = FALSE;
        S32 shift = 0;
        if (H_DATABASE_bFetchFloat(kYDPO, &offset, &valid, nullptr))
            shift = apply_depth_offset(D, offset);
        else
            offset = 0.0f;

        if (cutoff != 0)
            S_FILTER_vNoiseRemoval(D->u32NumberOfSamples, D->pu8RawSonarData, s_u8TmpTvgData,
                                   s_u8TmpTvgData, static_cast<U8>(std::min<U32>(cutoff, 255)));

        if (b == 0 || b == 1 || b == BEAM_SHORT_TRANSMIT) {
            process_depth_of_ping(D, offset);
            if (b == 1) process_measure_ping_period(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
        } else {
            D->fDepthMetres = fSelectBestDepth();
        }

        if (D->bSimulated) {
            S_FISHID_vCopyFishTargetList(&s_WorkingFish, &D->SimulatedFishList);
            for (U8 i = 0; i < s_WorkingFish.u8NumberOfTargets && i < FISH_TARGETS_PER_LIST; ++i)
                s_WorkingFish.target[i].u32DepthInSamples += static_cast<U32>(shift);
        } else if (((b == 2 || b == 3) && sideImaging) || (b == 3 && special) ||
                   b == BEAM_SHORT_TRANSMIT || D->u8PeakNoiseLevel >= fish_cut_off(D)) {
            s_WorkingFish.u8NumberOfTargets = 0;
            s_WorkingFish.bSimulatedFishList = FALSE;
        } else {
            S_FISHID_vScanForFish(&s_WorkingFish, D, water, static_cast<U8>(s.u32FishSensitivity));
        }

        const bool fromTmp = b == 0 || b == 1 || b == BEAM_SHORT_TRANSMIT || (b == 2 && special);
        process_merge_ping(b, fromTmp ? s_u8TmpTvgData : D->pu8TvgdData, D, &s_WorkingFish);

        U32 strip = 0;
        if (db_read_stored_u32(kCSRB, &strip) && strip == b) L_SEMA_Signal(SEMA_ZKV);
    }
    const U8 cycles = D->u8TransmitCycles, transducer = D->u8Transducer;
    const U32 stamp = D->u32TimeStampMilliSeconds;
    put_back(D);
    if (s.u32RefillAccumulatorBeams != 0) {
        --s.u32RefillAccumulatorBeams;
        return;
    }
    if (bCheckAddColumns(b, cycles, transducer) || s.u32SystemState == STATE_PLAYBACK)
        vAddNewColumns(stamp, b);
}

void process_handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (g_process.bRecordSonarActive) {
            T_MMC_vCloseSonarMMCFiles(FALSE);
            g_process.bRecordSonarActive = FALSE;
        }
        g_process.bRunning = FALSE;
        break;
    case CMD_ID_NEW_DATA:
        if (g_process.bRunning) handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        if (g_process.bRunning) register_settings(P_NORMAL);
        break;
    case CMD_ID_SONAR_PROCESS_PING: {
        PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
        if (!d) break;
        if (g_process.bRunning)
            process_ping(d);
        else
            put_back(d);
        break;
    }
    case CMD_ID_BLANK_SCROLL_PING:
        if (g_process.bRunning)
            process_blank_scroll(reinterpret_cast<MSG_BLANK_SCROLL_PING*>(m)->Beam);
        break;
    case CMD_ID_NEW_PLAYBACK_STATE:
        if (g_process.bRunning)
            new_playback_state(reinterpret_cast<MSG_NEW_PLAYBACK_STATE*>(m)->u32NewPlaybackState);
        break;
    default:
        break;
    }
}

void T_N_PROCESS_vMain(void) {
    process_reset();
    register_settings(P_DEFAULT_SETTING);
    for (FOURCHARID key : kFollowed)
        H_DATABASE_bRegisterForDataWithConditions(key, M_PROCESS, TRUE, FALSE, FALSE);
    for (const Setting& s : kSettings)
        if (s.notify)
            H_DATABASE_bRegisterForDataWithConditions(s.key, M_PROCESS, TRUE, FALSE, FALSE);
    g_process.u32PlaybackMode = db_stored_u32(kCPSP, 0);
    g_process.u32SystemState = db_stored_u32(kCCST, 0);
    H_DATABASE_vSendMailboxAllRegisteredItems(M_PROCESS);
    L_SEMA_Wait(SEMA_TNHIST_WAIT);
    for (;;) {
        MSGHEADER* m = L_MBOX_ReceiveWait(M_PROCESS);
        if (!m) continue;
        process_handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(m));
        H_MEMORY_vDumpMail(m);
    }
}
