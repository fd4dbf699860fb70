// Recording playback pacing (task 60): recorded pings are read from the
// card into descriptors of the pool and take the same road as live ones,
// paced by the delays the recording gives. CSBP tells which beams are
// still present in the recording.
#include "core/runtime/l_clock.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/tasks/t_n_ping_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr U32 kIdleSleepMs = 500;
constexpr U32 kEndedDelayMs = 300;
constexpr U8 kBeamLinger = 12;
// While a network source paces playback by the clock, the reader rests at
// most this long before it looks again, so a mode change is seen soon.
constexpr U32 kMaxRestMs = 100;

U8 su8BeamPingCountDown[4];
U32 su32OldBeamPingingMask = 0;

bool any_source_connected() {
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        if (U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_CONNECTED) return true;
    return false;
}

void clear_descriptor(PING_DESCRIPTOR* d) {
    d->Beam = BEAM_SHORT_TRANSMIT;
    d->u8AdcChannel = 0;
    d->u8TransmitCycles = 0;
    d->u8TransmitPower = 0;
    d->bSimulated = FALSE;
    d->u32SamplePeriodMicroSeconds = 0;
    d->u32NumberOfSamples = 0;
    d->u16MilliSecondsBetweenPings = 0;
    d->u16MilliSecondsBeforeNextPing = 0;
    d->Location.bPositionValid = FALSE;
    d->fDepthMetres = 0.0f;
    d->fDepthOffsetFeet = 0.0f;
    d->u8NoiseLevel = 0;
    d->u8PeakNoiseLevel = 0;
    d->u8Transducer = 0;
    d->u32TransmitFrequencyHertz = 0;
    d->u32TimeStampMilliSeconds = 0;
    d->u8BandwidthControl = 0;
    d->u32PingIndex = 0;
    d->bReversePing = FALSE;
    d->SimulatedFishList.u8NumberOfTargets = 0;
    d->SimulatedFishList.bSimulatedFishList = TRUE;
}

void sleep_ms(S32 ms) {
    if (ms > 0) L_CLOCK_Sleep(ms);
}

} // namespace

void vUpdateReadBeamPinging(BEAM Beam, BOOLEAN bInitialize, BOOLEAN bClearBeam) {
    if (bInitialize) {
        memset(su8BeamPingCountDown, 0, sizeof su8BeamPingCountDown);
        su32OldBeamPingingMask = 0;
        H_DATABASE_bUpdateEverythingU32(FCID("CSBP"), 0, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        return;
    }
    if (Beam > 3) return;
    U32 mask = 0;
    for (U32 b = 0; b < 4; ++b)
        if (su8BeamPingCountDown[b] != 0) {
            --su8BeamPingCountDown[b];
            mask |= 1u << b;
        }
    if (bClearBeam) {
        mask &= ~(1u << Beam);
        su8BeamPingCountDown[Beam] = 0;
    } else {
        mask |= 1u << Beam;
        su8BeamPingCountDown[Beam] = kBeamLinger;
    }
    if (mask != su32OldBeamPingingMask) {
        H_DATABASE_bUpdateValueU32(FCID("CSBP"), mask, P_NORMAL);
        su32OldBeamPingingMask = mask;
    }
}

U32 ping_playback_rest_ms(U32 u32Now) {
    const U32 due = g_ping.u32TimeOfNextRecordedPing;
    if (due == 0) return 0;
    const S32 left = static_cast<S32>(due - u32Now);
    return left > 0 ? std::min<U32>(static_cast<U32>(left), kMaxRestMs) : 0;
}

void T_N_PING_vRecordPlayback(void) {
    if (!U_PING_bGetPlayback()) {
        L_CLOCK_Sleep(kIdleSleepMs);
        return;
    }
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    const U32 mode = g_ping.u32PlaybackMode;
    if (mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
        mode == PLAYBACK_MODE_PAUSED_END) {
        L_CLOCK_Sleep(kIdleSleepMs);
        return;
    }
    const bool byClock = any_source_connected();
    if (byClock) {
        // Not due yet: rest until it is (bounded) rather than spin.
        const U32 rest = ping_playback_rest_ms(now);
        if (rest > 0) {
            L_CLOCK_Sleep(static_cast<S32>(rest));
            return;
        }
    }
    PING_DESCRIPTOR* d = ping_take_descriptor();
    clear_descriptor(d);
    S32 delay = 0;
    const U32 result = T_MMC_u32ReadPingFromMMC(d, &delay, static_cast<PLAYBACK_MODE_TYPE>(mode),
                                                &g_ping.bNeedSeekPing);
    switch (result) {
    case READ_RESULT_NONE:
        if (!byClock) sleep_ms(delay);
        ping_put_back(d);
        break;
    case READ_RESULT_BLANK:
        vUpdateReadBeamPinging(d->Beam, FALSE, TRUE);
        if (!byClock) sleep_ms(delay);
        X_pingDataDirector(T_N_PING_eGetNetSourceType(d->Beam), TRUE, NETWORK_SONAR_PROCESS_BLANK,
                           0, d, nullptr, nullptr);
        break;
    case READ_RESULT_END:
        vUpdateReadBeamPinging(d->Beam, FALSE, TRUE);
        if (db_stored_u32(FCID("CSBP"), 0) == 0) {
            H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
            delay = kEndedDelayMs;
        }
        if (!byClock) sleep_ms(delay);
        ping_put_back(d);
        break;
    default:
        vUpdateReadBeamPinging(d->Beam, FALSE, FALSE);
        if (!byClock) sleep_ms(delay);
        X_pingDataDirector(T_N_PING_eGetNetSourceType(d->Beam), TRUE, NETWORK_SONAR_PROCESS, 0, d,
                           nullptr, nullptr);
        break;
    }
    if (byClock) {
        const U32 base = g_ping.u32TimeOfNextRecordedPing
                             ? g_ping.u32TimeOfNextRecordedPing
                             : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
        g_ping.u32TimeOfNextRecordedPing = base + static_cast<U32>(delay > 0 ? delay : 0);
    }
}

void T_READ_RECORD_PINGDATA_vMain(void) {
    for (;;)
        T_N_PING_vRecordPlayback();
}
