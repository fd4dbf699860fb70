// The ping task's settings: their defaults at start and on a factory reset,
// and the reactions to every notification.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "lang/sonar.h"
#include "platform/services/h_coproc.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "sonar/tasks/t_n_history.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/tasks/t_n_process.h"

namespace {

constexpr FOURCHARID kELPM = FCID("ELPM"), kECPM = FCID("ECPM"), kENPM = FCID("ENPM"),
                     kSSSV = FCID("SSSV"), kSSSF = FCID("SSSF"), kSSF3 = FCID("SSF3"),
                     kSSF4 = FCID("SSF4"), kSSF5 = FCID("SSF5"), kITXD = FCID("ITXD"),
                     kCCST = FCID("CCST"), kSMAC = FCID("SMAC"), kSSTS = FCID("SSTS");

constexpr FOURCHARID kRegistered[] = {FCID("SSCL"), FCID("SSSF"), FCID("CVEW"), FCID("SSEN"),
                                      FCID("SSMD"), FCID("SSSV"), FCID("SSTC"), FCID("SSTP"),
                                      FCID("SUDP"), FCID("SSTS"), FCID("SSES"), FCID("SRPS"),
                                      FCID("STVG"), FCID("CCST"), FCID("ECPM"), FCID("ENPM"),
                                      FCID("ELPM"), FCID("YSWA"), FCID("YSLD"), FCID("SLFD")};

constexpr FOURCHARID kYST[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};
// The server MAC of a source that no unit serves (all 24 bits set).
constexpr U32 kNoServer = 0xFFFFFF;

void put(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type = D_UNKNOWN,
         const char* const* text = nullptr) {
    H_DATABASE_bUpdateEverythingU32(key, value, priority, type, text, DB_NO_TIMEOUT);
}
void putf(FOURCHARID key, F32 value, U32 priority, DATA_TYPE type,
          const char* const* text = nullptr) {
    H_DATABASE_bUpdateEverythingFloat(key, value, priority, type, text, DB_NO_TIMEOUT);
}

bool demo_state(SYSTEM_STATE s) {
    return s == STATE_POINT_OF_SALE || s == STATE_SIMULATION;
}

void deep_water_on() {
    U_PING_vSetDeepWaterMode(TRUE);
    U_PING_vSetDepthKnownCnt(0);
}

void sonar_enabled(BOOLEAN on) {
    g_ping.bSonarEnabled = on;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    if (U_PING_eGetSystemState() != 0) {
        if (!on) {
            g_ping.s32LocalPingMaskSonarOff = db_stored_u32(kELPM, 0);
            H_DATABASE_bUpdateValueU32(kELPM, 0, P_NORMAL);
        } else {
            const U32 remembered = g_ping.s32LocalPingMaskSonarOff;
            if (remembered != 0 && !demo_state(U_PING_eGetSystemState()) &&
                remembered != 0xFFFFFFFFu)
                H_DATABASE_bUpdateValueU32(kELPM, remembered, P_NORMAL);
            vPerformNullPing();
        }
        T_N_PING_vSetSonarViewEnable();
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void system_state(U32 value) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    vUpdateSystemState(static_cast<SYSTEM_STATE>(value));
    g_ping.bSystemPinging = bShouldSystemPing(static_cast<SYSTEM_STATE>(value));
    g_ping.bBurnInMode = value == STATE_BURN_IN;
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    if (demo_state(static_cast<SYSTEM_STATE>(value))) {
        g_ping.bSystemPinging = bShouldSystemPing(static_cast<SYSTEM_STATE>(value));
        g_ping.db_TransducerSelect = db_stored_u32(kSSTS, g_ping.db_TransducerSelect);
        H_DATABASE_bUpdateValueU32(kITXD, 1, P_NORMAL);
        T_N_PING_vSwitchToLocalSonar(0);
        T_N_PING_vSwitchToLocalSonar(1);
    }
}

void playback_mode(U32 value) {
    if (value == g_ping.u32PlaybackMode) return;
    auto* m =
        static_cast<MSG_NEW_PLAYBACK_STATE*>(H_MEMORY_pvMalloc(sizeof(MSG_NEW_PLAYBACK_STATE)));
    m->header.Cmd = CMD_ID_NEW_PLAYBACK_STATE;
    m->u32NewPlaybackState = value;
    if (L_MBOX_Send(M_PROCESS, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    const BOOLEAN old = g_ping.bReverseScroll;
    g_ping.bReverseScroll = T_N_HISTORY_bReverseScrollForMode(value, old);
    if (g_ping.bReverseScroll != old && value != PLAYBACK_MODE_END_FILL)
        g_ping.bNeedSeekPing = TRUE;
    g_ping.u32PlaybackMode = value;
    g_ping.bSystemPinging = bShouldSystemPing(U_PING_eGetSystemState());
}

void side_view_sanity(U32 t) {
    bool svValid = false, sfValid = false;
    const U32 sv = db_stored_u32(kSSSV, 0, &svValid);
    const U32 sf = db_stored_u32(kSSSF, 0, &sfValid);
    if (!svValid || !sfValid) return;
    switch (t) {
    case 1:
    case 4:
    case 11:
    case 12:
    case 13:
    case 14:
        if (sv >= 5) H_DATABASE_bUpdateValueU32(kSSSV, 1, P_NORMAL);
        break;
    case 2:
    case 3:
    case 9:
        if (sf != kSSF4) H_DATABASE_bUpdateValueU32(kSSSF, kSSF4, P_NORMAL);
        break;
    case 5:
        if (sf != kSSF4 && sf != kSSF3) H_DATABASE_bUpdateValueU32(kSSSF, kSSF4, P_NORMAL);
        break;
    case TRANSDUCER_SIDE_IMAGING_200_83_800:
    case TRANSDUCER_DOWN_IMAGING_200_455:
    case TRANSDUCER_DOWN_IMAGING_200_83:
    case TRANSDUCER_DOWN_IMAGING_200_50:
        if (sf != kSSF5 && sf != kSSF4) H_DATABASE_bUpdateValueU32(kSSSF, kSSF4, P_NORMAL);
        break;
    case 6:
        break;
    default:
        H_DATABASE_bUpdateValueU32(kSSSV, 1, P_NORMAL);
        break;
    }
}

void transducer_selection(U32 value) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    bool valid = false;
    const U32 itxd = db_stored_u32(kITXD, 0, &valid);
    U32 offered = 0;
    if (!valid || itxd == 0xFFFFFFFFu || itxd == 0) {
        g_ping.db_TransducerSelect = 0;
    } else {
        g_ping.db_TransducerSelect = value;
        offered = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(value));
    }
    for (bool ok = false; db_stored_u32(kCCST, 0, &ok), !ok;)
        L_CLOCK_Sleep(1);
    const SYSTEM_STATE state = static_cast<SYSTEM_STATE>(db_stored_u32(kCCST, 0));
    const U32 t = g_ping.db_TransducerSelect;
    if (demo_state(state)) {
        const U32 type = value ? value : 1;
        const U32 src = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(type));
        for (U16 s = 0; s < 3; ++s)
            H_DATABASE_bUpdateValueU32(kYST[s], (src >> s) & 1 ? t : 0, P_NORMAL);
    } else {
        const BOOLEAN detected = ping_transducer_detected();
        bool ownValid = false;
        const U32 own = db_stored_u32(kSMAC, 0, &ownValid) & 0xFFFFFF;
        // A source the start set aside because the transducer then had no
        // such element, and that no other unit serves, becomes this unit's
        // own as at the start, so the new transducer's views come without
        // a restart.
        for (U16 s = 0; s < 2 && detected; ++s) {
            const U32 server = g_ping.au32SonarSourceMAC[s];
            if (((offered >> s) & 1) &&
                U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_DISCONNECTED &&
                !(g_ping.u32NetworkPingMask & (1u << s)) &&
                (server == kNoServer || (ownValid && server == own)))
                T_N_PING_vSwitchToLocalSonar(s);
        }
        for (U16 s = 0; s < 3; ++s) {
            // A source that no unit has taken yet (the start never offers
            // the side-looking one to the choice of a network source) gets
            // the transducer as the start gives it; else the side-looking
            // beam of a transducer chosen while running was never drawn.
            const NETWORK_CLIENT_STATE cs = U_PING_eGetNetworkClientState(s);
            if (cs != NETWORK_CLIENT_STATE_LOCAL && cs != NETWORK_CLIENT_STATE_INIT) continue;
            const U32 used = ((offered >> s) & 1) && detected ? t : 0;
            H_DATABASE_bUpdateValueU32(kYST[s], used, P_NORMAL);
            // An imaging source set to a transducer chooses the imaging
            // frequency row for it.
            if (s != 0 && used != 0) vMenuSideScanFrequency(used);
        }
        if (U_PING_eGetNetworkClientState(3) == NETWORK_CLIENT_STATE_LOCAL)
            H_DATABASE_bUpdateValueU32(kYST[3], t, P_NORMAL);
        if (g_ping.u32NetworkPingMask != 0) {
            for (U16 s = 0; s < 3; ++s)
                if (g_ping.u32NetworkPingMask & (1u << s)) offered &= ~(1u << s);
            offered &= ~8u;
        }
        bool macValid = false;
        const U32 mac = db_stored_u32(kSMAC, 0, &macValid) & 0xFFFFFF;
        if (macValid)
            for (U16 s = 0; s < 3; ++s)
                if (g_ping.au32SonarSourceMAC[s] != mac) offered &= ~(1u << s);
        T_N_PING_vSetPingBitMask(offered & 1, offered & 2, offered & 4, offered & 8);
    }
    T_N_PING_vSendTransducerChange();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    side_view_sanity(t);
}

} // namespace

void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
    const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    put(FCID("CSFL"), 83, p);
    put(FCID("CSF2"), 200, p);
    put(FCID("SSW1"), 0, p);
    put(FCID("SSW2"), 0, p);
    put(FCID("SSW3"), 0, p);
    put(FCID("SSEN"), TRUE, p);
    g_ping.bSonarEnabled = db_stored_u32(FCID("SSEN"), TRUE) ? TRUE : FALSE;
    put(FCID("ISEN"), TRUE, p);
    putf(FCID("SSMD"), 0.0f, p, D_DEPTH);
    putf(FCID("YSMD"), 0.0f, p, D_DEPTH);
    g_ping.db_MaximumDepthToPing = 0.0f;
    put(FCID("SSTC"), 0, p);
    put(FCID("SSTP"), TXPOWER_AUTO, p);
    // The stand-in takes the model's unit, as the history task's default does: a
    // local source copies it into the user's unit before that default arrives.
    put(FCID("SUDP"), T_N_HISTORY_uModelDepthUnit(), P_UNOWNED, D_UNITS);
    g_ping.unitsDepth = db_stored_u32(FCID("SUDP"), T_N_HISTORY_uModelDepthUnit());
    put(FCID("SSF5"), 800, p);
    put(FCID("SSF4"), 455, p);
    put(FCID("SSF3"), 262, p);
    put(FCID("SSSF"), kSSF4, p);
    putf(FCID("CSPD"), 0.0f, P_NORMAL, D_DEPTH, lang::Ping_Depth);
    DB_DATA_TYPE rate{};
    rate.u32Val = 11;
    const DB_ATTRIBUTES rateAttrs{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(FCID("SRPS"), &rate, P_NORMAL, &rateAttrs);
    g_ping.u32MaxPingsPerSecond = rate.u32Val;
    put(FCID("SLFD"), g_ping.u32DelayAfterLFBeamMS, P_NORMAL);
    put(FCID("TPNG"), M_PING, P_NORMAL, D_MAILBOX);

    g_ping.bRecordingActive = FALSE;
    g_ping.bNeedSeekPing = FALSE;
    g_ping.bReverseScroll = FALSE;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    U_PING_vSetPlayback(FALSE);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    g_ping.u32PlaybackMode = PLAYBACK_MODE_STOP;
    T_N_PING_vSetSonarViewEnable();
    bool tvgValid = false;
    const U32 tvg = db_stored_u32(FCID("STVG"), TRUE, &tvgValid);
    g_ping.bSelectTvgView = tvgValid ? (tvg ? TRUE : FALSE) : TRUE;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    bool v2d = false, vkv = false;
    const U32 s2d = db_stored_u32(FCID("SN2D"), 0xFFFFFFFFu, &v2d);
    const U32 skv = db_stored_u32(FCID("SNKV"), 0xFFFFFFFFu, &vkv);
    T_N_PING_vUpdateSonarSource(v2d ? s2d : 0xFFFFFFFFu, 0);
    T_N_PING_vUpdateSonarSource(vkv ? skv : 0xFFFFFFFFu, 1);
    if (ping_transducer_detected()) {
        T_N_PING_vSwitchToLocalSonar(0);
        T_N_PING_vSwitchToLocalSonar(1);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    for (FOURCHARID key : kRegistered) {
        const bool every = key == kECPM || key == kENPM || key == kELPM;
        H_DATABASE_bRegisterForDataWithConditions(key, M_PING, TRUE, FALSE, every ? TRUE : FALSE);
    }
    H_DATABASE_vSendMailboxAllRegisteredItems(M_PING);
}

void vHandleNewData(const MESSAGE_NEW_DATA* pMessage) {
    const DB_DATA_TYPE v = pMessage->dbValue;
    switch (pMessage->FourCharId) {
    case FCID("ENPM"):
        g_ping.u32NetworkPingMask = v.u32Val;
        break;
    case FCID("ECPM"):
        g_ping.u32ClientPingMask = v.u32Val;
        g_ping.bPingMaskChanged = TRUE;
        break;
    case FCID("ELPM"):
        g_ping.u32LocalPingMask = v.u32Val;
        g_ping.bPingMaskChanged = TRUE;
        break;
    case FCID("SSMD"):
        g_ping.db_MaximumDepthToPing =
            v.fVal >= dConvertToInternal(2.0, D_DEPTH, U_FEET) ? v.fVal : 0.0f;
        break;
    case FCID("SSTC"):
        g_ping.db_u32TransmitCycles = v.u32Val;
        break;
    case FCID("SSTP"):
        g_ping.db_u32TransmitPower = v.u32Val;
        break;
    case FCID("SUDP"):
        g_ping.unitsDepth = v.u32Val;
        break;
    case FCID("SRPS"):
        g_ping.u32MaxPingsPerSecond = v.u32Val;
        break;
    case FCID("SLFD"):
        g_ping.u32DelayAfterLFBeamMS = v.u32Val;
        break;
    case FCID("STVG"):
        g_ping.bSelectTvgView = v.u32Val ? TRUE : FALSE;
        break;
    case FCID("YSWA"):
        g_ping.u32WaterType = v.u32Val & 0xFFFF;
        if (g_ping.u32WaterType == 1) deep_water_on();
        break;
    case FCID("YSLD"):
        g_ping.bAutoDepthRange =
            T_N_PING_bAutoDepthRange(v.fVal, static_cast<UNIT_TYPE>(g_ping.unitsDepth));
        break;
    case FCID("CSRE"):
        g_ping.bRecordingActive = v.u32Val ? TRUE : FALSE;
        if (g_ping.bRecordingActive) L_TIMER_GetElapsed(&g_ping.TimeStampOfLastPing);
        break;
    case FCID("SSSV"): {
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        U_PING_vSetBeamSelected(static_cast<BEAM>(v.u32Val));
        const BEAM b = U_PING_beamGetBeamSelected();
        if (g_ping.u32WaterType == 1 && (b == 0 || b == 4)) deep_water_on();
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        break;
    }
    case FCID("CVEW"):
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        U_PING_vSetCurrentView(v.s32Val);
        if (v.s32Val == PING_DUAL_BEAM_VIEW && g_ping.u32WaterType == 1 &&
            U_PING_beamGetBeamSelected() == 1)
            deep_water_on();
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        break;
    case FCID("SSEN"):
        sonar_enabled(v.u32Val ? TRUE : FALSE);
        break;
    case FCID("CCST"):
        system_state(v.u32Val);
        break;
    case FCID("CPSP"):
        playback_mode(v.u32Val);
        break;
    case FCID("SSTS"):
        transducer_selection(v.u32Val);
        break;
    default:
        break;
    }
}
