// The ping task (task 12): decides whether and what to ping, builds the
// transmit frame for the sonar coprocessor, exchanges it, turns the
// returned channels into descriptors from the pool of 21 and hands them to
// the processing task. It pings whenever a descriptor is free, so a slow
// consumer slows the sonar down.
#include "sonar/tasks/t_n_ping.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/net_address.h"
#include "platform/services/h_coproc.h"
#include "platform/services/h_platform.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/client/s_demultiplex.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/s_txcycles.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "ui/framework/t_startup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr FOURCHARID kCCST = FCID("CCST"), kCPSP = FCID("CPSP"), kCSRE = FCID("CSRE"),
                     kITXD = FCID("ITXD"), kISEN = FCID("ISEN"), kTSMG = FCID("TSMG"),
                     kSSTS = FCID("SSTS"), kSSTP = FCID("SSTP"), kSSTC = FCID("SSTC"),
                     kCVEW = FCID("CVEW"), kCSF2 = FCID("CSF2"), kCSFL = FCID("CSFL"),
                     kCSPD = FCID("CSPD"), kILAT = FCID("ILAT"), kILON = FCID("ILON"),
                     kIDE2 = FCID("IDE2"), kIDE8 = FCID("IDE8"), kSFEF = FCID("SFEF");

PING_DESCRIPTOR PingDescriptor[PING_DESCRIPTOR_COUNT];
PING_DESCRIPTOR* QueueOfAvailableDescriptorPointers[PING_DESCRIPTOR_COUNT];
bool s_bPoolReady = false;
U32 s_au32LoggedStates[4] = {~0u, ~0u, ~0u, ~0u};

// The values the last down-beam frame was built from; they start out
// different from any real value so the first ping builds a frame.
struct DownFrame {
    U32 beam = 0xFFFFFFFF, power = 0xFFFFFFFF, cycles = 0xFFFFFFFF;
    F32 depth = -1.0f;
    U8 bw200 = 0xFF, bwLF = 0xFF;
    U32 simulate = 0xFFFFFFFF;
    S32 view = -12345;
    U32 burnIn = 0xFFFFFFFF, f200 = 0xFFFFFFFF, fLF = 0xFFFFFFFF, ssts = 0xFFFFFFFF;
    U32 client = 0xFFFFFFFF;
    bool operator==(const DownFrame&) const = default;
};
DownFrame s_LastDown;

U8 mean_and_peak(const U8* noise, U8* peak) {
    U32 sum = 0;
    U8 top = 0;
    for (U32 i = 0; i < PING_NOISE_BYTES; ++i) {
        sum += noise[i];
        top = std::max(top, noise[i]);
    }
    *peak = top;
    return static_cast<U8>(sum / PING_NOISE_BYTES);
}

} // namespace

PingState g_ping;
MULTI_TX g_PingMultiTx;

void ping_reset(void) {
    g_ping = PingState{};
    g_PingMultiTx = MULTI_TX{};
    s_LastDown = DownFrame{};
    ping_depth_reset();
}

SYSTEM_STATE ping_state(void) {
    return U_PING_eGetSystemState();
}

BOOLEAN ping_transducer_detected(void) {
    return T_STARTUP_bIsSonarTransducerDetected();
}

void vInitialisePingDescriptorQueue(void) {
    if (L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), PING_DESCRIPTOR_COUNT,
                       QueueOfAvailableDescriptorPointers, 0) != 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "Couldn't define queue");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE);
    U8* block = nullptr;
    for (U32 i = 0; i < PING_DESCRIPTOR_COUNT; ++i) {
        if (i % 7 == 0 && !s_bPoolReady)
            block = static_cast<U8*>(H_MEMORY_pvMalloc(PING_SAMPLE_BLOCK_BYTES));
        PING_DESCRIPTOR* d = &PingDescriptor[i];
        if (!s_bPoolReady) {
            d->pu8RawSonarData = block + (i % 7) * 2 * PING_MAX_SAMPLES;
            d->pu8TvgdData = d->pu8RawSonarData + PING_MAX_SAMPLES;
        }
        d->u16MilliSecondsBetweenPings = 0;
        d->u16MilliSecondsBeforeNextPing = 0;
        if (L_QUEUE_Put(Q_PING, &d) != 0) {
            ERROR_error(__FILE_NAME__, __LINE__, "Queue initialization failure");
            U_RESET_vReset(FALSE, FALSE);
        }
    }
    s_bPoolReady = true;
}

PING_DESCRIPTOR* ping_take_descriptor(void) {
    PING_DESCRIPTOR* d = nullptr;
    L_QUEUE_GetWait(Q_PING, &d);
    return d;
}

void ping_put_back(PING_DESCRIPTOR* p) {
    if (L_QUEUE_Put(Q_PING, &p) != 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "Couldn't return descriptor to queue");
        U_RESET_vReset(FALSE, FALSE);
    }
}

U16 ping_samples_for_range(F32 fMetres) {
    const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
    const double us = fMetres > 0.0f ? fMetres * 2000000.0 / c : 0.0;
    const U32 n = (static_cast<U32>(std::min(us, 4.0e9)) + 13) / PING_SAMPLE_PERIOD_US;
    return static_cast<U16>(std::min(n, PING_MAX_SAMPLES));
}

void ping_send_frame(void) {
    S_COPROC_vEncodeMultiTx(&g_PingMultiTx, gpu8NonCachedDataBlock);
    H_COPROC_u32Transfer(gpu8NonCachedDataBlock, COPROC_MULTI_TX_SIZE, SEND_TO_COPROC);
}

namespace {
U32 s_u32LastReceiveBytes = 0;
constexpr S32 kReceiveFailureRestMs = 10;
} // namespace

BOOLEAN ping_receive(void) {
    const U32 n =
        H_COPROC_u32Transfer(gpu8NonCachedDataBlock, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    if (n == 0 || n == 0xFFFFFFFFu || n < RX_FRAME_DATA_OFFSET) {
        // A device that does not answer (not opened yet, gone) must not
        // turn the ping loop into a spin.
        L_CLOCK_Sleep(kReceiveFailureRestMs);
        return FALSE;
    }
    s_u32LastReceiveBytes = n;
    return TRUE;
}

void ping_stamp(PING_DESCRIPTOR* const* ds, int n) {
    bool latValid = false, lonValid = false;
    const S32 lat = static_cast<S32>(db_stored_u32(kILAT, 0, &latValid));
    const S32 lon = static_cast<S32>(db_stored_u32(kILON, 0, &lonValid));
    const U32 now = H_COPROC_u32PingTimeMilliSeconds();
    for (int i = 0; i < n; ++i) {
        ds[i]->Location.bPositionValid = latValid && lonValid;
        ds[i]->Location.s32LongitudeMM = lon;
        ds[i]->Location.s32LatitudeMM = lat;
        ds[i]->u32TimeStampMilliSeconds = now;
    }
}

void ping_fill_channel(PING_DESCRIPTOR* d, const TX_PULSE& pulse, const TX_SEQUENCE& seq) {
    d->u8TransmitCycles = pulse.u8TxCycles;
    d->u8TransmitPower = 1;
    d->u32NumberOfSamples = std::min<U32>(seq.u16Samples, PING_MAX_SAMPLES);
    d->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    d->u32TransmitFrequencyHertz = pulse.u16TxFreq * 1000u;
    d->u8Transducer = static_cast<U8>(g_ping.db_TransducerSelect);
}

void ping_extract_channel(PING_DESCRIPTOR* d, const U8* data, U8 channel, const TX_SEQUENCE& seq) {
    if (g_ping.bSimulateCoprocessor) {
        S_SYNTHSIM_fSynthesizeReturn(d);
        d->u8NoiseLevel = d->u8PeakNoiseLevel = 0;
        return;
    }
    // The device tells how much it delivered; never read past that.
    U16 noise = std::min<U16>(seq.u16NoiseSamples, PING_NOISE_BYTES);
    U16 samples = static_cast<U16>(std::min<U32>(seq.u16Samples, PING_MAX_SAMPLES));
    if (!S_DEMULTIPLEX_bClampCountsToFrame(s_u32LastReceiveBytes, &noise, &samples))
        log_me("ping: frame of %u bytes is shorter than its counts", s_u32LastReceiveBytes);
    U8 noiseBuf[PING_NOISE_BYTES] = {};
    S_DEMULTIPLEX_vGetExtractRxData(data, channel, noise, samples, noiseBuf, d->pu8RawSonarData);
    d->u32NumberOfSamples = samples;
    d->u8NoiseLevel = mean_and_peak(noiseBuf, &d->u8PeakNoiseLevel);
}

BOOLEAN bShouldSystemPing(SYSTEM_STATE eState) {
    if (eState == STATE_PLAYBACK) {
        const U32 m = g_ping.u32PlaybackMode;
        return !((m >= PLAYBACK_MODE_4XREVERSE && m <= PLAYBACK_MODE_4XFORWARD) ||
                 (m >= PLAYBACK_MODE_STOP && m <= PLAYBACK_MODE_PAUSED_END));
    }
    if (eState == STATE_SIMULATION || eState == STATE_POINT_OF_SALE) return TRUE;
    bool valid = false;
    const U32 found = db_stored_u32(kSFEF, 0, &valid);
    if (valid && found && !ping_transducer_detected()) return FALSE;
    return !(eState == 0 || eState == STATE_PC_CONNECT);
}

void vUpdateSystemState(SYSTEM_STATE eState) {
    const SYSTEM_STATE old = U_PING_eGetSystemState();
    if (eState == old) return;
    if (old == STATE_PLAYBACK) {
        T_MMC_bOpenPlaybackFile(FALSE, nullptr);
        if (eState == STATE_NORMAL_RUN) T_MMC_vCleanupDatabaseAfterPlayback();
    }
    g_ping.bNeedSeekPing = FALSE;
    g_ping.bReverseScroll = FALSE;
    if (eState == STATE_PLAYBACK) {
        g_ping.bSimulateCoprocessor = FALSE;
        H_COPROC_vSimulate(FALSE);
        U_PING_vSetPlayback(TRUE);
        T_N_PING_vSetSonarViewEnable();
        g_ping.u32TimeOfNextRecordedPing = 0;
        H_DATABASE_bUpdateEverythingFloat(kIDE2, 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingFloat(kIDE8, 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
        vUpdateReadBeamPinging(0, TRUE, FALSE);
    } else if (eState == STATE_SIMULATION || eState == STATE_POINT_OF_SALE) {
        g_ping.bSimulateCoprocessor = TRUE;
        H_COPROC_vSimulate(TRUE);
        U_PING_vSetPlayback(FALSE);
        T_N_PING_vSetSonarViewEnable();
        H_DATABASE_bUpdateEverythingFloat(kIDE2, 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingFloat(kIDE8, 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
    } else {
        g_ping.bSimulateCoprocessor = FALSE;
        H_COPROC_vSimulate(FALSE);
        U_PING_vSetPlayback(FALSE);
        T_N_PING_vSetSonarViewEnable();
        T_N_HISTORY_vEnableShortTransmit(TRUE);
    }
    U_PING_vSetSystemState(eState);
}

void vPerformNullPing(void) {
    PING_DESCRIPTOR* d = ping_take_descriptor();
    if (g_PingMultiTx.MultiSonar[0].u16Samples != 0 ||
        g_PingMultiTx.MultiSonar[1].u16Samples != 0) {
        memset(&g_PingMultiTx, 0, sizeof g_PingMultiTx);
        g_PingMultiTx.u8NumberOfSequences = 2;
        for (int s = 0; s < 2; ++s) {
            g_PingMultiTx.MultiSonar[s].u16Samples = 0;
            for (int p = 0; p < 3; ++p)
                vSetTxPulse(&g_PingMultiTx.MultiSonar[s].TxPulse[p], 0, 0, TXMODE_NONE, 0, TRUE);
        }
        ping_send_frame();
    }
    ping_receive();
    g_ping.bLastPingWasNullPing = TRUE;
    ping_put_back(d);
}

void vPerformDownBeamOnlyPing(void) {
    U8 bw200 = u8FetchBandwidth(1), bwLF = u8FetchBandwidth(0);
    const S32 view = static_cast<S32>(db_stored_u32(kCVEW, static_cast<U32>(-2)));
    const U32 f200 = db_stored_u32(kCSF2, 200), fLF = db_stored_u32(kCSFL, 83);
    PING_DESCRIPTOR* ch[2] = {ping_take_descriptor(), ping_take_descriptor()};
    if (bw200 == 0) bw200 = 1;
    if (bwLF == 0) bwLF = 2;
    const U32 sources = g_ping.u32LocalPingMask | g_ping.u32ClientPingMask;
    if (!(sources & 1)) {
        ping_put_back(ch[0]);
        ping_put_back(ch[1]);
        L_CLOCK_Sleep(100);
        return;
    }
    for (PING_DESCRIPTOR* d : ch) {
        d->u32PingIndex = 0;
        d->bReversePing = FALSE;
    }
    F32 listen = 0.0f;
    const F32 depth = (!(g_ping.u32LocalPingMask & 1) && (g_ping.u32ClientPingMask & 1))
                          ? fNetworkFindDepthToPing(&listen)
                          : fLocalFindDepthToPing(&listen);
    const bool client = ping_net_has_clients();
    const BEAM beam = U_PING_beamGetBeamSelected();
    DownFrame now;
    now.beam = beam;
    now.power = g_ping.db_u32TransmitPower;
    now.cycles = g_ping.db_u32TransmitCycles;
    now.depth = depth;
    now.bw200 = bw200;
    now.bwLF = bwLF;
    now.simulate = g_ping.bSimulateCoprocessor;
    now.view = view;
    now.burnIn = g_ping.bBurnInMode;
    now.f200 = f200;
    now.fLF = fLF;
    now.ssts = g_ping.db_TransducerSelect;
    now.client = client;
    if (!(now == s_LastDown) || g_ping.bLastPingWasNullPing) {
        memset(&g_PingMultiTx, 0, sizeof g_PingMultiTx);
        g_ping.bLastPingWasNullPing = FALSE;
        const TXPOWER power = ping_down_power(depth);
        const U8 c200 = ping_cycles(1, depth), cLF = ping_cycles(0, depth);
        H_DATABASE_bUpdateValueFloat(kCSPD, depth, P_NORMAL);
        if (beam == 0 || beam == 4 || depth > 200.0f || view == PING_DUAL_BEAM_VIEW || client)
            S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(
                &g_PingMultiTx, c200, bw200,
                ping_samples_for_range(std::min(listen, PING_MAX_LF_200_RANGE)),
                static_cast<U16>(f200), power, cLF, bwLF, ping_samples_for_range(listen),
                static_cast<U16>(fLF), power, g_ping.bSimulateCoprocessor, PING_BASEBAND_POWER,
                FALSE);
        else
            S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(
                &g_PingMultiTx, c200, power, bw200, ping_samples_for_range(listen),
                static_cast<U16>(f200), 1, g_ping.bSimulateCoprocessor, PING_BASEBAND_POWER, FALSE);
        ping_send_frame();
        s_LastDown = now;
        g_ping.CurrentTransducer = g_ping.db_TransducerSelect;
    }
    ping_stamp(ch, 2);
    if (!ping_receive()) {
        ping_put_back(ch[0]);
        ping_put_back(ch[1]);
        return;
    }
    TX_SEQUENCE wire{}, seq{};
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &wire, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&wire, &seq);
    for (U8 c = 0; c < 2; ++c) {
        PING_DESCRIPTOR* d = ch[c];
        const U32 high = db_stored_u32(kCSF2, 200), low = db_stored_u32(kCSFL, 83);
        d->Beam = BEAM_SHORT_TRANSMIT;
        const TX_PULSE* pulse = nullptr;
        if (c == 1) {
            for (int p = 0; p < 2 && !pulse; ++p)
                if (seq.TxPulse[p].u16TxFreq == high) pulse = &seq.TxPulse[p];
            if (pulse) d->Beam = 1;
        } else if (seq.TxPulse[0].u16TxFreq == low) {
            pulse = &seq.TxPulse[0];
            d->Beam = 0;
        }
        if (!pulse) {
            ping_put_back(d);
            continue;
        }
        ping_fill_channel(d, *pulse, seq);
        ping_extract_channel(d, data, c, seq);
        X_pingDataDirector(T_N_PING_eGetNetSourceType(d->Beam), FALSE, NETWORK_SONAR_PROCESS, 0, d,
                           nullptr, nullptr);
    }
}

void vRecordPingRateDelay(void) {
    TICKS probe = g_ping.TimeStampOfLastPing;
    const U32 elapsed = L_TIMER_GetElapsed(&probe);
    const U32 rate = g_ping.u32MaxPingsPerSecond;
    if (g_ping.bRecordingActive && rate >= 1 && rate <= 10 && elapsed < 1000 / rate)
        L_CLOCK_Sleep(static_cast<S32>(1000 / rate - elapsed));
    L_TIMER_GetElapsed(&g_ping.TimeStampOfLastPing);
}

void ping_once(void) {
    const SYSTEM_STATE state = ping_state();
    if (!g_ping.bSystemPinging || !g_ping.bSonarEnabled ||
        (g_ping.u32LocalPingMask | g_ping.u32ClientPingMask) == 0) {
        vPerformNullPing();
        return;
    }
    const bool demo = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
    if (!((ping_transducer_detected() && state == STATE_NORMAL_RUN) || demo)) {
        if (state == STATE_STARTUP && !ping_transducer_detected())
            log_me("DO NOT Call vPerformNullPing, DMA channel not ready");
        else
            vPerformNullPing();
        return;
    }
    switch (g_ping.db_TransducerSelect) {
    case 2:
    case 5:
    case 9:
    case 10:
        vPerformSideScanPing();
        break;
    case 1:
    case 4:
    case 11:
        vPerformDownBeamOnlyPing();
        break;
    case 16:
        if (demo) vPerformSideScanPing();
        break;
    default:
        vPerformNullPing();
        break;
    }
    vRecordPingRateDelay();
}

void ping_handle_mail(GENERIC_MESSAGE* m) {
    if (ping_net_handle_mail(m)) return;
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        ping_net_leave_servers();
        ping_net_forget_clients();
        g_ping.bShutdown = TRUE;
        break;
    case CMD_ID_NEW_DATA:
        if (!g_ping.bShutdown) {
            const auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
            T_N_PING_bControlChangeSend(n->FourCharId, n->dbValue.u32Val, 0, nullptr);
            vHandleNewData(n);
        }
        break;
    case CMD_ID_RESET_POS:
        ping_net_leave_servers();
        // With an address the clients stay served through the reset.
        if (!T_ETHERNET_bIsAddressReady()) {
            ping_net_forget_clients();
            H_DATABASE_bUpdateValueU32(FCID("ENPM"), 0, P_NORMAL);
            H_DATABASE_bUpdateValueU32(FCID("ECPM"), 0, P_NORMAL);
        }
        vRegisterDatabaseItems(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM: {
        bool valid = false;
        const U32 state = db_stored_u32(kCCST, 0, &valid);
        if (valid) {
            L_MUTEX_LockWait(RES_SONAR_SHARE);
            vUpdateSystemState(static_cast<SYSTEM_STATE>(state));
            g_ping.bSystemPinging = bShouldSystemPing(static_cast<SYSTEM_STATE>(state));
            g_ping.bBurnInMode = state == STATE_BURN_IN;
            L_MUTEX_Unlock(RES_SONAR_SHARE);
            if (g_ping.bSystemPinging) {
                H_COPROC_vInitialize();
                if (gpu8NonCachedDataBlock) {
                    memset(gpu8NonCachedDataBlock, 0, COPROC_MULTI_TX_SIZE);
                    ping_receive();
                }
            }
        }
        H_DATABASE_bRegisterForDataWithConditions(kCCST, M_PING, TRUE, FALSE, FALSE);
        g_ping.u32PlaybackMode = db_stored_u32(kCPSP, g_ping.u32PlaybackMode);
        H_DATABASE_bRegisterForDataWithConditions(kCPSP, M_PING, TRUE, FALSE, FALSE);
        bool recValid = false;
        const U32 rec = db_stored_u32(kCSRE, 0, &recValid);
        if (recValid) g_ping.bRecordingActive = rec ? TRUE : FALSE;
        H_DATABASE_bRegisterForDataWithConditions(kCSRE, M_PING, TRUE, FALSE, FALSE);
        break;
    }
    default:
        break;
    }
}

void T_N_PING_vMain(void) {
    vRegisterDatabaseItems(FALSE);
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        sonarSourcesArray[s] = nullptr;
    ping_mirror_register();
    bool valid = false;
    const U32 itxd = db_stored_u32(kITXD, 0, &valid);
    H_DATABASE_bUpdateValueBoolean(
        kISEN, valid && itxd != 0xFFFFFFFFu && itxd == 1 && g_ping.bSonarEnabled, P_NORMAL);
    vInitialisePingDescriptorQueue();
    const TASK self = L_TASK_GetID(0);
    L_TASK_SetPriority(self, static_cast<PRIORITY>(L_TASK_GetPriority(self) - 5));
    while (db_task_mailbox(kTSMG) == 0)
        L_CLOCK_Sleep(5);
    if (!L_TIMER_Start(nullptr, 500, 0, SEMA_TRIGGER_SONAR)) {
        ERROR_error(__FILE_NAME__, __LINE__, "No timers available");
        U_RESET_vReset(FALSE, FALSE);
    }
    static const SEMA kWaitList[] = {SEMA_MBOX_PING, SEMA_PING_QNE, 0};
    for (;;) {
        T_N_PING_SetupNetworkInterface();
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        const bool inUse = T_N_PING_bIsLocalSonarInUse();
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        const SYSTEM_STATE state = ping_state();
        const bool demo = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
        if (inUse && g_ping.bSonarEnabled && !demo) {
            g_ping.bSimulateCoprocessor = FALSE;
            g_ping.bZeroAllPingDataBeforeSending = FALSE;
            H_COPROC_vSimulate(FALSE);
        } else {
            g_ping.bSimulateCoprocessor = TRUE;
            H_COPROC_vSimulate(TRUE);
            g_ping.bZeroAllPingDataBeforeSending = demo ? FALSE : TRUE;
        }
        if (demo) {
            L_MUTEX_LockWait(RES_SONAR_SHARE);
            H_DATABASE_bUpdateValueBoolean(kISEN, TRUE, P_NORMAL);
            L_MUTEX_Unlock(RES_SONAR_SHARE);
        }
        const ERC fired = L_SEMA_WaitMultiple(kWaitList);
        if (fired == SEMA_MBOX_PING) {
            while (MSGHEADER* m = L_MBOX_Receive(M_PING)) {
                ping_handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(m));
                H_MEMORY_vDumpMail(m);
            }
        } else if (fired == SEMA_PING_QNE) {
            ping_once();
        } else {
            ERROR_error(__FILE_NAME__, __LINE__, "RTXC Fault");
            U_RESET_vReset(FALSE, FALSE);
        }
        if (g_ping.bShutdown) {
            for (;;)
                H_MEMORY_vDumpMail(L_MBOX_ReceiveWait(M_PING));
        }
    }
}

BOOLEAN T_N_PING_bIsLocalSonarInUse(void) {
    bool inUse = ping_net_has_clients();
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        if (U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_LOCAL) inUse = true;
    // Said when the states change, not on every look: a unit without a
    // network looks several times a second for as long as it runs.
    U32 states[4];
    for (U16 s = 0; s < 4; ++s)
        states[s] = U_PING_eGetNetworkClientState(s);
    if (memcmp(states, s_au32LoggedStates, sizeof states) != 0) {
        memcpy(s_au32LoggedStates, states, sizeof states);
        log_me("ping: client states %u %u %u %u", states[0], states[1], states[2], states[3]);
    }
    return inUse;
}
