// The radar server task: mastership, its timers and mails, and the radar
// state machine. The sensor's datagrams are read in t_radar_server_msg.cpp,
// the settings reactions are in t_radar_server_settings.cpp and the command
// senders in u_radar_server_send.cpp.
#include "radar/tasks/t_radar_server.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/gmsg_id.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_slp_client.h"
#include "radar/tasks/t_radar.h"
#include "radar/tasks/t_radar_server_internal.h"
#include "radar/share/u_radar_share.h"

#include <array>

namespace {

constexpr U32 kWarmupMs = 5000;
constexpr U32 kHeartbeatMs = 10000;
constexpr U32 kPlaybackMs = 20;
constexpr U32 kNetworkMs = 10000;
constexpr U32 kLossSeconds = 31;
constexpr U32 kTuneFailSeconds = 21;
constexpr U32 kStates = RADAR_STATE_TUNE_FAIL + 1;

// A change of state is logged for each pair of states apart: a real
// sequence (ready, tuning, tuned, ready) is logged whole, while frames that
// flip the state back and forth (the sensor's address taken by another
// host) repeat the same pairs, which are then said at most once a period.
using StateLogs = std::array<std::array<LOG_LIMIT, kStates>, kStates>;
constexpr StateLogs state_logs() {
    StateLogs logs{};
    for (auto& row : logs)
        for (LOG_LIMIT& l : row)
            l = {"radar state", 0, 0, 0};
    return logs;
}
StateLogs s_stateLogs = state_logs();

BOOLEAN s_bRadarMaster = TRUE;
BOOLEAN bTaskRunning = FALSE;
BOOLEAN bIsRadarMaster = FALSE;
BOOLEAN bRegistered = FALSE;
BOOLEAN bFirstTime = TRUE;

TIMER_INFO* s_pTimedTransmissionTimer = nullptr;
TIMER_INFO* s_pWarmupTimer = nullptr;
TIMER_INFO* s_pHeartBeatTimer = nullptr;
TIMER_INFO* s_pPlaybackTimer = nullptr;
TIMER_INFO* s_pServerNetworkTimer = nullptr;

const GMSG_MAP_INFO s_RADAR_SERVER_MsgMapInfo[] = {
    {GMSG_ID_RADAR_RECEIVE_DATA, T_RADAR_SERVER_bHandleDataRecieve, nullptr, nullptr, nullptr},
    {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_SERVER_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE,
     nullptr, nullptr},
    {GMSG_ID_RADAR_REQUEST_DATA, T_RADAR_SERVER_bHandleNewRegisterRequest, &DT_RADAR_REQUEST_DATA,
     nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

TIMER_INFO** timer_of(SEMA sema, const char** outOfTimers) {
    switch (sema) {
    case SEMA_TIMER_RADAR_WARMUP:
        *outOfTimers = "T_RADAR_SERVER_vStart Timer Warmup Timer- Out of timers";
        return &s_pWarmupTimer;
    case SEMA_TIMER_RADAR_HEARTBEAT:
        *outOfTimers = "T_RADAR_SERVER_vStartTimer Heartbeat TImer - Out of timers";
        return &s_pHeartBeatTimer;
    case SEMA_TIMER_RADAR_PLAYBACK:
        *outOfTimers = "T_RADAR_SERVER_vStart Timer Playback Timer- Out of timers";
        return &s_pPlaybackTimer;
    case SEMA_TIMER_RADAR_SERVER_HEARTBEAT:
        *outOfTimers = "T_RADAR_SERVER_vStart Server network Timer- Out of timers";
        return &s_pServerNetworkTimer;
    case SEMA_TIMER_RADAR_XMIT:
        *outOfTimers = "T_RADAR_SERVER TImed Transmission - Out of timers";
        return &s_pTimedTransmissionTimer;
    default:
        return nullptr;
    }
}

void start_timer(TIMER_INFO** slot, const char* outOfTimers, U32 first, U32 repeat, SEMA sema) {
    if (*slot == nullptr) *slot = L_TIMER_Allocate();
    if (*slot == nullptr) {
        ERROR_error(__FILE__, __LINE__, outOfTimers);
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(*slot, static_cast<S32>(first), static_cast<S32>(repeat), sema);
}

bool simulated() {
    return s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE;
}

void first_time_initialisation() {
    T_RADAR_SERVER_vResetLocalItems();
    if (s_u32SystemState == STATE_NORMAL_RUN) {
        T_RADAR_SERVER_vStartTimer(kHeartbeatMs, kHeartbeatMs, SEMA_TIMER_RADAR_HEARTBEAT);
        T_RADAR_SERVER_vStartTimer(kWarmupMs, kWarmupMs, SEMA_TIMER_RADAR_WARMUP);
    } else if (simulated()) {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
        s_bSimulateRadarData = TRUE;
        radar_server_open_recording();
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        H_DATABASE_bUpdateValueU32(FCID("SRMC"), 6, P_NORMAL);
        T_RADAR_SERVER_vStartTimer(kWarmupMs, kWarmupMs, SEMA_TIMER_RADAR_WARMUP);
    }
    bFirstTime = FALSE;
}

void register_gmsg() {
    if (!U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER, RES_RADAR_SERVER, SEMA_GMSG_RADAR_SERVER,
                                    s_RADAR_SERVER_MsgMapInfo, RADAR_SENSOR_PORT_NUMBER, TRUE)) {
        bIsRadarMaster = FALSE;
        log_me("ethernet ready, network interfce not set up");
        return;
    }
    T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &s_u32RadarMulticastIpAddress);
    bRegistered = TRUE;
    s_pNetworkDestinations = U_NETWORKDEST_pvNew();
    U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER_TCP, RES_RADAR_SERVER_TCP, SEMA_GMSG_RADAR_SERVER_TCP,
                               s_RADAR_SERVER_MsgMapInfo, RADAR_MASTER_PORT, FALSE);
    bIsRadarMaster = TRUE;
    s_eCurrentView = db_valid_u32(FCID("CVEW"), s_eCurrentView);
}

void handle_mail(MSGHEADER* h) {
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
    if (!s_bRadarMaster) {
        H_MEMORY_vDumpMail(h);
        return;
    }
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        U_RADAR_SERVER_bStopTransmission();
        for (SEMA s :
             {SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_WARMUP, SEMA_TIMER_RADAR_PLAYBACK,
              SEMA_TIMER_RADAR_XMIT, SEMA_TIMER_RADAR_SERVER_HEARTBEAT})
            T_RADAR_SERVER_vCancelTimer(s);
        break;
    case CMD_ID_NEW_DATA:
        T_RADAR_SERVER_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_RADAR_SERVER_vSetDefaults(TRUE);
        if (simulated())
            T_RADAR_SERVER_vStartTimer(kWarmupMs, kWarmupMs, SEMA_TIMER_RADAR_WARMUP);
        else
            U_RADAR_SERVER_vOnPresetValuesRequest();
        break;
    case CMD_ID_RUN_SYSTEM: {
        U32 state = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid, nullptr)) {
            s_u32SystemState = state;
            s_bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
            T_RADAR_SERVER_vStartTimer(kNetworkMs, kNetworkMs, SEMA_TIMER_RADAR_SERVER_HEARTBEAT);
        }
        break;
    }
    case CMD_ID_GMSG_RECEIVE:
        if (bTaskRunning && s_u32SystemState == STATE_NORMAL_RUN) {
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
            H_MEMORY_vDumpMail(h);
            return;
        }
        U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
        break;
    default:
        break;
    }
    H_MEMORY_vDumpMail(h);
}

void handle_tcp_mail(MSGHEADER* h) {
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
    log_me("T_RADAR_SERVER_vMain msg received TCP cmd %d", static_cast<int>(m->Cmd));
    if (m->Cmd == CMD_ID_GMSG_RECEIVE) {
        auto* r = reinterpret_cast<MSG_GMSG_RECEIVE*>(h);
        if (s_bRadarMaster)
            U_GMSG_bHandleReceive(r);
        else
            U_GMSG_bSkipReceive(r);
    }
    H_MEMORY_vDumpMail(h);
}

void handle_warmup_timer() {
    if (s_u32SystemState == STATE_NORMAL_RUN) {
        log_me("T_RADAR_SERVER warm-up timer expired");
        T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
        if (s_eRadarState == RADAR_STATE_NOT_PRESENT) {
            // Datagrams count as the sensor's only once it has said where it
            // is: asked first, its answer to the status request counts too.
            if (!radar_server_sensor_found()) U_RADAR_SERVER_vOnIPRequest();
            U_RADAR_SERVER_vSendReadStatusMessage();
            U_RADAR_SERVER_vPresetValuesRequest();
        }
    } else if (simulated()) {
        T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
        T_RADAR_vToggleStartTransmission();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// State shared with the other server modules
// ---------------------------------------------------------------------------

namespace radar_srv {
U32 s_u32SystemState = 0;
U32 s_eCurrentView = 0;
BOOLEAN s_bSimulateRadarData = FALSE;
RADAR_STATE s_eRadarState = RADAR_STATE_NOT_PRESENT;
BOOLEAN s_bTransmissionOn = FALSE;
BOOLEAN s_bTimedTransmissionOn = FALSE;
U32 s_u32RadarLastResponse = 0;
U32 s_u32AutoTuneStartTime = 0;
} // namespace radar_srv

U32 radar_server_now(void) {
    // Whole seconds, never 0: 0 means "none" for the response and tune times.
    return H_TICK_u32ReadFreeRunningTimerInMilliSeconds() / 1000 + 1;
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

void T_RADAR_SERVER_vStartTimer(U32 u32First, U32 u32Repeat, SEMA sema) {
    if (sema == SEMA_TIMER_RADAR_XMIT) return; // the timed cycle keeps its own
    const char* text = nullptr;
    TIMER_INFO** slot = timer_of(sema, &text);
    if (slot == nullptr || *slot != nullptr) return;
    start_timer(slot, text, u32First, u32Repeat, sema);
}

void T_RADAR_SERVER_vCancelTimer(SEMA sema) {
    const char* text = nullptr;
    TIMER_INFO** slot = timer_of(sema, &text);
    if (slot == nullptr || *slot == nullptr) return;
    L_TIMER_Stop(*slot);
    L_TIMER_Release(*slot);
    *slot = nullptr;
}

void radar_server_start_timed_timer(U32 u32Ms) {
    const char* text = nullptr;
    start_timer(timer_of(SEMA_TIMER_RADAR_XMIT, &text), text, u32Ms, 0, SEMA_TIMER_RADAR_XMIT);
}

void radar_server_start_playback(void) {
    T_RADAR_SERVER_vStartTimer(kPlaybackMs, kPlaybackMs, SEMA_TIMER_RADAR_PLAYBACK);
}

// ---------------------------------------------------------------------------
// The state machine
// ---------------------------------------------------------------------------

void T_RADAR_SERVER_vSetRadarState(RADAR_STATE eState) {
    const RADAR_STATE from = s_eRadarState;
    s_eRadarState = eState;
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), eState, P_NORMAL);
    if (from < kStates && eState < kStates)
        log_limited(&s_stateLogs[from][eState], "radar state %s", radar_state_name(eState));
    else
        log_me("radar state %s", radar_state_name(eState));
    T_RADAR_SERVER_vSendSettingsAll(FCID("CRSE"), eState);
    H_DATABASE_bUpdateValueU32(FCID("IRDR"), eState, P_NORMAL);
}

void T_RADAR_SERVER_vPostWarmupProcessing(void) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
    T_RADAR_SERVER_vSetDefaultValues();
    U_RADAR_SERVER_vPresetValuesRequest();
    T_RADAR_SERVER_vSetupForTransmission();
}

void radar_server_sensor_transmits(void) {
    // A sensor found (again) while it transmits: its echoes come, so the
    // unit's transmission is on too, and its stop reaches the sensor.
    if (s_eRadarState == RADAR_STATE_NOT_PRESENT && !s_bTransmissionOn &&
        s_u32SystemState == STATE_NORMAL_RUN) {
        static LOG_LIMIT s_backLog = {"radar: sensor back transmitting", 0, 0, 0};
        log_limited(&s_backLog,
                    "T_RADAR_SERVER the sensor came back transmitting: transmission on");
        T_RADAR_vToggleStartTransmission();
    }
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
}

void radar_server_auto_tune_start(void) {
    if (U_RADAR_SERVER_bAutoTuneStart()) {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNE);
        s_u32AutoTuneStartTime = radar_server_now();
    } else {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
}

void radar_server_check_tune_timeout(void) {
    if (s_u32AutoTuneStartTime != 0 && s_eRadarState == RADAR_STATE_AUTO_TUNE &&
        radar_server_now() - s_u32AutoTuneStartTime >= kTuneFailSeconds) {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNE_FAIL);
        s_u32AutoTuneStartTime = 0;
    }
}

void radar_server_heartbeat_reply(void) {
    if (s_eRadarState == RADAR_STATE_NOT_PRESENT) T_RADAR_SERVER_vPostWarmupProcessing();
    switch (s_eRadarState) {
    case RADAR_STATE_ACTIVE: {
        BOOLEAN timed = FALSE, valid = FALSE;
        if (H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, &valid, nullptr) && timed && valid) {
            log_me("T_RADAR_SERVER_bHandleDataRecieve Heartbeat timed Transmission not changing "
                   "state");
        } else {
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
            T_RADAR_vToggleStopTransmission();
        }
        break;
    }
    case RADAR_STATE_AUTO_TUNING_START:
        if (s_u32AutoTuneStartTime == 0) radar_server_auto_tune_start();
        break;
    case RADAR_STATE_MANUAL_TUNING_START:
        if (s_u32AutoTuneStartTime == 0) T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        break;
    case RADAR_STATE_AUTO_TUNE:
        radar_server_check_tune_timeout();
        break;
    default:
        break;
    }
}

void T_RADAR_SERVER_vCheckHeartBeatResponse(void) {
    if (s_u32RadarLastResponse != 0 &&
        radar_server_now() - s_u32RadarLastResponse >= kLossSeconds) {
        if (s_bTransmissionOn) {
            radar_note_lost_while_transmitting();
            T_RADAR_vToggleStopTransmission();
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        }
        log_me("T_RADAR_SERVER_vCheckHeartBeatResponse() state changed NOT_PRESENT");
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_NOT_PRESENT);
        s_u32RadarLastResponse = 0;
    }
    radar_server_check_tune_timeout();
}

void T_RADAR_SERVER_vSetupForTransmission(void) {
    U_RADAR_SERVER_vOnAutoGainPreset();
    U_RADAR_SERVER_vOnManualGainPreset();
    U_RADAR_SERVER_vOnAutoSTCPreset();
    U_RADAR_SERVER_vOnManualSTCPreset();
    U_RADAR_SERVER_vOnHarborSTCPreset();
    U_RADAR_SERVER_vOnSTCCurvePreset();
    U_RADAR_SERVER_vOnMainBangSuppression(s_u32MainBangSuppression);
    U_RADAR_SERVER_vOnUnknown1();
    U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
    U_RADAR_SERVER_vOnSetTransferMode(34);
    U_RADAR_SERVER_vOnSetImageSize(480);
    U_RADAR_SERVER_vOnSetPulseWidth(0);
    U_RADAR_SERVER_vOnSetOpRange(s_u32RangeIdx);
    U_RADAR_SERVER_vOnManualTuneEnd();
    U_RADAR_SERVER_vOnSetIR(s_u32IR);
    U_RADAR_SERVER_vOnEXPOnOff(FALSE);
    U_RADAR_SERVER_vOnDirectionMode(72);
    U_RADAR_SERVER_vOnBearing(0);
    U_RADAR_SERVER_vOnTrailSetting(0);
    U_RADAR_SERVER_vOnBroadcastSetting(FALSE);
    U_RADAR_SERVER_vOnAutoGain();
    U_RADAR_SERVER_vOnAutoSTC_FTC();
    U_RADAR_SERVER_vOnSetGain(s_u32Gain);
    U_RADAR_SERVER_vOnSetSTC(s_u32STC);
    U_RADAR_SERVER_vOnSetFTC(s_u32FTC);
    U_RADAR_SERVER_vOnTriggerDelay(s_u32TriggerDelay);
    U_RADAR_SERVER_vOnHeadingLineAdjustment(s_u32HeadingLineAdjustment);
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart,
                                            s_u32SectorTransmissionOffEnd,
                                            1024 - s_u32HeadingLineAdjustment);
}

void T_RADAR_SERVER_vHandleTimedTransmissionTimer(void) {
    if (s_pTimedTransmissionTimer == nullptr) return;
    U_RADAR_SERVER_vOnTimedTransmissionTimer();
    const BOOLEAN wasOn = s_bTimedTransmissionOn;
    if (s_u32SystemState == STATE_NORMAL_RUN) {
        if (wasOn) {
            U_RADAR_SERVER_bStopTransmission();
            T_RADAR_vLoadStandbyMessageLayer(TRUE);
        } else {
            U_RADAR_SERVER_vOnStartTransmission();
            T_RADAR_vLoadStandbyMessageLayer(FALSE);
        }
    }
    radar_server_start_timed_timer(
        (wasOn ? s_u32TimedTransmissionPause : s_u32TimedTransmissionOn) * 1000);
    s_bTimedTransmissionOn = wasOn ? FALSE : TRUE;
    s_bTransmissionOn = s_bTimedTransmissionOn;
}

// ---------------------------------------------------------------------------
// Mastership
// ---------------------------------------------------------------------------

BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void) {
    U32 serv = 0;
    bIsRadarMaster = T_SLP_CLIENT_bIsRadarMaster(&serv);
    if (!bRegistered && T_ETHERNET_bIsAddressReady() && bIsRadarMaster) register_gmsg();
    if (bIsRadarMaster) {
        if (bFirstTime) first_time_initialisation();
        return TRUE;
    }
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_HEARTBEAT);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
    bFirstTime = TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// The task
// ---------------------------------------------------------------------------

void T_RADAR_SERVER_vMain(void) {
    db_publish_task_mailbox(FCID("TRDS"), M_RADAR_SERVER, "RadarServer Task Maibox");
    db_publish_task_mailbox(FCID("TRDT"), M_RADAR_SERVER_TCP, "RadarServer TCP Task Maibox");
    T_RADAR_SERVER_vSetDefaults(FALSE);
    radar_follow_items(M_RADAR_SERVER);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    bTaskRunning = TRUE;

    static constexpr SEMA kWait[] = {SEMA_MBOX_RADAR_SERVER,
                                     SEMA_MBOX_RADAR_SERVER_TCP,
                                     SEMA_TIMER_RADAR_WARMUP,
                                     SEMA_TIMER_RADAR_HEARTBEAT,
                                     SEMA_TIMER_RADAR_PLAYBACK,
                                     SEMA_TIMER_RADAR_XMIT,
                                     SEMA_TIMER_RADAR_SERVER_HEARTBEAT,
                                     0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        switch (s) {
        case SEMA_MBOX_RADAR_SERVER:
            while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_SERVER))
                handle_mail(h);
            break;
        case SEMA_MBOX_RADAR_SERVER_TCP:
            while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_SERVER_TCP))
                handle_tcp_mail(h);
            break;
        case SEMA_TIMER_RADAR_WARMUP:
            handle_warmup_timer();
            break;
        case SEMA_TIMER_RADAR_HEARTBEAT:
            // Without a sensor, a sensor switched on later (or one at a new
            // address) is found by its answer, before it answers the beat.
            if (s_eRadarState == RADAR_STATE_NOT_PRESENT) U_RADAR_SERVER_vOnIPRequest();
            U_RADAR_SERVER_vSendHeartBeat();
            T_RADAR_SERVER_vCheckHeartBeatResponse();
            break;
        case SEMA_TIMER_RADAR_PLAYBACK:
            if (s_bSimulateRadarData && s_bTransmissionOn) T_RADAR_SERVER_vSimulateRadar();
            break;
        case SEMA_TIMER_RADAR_XMIT:
            T_RADAR_SERVER_vHandleTimedTransmissionTimer();
            break;
        case SEMA_TIMER_RADAR_SERVER_HEARTBEAT:
            s_bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
            break;
        default:
            break;
        }
    }
}
