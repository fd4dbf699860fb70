// The downrigger task DOWNRIGGERTASK: the link unit found and lost (on
// this unit's bus or through the unit link), its firmware checked and
// replaced, the 500 ms tick that feeds it the sonar depth and watches the
// zone alarm, the settings notifications and the cursor key of the views;
// and the bus requests the other modules send.
#include "accessory/bus/t_downrigger_internal.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "host/devices/host_dev.h"
#include "accessory/bus/accessory_rows.h"
#include "lang/accessory.h"
#include "lang/radar.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "lang/views.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "unitlink/task/t_gateway.h"

#include <array>
#include <cstring>
#include <mutex>

DOWNRIGGER_CONTROL s_aDownrigger[DL_MAX_DOWNRIGGERS];
VTP_CONTROL s_aVtPModules[DL_MAX_VTPS];
std::atomic<VTP_TYPES> s_tWhichVTP{VTP_UNKNOWN};
std::atomic<U8> s_u8NumDownRiggers{0}, s_u8ActiveVtps{0}, s_u8LastNumDwnrggrs{0},
    s_u8LastNumVTPs{0};
std::atomic<U32> s_nPendingSequence{0}, s_nActiveSequence{0};
U8 s_u8CurrentDownrigger = 0;
int s_nResponseRetryCount = 0;
std::atomic<bool> s_bAccessoryUnit{false}, s_bGatewayUnit{false}, s_bUnitFound{false},
    s_bGwReady{false}, s_bRunSystemFlag{false}, s_bPOS_mode{false}, s_bSimulationStarted{false},
    s_bModeBoxEnable{true}, s_bAlarmActive{false}, s_bAlarmCleared{false}, s_bDepthValid{false},
    s_bZoneRowOffered{false};
std::atomic<ACCESSORY_STATUS> s_eAccesoryStatus{ACCESSORY_NOT_FOUND},
    s_eOldAccessoryStatus{ACCESSORY_NOT_FOUND};
std::atomic<U16> s_u16DrAvgDepth{0};
std::atomic<float> db_fDownriggerAlarm{0};
U8 s_aSavedLinks[DL_MAX_LINKS + 1] = {0x3F, 0, 0, 0};
DL_LINK_CTRL s_eLinks[DL_MAX_LINKS];
U8 s_u8ActiveDownrigger = 0;
U8 u8TimerCtr = 0;

namespace {

constexpr FOURCHARID kTX04 = FCID("TX04"), kXX04 = FCID("XX04"), kCCST = FCID("CCST"),
                     kSDDA = FCID("SDDA"), kSDPS = FCID("SDPS"), kSDME = FCID("SDME"),
                     kIDEP = FCID("IDEP"), kNLUF = FCID("NLUF"), kCVEW = FCID("CVEW"),
                     kCVAS = FCID("CVAS"), kSVDR = FCID("SVDR"), kSVDC = FCID("SVDC"),
                     kSZDR = FCID("SZDR"), kTACC = FCID("TACC"), kTALR = FCID("TALR");

constexpr S32 kTickMs = 500, kDemoTickMs = 250;
constexpr U8 kDepthLossTicks = 3;
constexpr U32 kAlarmHoldMs = 5000;
constexpr float kAlarmClearHeight = 20; // 5 ft, quarter-feet
// The info boxes' alpha by palette: default 0x56, palettes 2 and 3 0x8C.
constexpr U32 kInfoAlpha = 0x8C8C56;
constexpr U32 kKeysButCursor = 0xFFEF, kCursorKey = 0x10;

MBOX s_mboxLink = 0;
U16 s_u16SoftwareVersion = 0;
void* s_vpDownloadControl = nullptr;
float s_fDepth = 0;
int s_nDepthCounter = 0;
U8 u8DepthTimeout = 0;
U32 s_tTimeAlarmTriggered = 0;
bool s_bViewsRegistered = false;
// The zone alarm's row is offered once a unit is there and the sonar has a
// depth, whichever comes first: at power-on the bus often answers before
// the first bottom is found, and the row is not taken away again.
std::atomic<bool> s_bZoneRowWanted{false};

// The tick timer is started from the view task too (the message layer).
std::mutex s_timerLock;
TIMER_INFO* s_pTickTimer = nullptr;

// ---- Views and layers

void register_views() {
    if (s_bViewsRegistered) return;
    s_bViewsRegistered = true;
    U_VIEW_bRegisterLayer(T_DOWNRIGGER_vDrawDownriggerView, DOWNRIGGER_VIEW_PRIORITY,
                          static_cast<LAYER_ID>(USED_BY_NONE), 0, kSVDR, TRUE, nullptr, nullptr,
                          &lang::Radar_Optional_Accessory);
    U_VIEW_bRegisterLayer(T_DOWNRIGGER_vDrawDownriggerInfoLayer, INFO_DOWNRIGGER_VIEW_LAYER,
                          DOWNRIGGER_VIEW_PRIORITY, kInfoAlpha, 0, TRUE, nullptr, nullptr, nullptr);
    U_MENU_bRegisterZipmenuMenu(DOWNRIGGER_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_VIEW_bRegisterLayerSplit(T_DOWNRIGGER_vDrawSplitDownriggerView,
                               CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY,
                               static_cast<LAYER_ID>(USED_BY_NONE), 0, kSVDC, TRUE, nullptr,
                               nullptr, &lang::Radar_Optional_Accessory, SPLIT_LEFT_WINDOW, kSZDR);
    U_VIEW_bRegisterLayerSplit(T_DOWNRIGGER_vDrawSplitChartView,
                               CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY,
                               static_cast<LAYER_ID>(USED_BY_NONE), 0, kSVDC, TRUE, nullptr,
                               nullptr, &lang::Radar_Optional_Accessory, SPLIT_RIGHT_WINDOW, kSZDR);
    U_VIEW_bRegisterLayer(
        T_DOWNRIGGER_vDrawDownriggerInfoLayer, INFO_CHART_PLUS_DOWNRIGGER_VIEW_LAYER,
        CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, kInfoAlpha, 0, TRUE, nullptr, nullptr, nullptr);
    U_MENU_bRegisterZipmenuMenu(CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
}

void view_switch_defaults() {
    for (const auto& [key, label] : {std::pair{kSVDR, &lang::Downrigger_View},
                                     std::pair{kSVDC, &lang::Chart_Downrigger_View}}) {
        DB_DATA_TYPE v{};
        v.u32Val = TRUE;
        const DB_ATTRIBUTES a{D_UNKNOWN, *label, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(key, &v, P_NORMAL, &a);
    }
}

// ---- The sonar depth

void offer_zone_alarm_row() {
    if (s_bZoneRowWanted && s_bDepthValid && !s_bZoneRowOffered.exchange(true))
        dl_register_zone_alarm_slider();
}

void start_depth_sum() {
    F32 d = 0;
    if (db_read_valid_f32(kIDEP, &d)) {
        s_fDepth = d;
        s_nDepthCounter = 1;
        s_bDepthValid = true;
    } else {
        s_nDepthCounter = 0;
        s_bDepthValid = false;
    }
    offer_zone_alarm_row();
    H_DATABASE_bRegisterForDataWithConditions(kIDEP, M_DOWNRIGGER, TRUE, TRUE, TRUE);
}

void take_depth(const MESSAGE_NEW_DATA* n) {
    BOOLEAN valid = FALSE;
    F32 d = 0;
    if (H_DATABASE_bFetchFloat(kIDEP, &d, &valid, nullptr) && valid) {
        s_fDepth += d;
        ++s_nDepthCounter;
        s_bDepthValid = true;
        offer_zone_alarm_row();
    } else {
        s_bDepthValid = false;
    }
    (void)n;
}

// ---- Unit found and lost

void T_DOWNRIGGER_vUnitFound(bool online) {
    s_bUnitFound = online;
    if (!online) {
        s_bZoneRowWanted = false;
        s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
        dl_release_tick();
        {
            MutexHold hold(RES_DOWNLINK);
            s_u8NumDownRiggers = s_u8LastNumDwnrggrs = 0;
            s_u8ActiveVtps = s_u8LastNumVTPs = 0;
            for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
                d.bDownriggerActive = d.bConfigChanged = d.bSyncPending = 0;
                d.bCommsPowerLoss = 1;
            }
        }
        T_DOWNRIGGER_vSetupAccessoryMenu(FALSE);
        return;
    }
    const bool control = db_stored_u32(kSDPS, FALSE) != 0;
    s_bZoneRowWanted = !s_bPOS_mode || control;
    start_depth_sum();
    if (!s_bPOS_mode || control) {
        view_switch_defaults();
        register_views();
        s_bSimulationStarted = false;
        T_DOWNRIGGER_vSetDefaults(s_bPOS_mode ? TRUE : FALSE);
        T_DOWNRIGGER_vSetupMenus();
        db_fDownriggerAlarm = db_stored_f32(kSDDA, 0);
    }
    T_DOWNRIGGER_vSetupAccessoryMenu(TRUE);
}

void send_on_off_line() {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = GW_DL_Unit_OnOffLine;
    auto* b = static_cast<U8*>(H_MEMORY_pvCalloc(1, 1));
    *b = s_bAccessoryUnit ? 1 : 0;
    m->gwdata = b;
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void check_version_and_start() {
    if (s_u16SoftwareVersion == DL_SOFTWARE_VERSION) {
        s_eAccesoryStatus = ACCESSORY_READY;
        dl_start_tick(kTickMs);
        return;
    }
    log_me("DOWNRIGGER: link unit version %u, sending %u", s_u16SoftwareVersion,
           DL_SOFTWARE_VERSION);
    dl_show_message(ACCESSORY_PROGRAMMING);
    dl_release_tick();
    // The download only reads the image.
    U8* code = const_cast<U8*>(s_u8downrigger_code.data()) + DL_CODE_SKIP;
    const U32 size = DL_CODE_SIZE - DL_CODE_SKIP;
    s_vpDownloadControl = U_ACCESSORY_pvStartCodeDownload(
        DOWNRIGGER_ADDRESS, code, size, M_DOWNRIGGER, U_ACCESSORY_u32CalculateLRC(code, size),
        DL_KIND_DOWNLOAD, DESTINATION_LITTLE_ENDIAN);
}

void after_unit_found() {
    s_bGwReady = db_stored_u32(kNLUF, FALSE) != 0;
    H_DATABASE_bRegisterForDataWithConditions(kNLUF, M_DOWNRIGGER, TRUE, FALSE, FALSE);
    if (s_bGwReady) send_on_off_line();
}

void online_after_run() {
    s_bUnitFound = true;
    T_DOWNRIGGER_vUnitFound(true);
    check_version_and_start();
}

void handle_unit_found(const MSG_UNIT_FOUND* m) {
    if (!m->state) {
        s_bAccessoryUnit = false;
        T_DOWNRIGGER_vUnitFound(false);
    } else {
        s_eAccesoryStatus = ACCESSORY_FOUND;
        s_bAccessoryUnit = true;
        s_u16SoftwareVersion = m->versionSoftware;
        if (!s_bRunSystemFlag) {
            s_bUnitFound = true;
            return;
        }
        online_after_run();
    }
    after_unit_found();
}

void run_system() {
    s_bRunSystemFlag = true;
    U32 state = 0;
    if (db_read_valid_u32(kCCST, &state) && state == STATE_POINT_OF_SALE) {
        dl_start_demo();
    } else {
        s_bPOS_mode = false;
        // A unit found before now completes its finding, the unit link's
        // announcement with it.
        if (s_bUnitFound && s_bAccessoryUnit) {
            online_after_run();
            after_unit_found();
        }
    }
    s_mboxLink = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
}

// ---- Download and reset

void download_reply(MSG_SEND_2_ACCESSORY* m) {
    if (!s_vpDownloadControl) {
        dl_free_reply(m);
        return;
    }
    switch (U_ACCESSORY_eProcessProgramming(s_vpDownloadControl, m)) {
    case DOWNLOAD_FAIL:
        s_vpDownloadControl = nullptr;
        log_me("DOWNRIGGER: firmware download failed");
        T_DOWNRIGGER_vTransmitReset(0);
        dl_show_message(ACCESSORY_FATAL_ERROR_REPROGRAMMING);
        break;
    case DOWNLOAD_SUCCESS:
        s_vpDownloadControl = nullptr;
        log_me("DOWNRIGGER: firmware download ended well");
        T_DOWNRIGGER_vTransmitReset(0);
        dl_show_message(ACCESSORY_PROGRAMMING_SUCCESSFUL);
        break;
    default:
        break;
    }
}

// ---- The views' cursor key

void register_cursor(bool take) {
    if (take)
        U_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, kCursorKey, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_VIEW);
    else
        U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, kCursorKey);
}

void view_changed(LAYER_ID view) {
    if (view == DOWNRIGGER_VIEW_PRIORITY) {
        register_cursor(true);
    } else if (view == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY) {
        register_cursor(U_VIEW_eCurrentSplit() != SPLIT_RIGHT_WINDOW);
    } else {
        U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, kCursorKey);
        U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, kKeysButCursor);
        if (s_eAccesoryStatus == ACCESSORY_NO_DOWNRIGGERS_FOUND) {
            U_VIEW_bUnRegisterLayer(DOWNRIGGER_MESSAGE_LAYER);
            const ACCESSORY_STATUS s = s_bUnitFound ? ACCESSORY_READY : ACCESSORY_NOT_FOUND;
            s_eAccesoryStatus = s;
            s_eOldAccessoryStatus = s;
        }
    }
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    if (k == kIDEP) {
        take_depth(n);
    } else if (k == kSDDA) {
        db_fDownriggerAlarm = n->dbValue.fVal;
    } else if (k == kSDME) {
        s_bModeBoxEnable = n->dbValue.u32Val != 0;
    } else if (k == kNLUF) {
        if (!s_bGwReady) send_on_off_line();
        s_bGwReady = n->dbValue.u32Val != 0;
    } else if (k == kCCST) {
        s_bPOS_mode = n->dbValue.u32Val == STATE_POINT_OF_SALE;
    } else if (k == kCVEW) {
        view_changed(static_cast<LAYER_ID>(n->dbValue.s32Val));
    } else if (k == kCVAS) {
        if (U_VIEW_eCurrentView() == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY)
            register_cursor(static_cast<SPLIT_WINDOW_TYPE>(n->dbValue.u32Val) !=
                            SPLIT_RIGHT_WINDOW);
    }
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        s_bPOS_mode = true;
        T_DOWNRIGGER_vSetDefaults(TRUE);
        break;
    case CMD_ID_KEY_CHANGE:
        T_DOWNRIGGER_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(h));
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_UNIT_FOUND:
        handle_unit_found(reinterpret_cast<MSG_UNIT_FOUND*>(h));
        break;
    case CMD_ID_UNIT_RESET:
        // The banner's restart after new firmware.
        dl_start_tick(kTickMs);
        break;
    case CMD_ID_ATTENTION:
        dl_send_write1(DL_KIND_WRITE, DL_REG_ATTENTION, 0);
        break;
    case CMD_ID_SEND_2_ACCESSORY: {
        // The reply and its buffers are the handler's.
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
        if (s_eAccesoryStatus == ACCESSORY_NOT_FOUND)
            dl_free_reply(m);
        else if (m->private1 == DL_KIND_DOWNLOAD)
            download_reply(m);
        else
            dl_handle_reply(m);
        return;
    }
    case CMD_ID_GATEWAY_DATA: {
        auto* m = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
        dl_handle_gateway_data(m->datatype, static_cast<const U8*>(m->gwdata));
        H_MEMORY_vFree(m->gwdata);
        m->gwdata = nullptr;
        break;
    }
    default:
        break;
    }
    mail_dispose(h);
}

// ---- The tick

void tick_depth() {
    if (s_bDepthValid && s_nDepthCounter > 0) {
        s_fDepth /= static_cast<float>(s_nDepthCounter);
        s_nDepthCounter = 1;
        u8DepthTimeout = 0;
        const double feet = dConvertFromInternal(s_fDepth, D_DEPTH, U_FEET);
        s_u16DrAvgDepth = static_cast<U16>(feet * 4);
        if (s_bAccessoryUnit) dl_send_write1(DL_KIND_WRITE, DL_REG_DEPTH, s_u16DrAvgDepth);
        return;
    }
    if (dl_local()) return;
    if (++u8DepthTimeout < kDepthLossTicks) return;
    // The bottom is lost: nothing for bottom tracking to follow.
    u8DepthTimeout = 0;
    bool any = false;
    for (int i = 0; i < s_u8NumDownRiggers; ++i)
        if (s_aDownrigger[i].u32Mode == DL_MODE_BOTTOM_TRACK) {
            dl_set_with_link(i, &DOWNRIGGER_CONTROL::bParkPending);
            any = true;
        }
    if (any) dl_request(DL_SEQ_PARK);
}

void clear_zone_alarm() {
    s_bAlarmActive = false;
    if (s_bAlarmCleared)
        s_bAlarmCleared = false;
    else
        T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
}

void tick_zone_alarm() {
    if (!s_bDepthValid) return;
    const float distance = db_fDownriggerAlarm;
    if (distance == 0 || s_u8NumDownRiggers == 0) {
        if (s_bAlarmActive) {
            T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
            s_bAlarmActive = false;
        }
        return;
    }
    const float a = static_cast<float>(dConvertFromInternal(distance, D_DEPTH, U_FEET) * 4);
    bool holds = false, near = false;
    for (int i = 0; i < s_u8NumDownRiggers; ++i) {
        const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        if (!d.bDownriggerActive) continue;
        const float height =
            static_cast<float>(s_u16DrAvgDepth) - static_cast<float>(d.u32CurrentDepthFtX4);
        holds = holds || a >= height;
        near = near || height < kAlarmClearHeight;
    }
    if (holds) {
        s_tTimeAlarmTriggered = H_TICK_u32ReadFreeRunningTimer();
        if (!s_bAlarmActive) {
            s_bAlarmActive = true;
            T_DOWNRIGGER_vPostDownRiggerAlarm(TRUE);
        }
        return;
    }
    if (!s_bAlarmActive) return;
    const U32 since =
        H_TICK_u32ElapsedTime(s_tTimeAlarmTriggered, H_TICK_u32ReadFreeRunningTimer());
    if (since > kAlarmHoldMs * 5 || !near) clear_zone_alarm();
}

void T_DOWNRIGGER_vHandleTimer() {
    tick_depth();
    ++u8TimerCtr;
    if (s_bSimulationStarted) dl_demo_tick();
    tick_zone_alarm();
    dl_schedule();
}

} // namespace

// ---- Shared with the other modules

void dl_set_with_link(int i, U8 DOWNRIGGER_CONTROL::*flag) {
    if (i < 0 || i >= DL_MAX_DOWNRIGGERS) return;
    s_aDownrigger[i].*flag = 1;
    const U8 link = s_aDownrigger[i].u8LinkNo;
    if (link == 0 || link > DL_MAX_LINKS) return;
    for (int j = 0; j < s_u8NumDownRiggers; ++j)
        if (s_aSavedLinks[link] & (0x20 >> j)) s_aDownrigger[j].*flag = 1;
}

MBOX link_mailbox() {
    if (s_mboxLink == 0) s_mboxLink = db_task_mailbox(kTACC);
    return s_mboxLink;
}

void dl_send_read(U32 kind, U16 reg, int count) {
    const MBOX link = link_mailbox();
    if (link == 0) return;
    U_ACCESSORY_vSendReceiveMessage(kind, 0, link, M_DOWNRIGGER, reg, count, DOWNRIGGER_ADDRESS);
}

void dl_send_write(U32 kind, U16 reg, const U16* values, int count) {
    const MBOX link = link_mailbox();
    if (link == 0) return;
    U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(count, DOWNRIGGER_ADDRESS);
    if (!b) return;
    b[2] = static_cast<U8>(reg >> 8);
    b[3] = static_cast<U8>(reg);
    for (int i = 0; i < count; ++i)
        U_ACCESSORY_vInsertRegister(b, i, values[i]);
    U_ACCESSORY_vSendTransmitMessage(b, kind, 0, link, M_DOWNRIGGER);
}

void dl_send_write1(U32 kind, U16 reg, U16 value) {
    dl_send_write(kind, reg, &value, 1);
}

void dl_free_reply(MSG_SEND_2_ACCESSORY* m) {
    if (m->pu8Receive && m->pu8Receive != m->pu8Transmit) H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

void dl_send_command(DL_REMOTE_CMDS cmd) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = GW_DL_Command;
    auto* v = static_cast<U16*>(H_MEMORY_pvCalloc(1, sizeof(U16)));
    *v = cmd;
    m->gwdata = v;
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void dl_show_message(ACCESSORY_STATUS status) {
    s_eAccesoryStatus = status;
    U_VIEW_bRegisterLayer(T_DOWNRIGGER_vDrawMessage, DOWNRIGGER_MESSAGE_LAYER,
                          static_cast<LAYER_ID>(-1), 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void dl_start_tick(S32 ms) {
    std::lock_guard<std::mutex> lock(s_timerLock);
    if (!s_pTickTimer) s_pTickTimer = L_TIMER_Allocate();
    if (!s_pTickTimer) {
        ERROR_error("./Working/SOURCE/t_downrigger", __LINE__, "DOWNRIGGER no timers");
        U_RESET_vReset(FALSE, FALSE);
        return;
    }
    L_TIMER_Start(s_pTickTimer, ms, ms, SEMA_TIMER_DOWNRIGGER);
}

void dl_release_tick(void) {
    std::lock_guard<std::mutex> lock(s_timerLock);
    if (!s_pTickTimer) return;
    L_TIMER_Stop(s_pTickTimer);
    L_TIMER_Release(s_pTickTimer);
    s_pTickTimer = nullptr;
}

void dl_register_zone_alarm_slider(void) {
    register_menu_row(accessory_rows::row(accessory_rows::ROW::DOWNRIGGER_ZONE_ALARM));
}

// ---- Entry points

void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN bOnOffLine) {
    const bool online = bOnOffLine != FALSE;
    if (s_bAccessoryUnit || online == s_bGatewayUnit) return;
    s_bUnitFound = online;
    s_bGatewayUnit = online;
    s_bGwReady = true;
    T_DOWNRIGGER_vUnitFound(online);
    char name[] = "DurmelLink";
    T_ACC_vAddGatewayAccessory(bOnOffLine, name, DOWNRIGGER_ADDRESS);
    if (online)
        dl_start_tick(kTickMs);
    else
        dl_release_tick();
}

void dl_demo_started(void) {
    view_switch_defaults();
    register_views();
    s_bZoneRowWanted = true;
    start_depth_sum();
    db_fDownriggerAlarm = db_stored_f32(kSDDA, 0);
    T_DOWNRIGGER_vSetupMenus();
    T_DOWNRIGGER_vSetupAccessoryMenu(TRUE);
    dl_start_tick(kDemoTickMs);
}

void dl_reset_driver(void) {
    for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
        d = DOWNRIGGER_CONTROL{};
    for (VTP_CONTROL& v : s_aVtPModules)
        v = VTP_CONTROL{};
    s_tWhichVTP = VTP_UNKNOWN;
    s_u8NumDownRiggers = s_u8ActiveVtps = s_u8LastNumDwnrggrs = s_u8LastNumVTPs = 0;
    s_nPendingSequence = s_nActiveSequence = 0;
    s_u8CurrentDownrigger = 0;
    s_nResponseRetryCount = 0;
    s_bAccessoryUnit = s_bGatewayUnit = s_bUnitFound = s_bGwReady = false;
    s_bRunSystemFlag = s_bPOS_mode = s_bSimulationStarted = false;
    s_bModeBoxEnable = true;
    s_bAlarmActive = s_bAlarmCleared = s_bDepthValid = false;
    s_eAccesoryStatus = s_eOldAccessoryStatus = ACCESSORY_NOT_FOUND;
    s_u16DrAvgDepth = 0;
    db_fDownriggerAlarm = 0;
    s_aSavedLinks[0] = 0x3F;
    s_aSavedLinks[1] = s_aSavedLinks[2] = s_aSavedLinks[3] = 0;
    s_u8ActiveDownrigger = 0;
    u8TimerCtr = 0;
    s_mboxLink = 0;
    s_u16SoftwareVersion = 0;
    s_vpDownloadControl = nullptr;
    s_fDepth = 0;
    s_nDepthCounter = 0;
    u8DepthTimeout = 0;
    s_bViewsRegistered = false;
    s_eMessageDrawn = ACCESSORY_NOT_FOUND;
    s_bZoneRowWanted = s_bZoneRowOffered = false;
    s_pTickTimer = nullptr; // a fresh kernel has fresh timers
    dl_reset_edit();
}

void T_DOWNRIGGER_vMain(void) {
    if (H_DATABASE_bUpdateEverythingU32(kTX04, M_DOWNRIGGER, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_downrigger", __LINE__,
                    "Somebody else registered the Downrigger Task Maibox");
        U_RESET_vReset(FALSE, FALSE);
    }
    if (H_DATABASE_bUpdateEverythingU32(kXX04, M_DOWNRIGGER, P_NORMAL, D_MAILBOX, lang::DurmelLink,
                                        DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_downrigger", __LINE__,
                    "Somebody else registered the Downrigger Accessory");
        U_RESET_vReset(FALSE, FALSE);
    }
    H_DATABASE_bRegisterForDataWithConditions(kCCST, M_DOWNRIGGER, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kSDDA, M_DOWNRIGGER, TRUE, FALSE, FALSE);
    DB_DATA_TYPE v{};
    v.u32Val = FALSE;
    const DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(kSDPS, &v, P_DEFAULT_SETTING, &a);
    s_bRunSystemFlag = s_bGatewayUnit = s_bAccessoryUnit = s_bUnitFound = s_bPOS_mode = false;
    for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
        d = DOWNRIGGER_CONTROL{};
    host_control_add_dump("downrigger", dl_dump_text);
    static const SEMA list[] = {SEMA_MBOX_DOWNRIGGER, SEMA_TIMEOUT_DR, SEMA_TIMER_DOWNRIGGER, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_TIMER_DOWNRIGGER) {
            T_DOWNRIGGER_vHandleTimer();
        } else if (s == SEMA_TIMEOUT_DR) {
            dl_edit_timeout();
        } else {
            while (MSGHEADER* h = L_MBOX_Receive(M_DOWNRIGGER))
                handle_mail(h);
        }
    }
}
