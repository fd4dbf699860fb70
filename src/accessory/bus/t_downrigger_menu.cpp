// The downrigger commands: the Zipmenu items of the two downrigger views,
// the link unit's sub-menu under Accessories, the all-downrigger commands
// with their depth check, the zone alarm as the alarm task sees it, and
// the data interface the unit link reads the records through.
#include "accessory/bus/t_downrigger_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "accessory/bus/accessory_rows.h"
#include "lang/accessory.h"
#include "lang/system.h"
#include "platform/services/t_tone.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_menu.h"

namespace {

constexpr FOURCHARID kSDME = FCID("SDME"), kSDPS = FCID("SDPS"), kSMSU = FCID("SMSU"),
                     kTALR = FCID("TALR");

struct ZipView {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
};
constexpr ZipView kZipViews[] = {{DOWNRIGGER_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                 {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};

void T_DOWNRIGGER_vPark1MenuCmd() {
    dl_park(1);
}
void T_DOWNRIGGER_vPark2MenuCmd() {
    dl_park(2);
}
void T_DOWNRIGGER_vPark3MenuCmd() {
    dl_park(3);
}
void T_DOWNRIGGER_vPark4MenuCmd() {
    dl_park(4);
}
void T_DOWNRIGGER_vPark5MenuCmd() {
    dl_park(5);
}
void T_DOWNRIGGER_vPark6MenuCmd() {
    dl_park(6);
}
void T_DOWNRIGGER_vActivate1MenuCmd() {
    dl_activate(1);
}
void T_DOWNRIGGER_vActivate2MenuCmd() {
    dl_activate(2);
}
void T_DOWNRIGGER_vActivate3MenuCmd() {
    dl_activate(3);
}
void T_DOWNRIGGER_vActivate4MenuCmd() {
    dl_activate(4);
}
void T_DOWNRIGGER_vActivate5MenuCmd() {
    dl_activate(5);
}
void T_DOWNRIGGER_vActivate6MenuCmd() {
    dl_activate(6);
}
const MENU_ACTION_FP aParkFunctions[DL_MAX_DOWNRIGGERS] = {
    T_DOWNRIGGER_vPark1MenuCmd, T_DOWNRIGGER_vPark2MenuCmd, T_DOWNRIGGER_vPark3MenuCmd,
    T_DOWNRIGGER_vPark4MenuCmd, T_DOWNRIGGER_vPark5MenuCmd, T_DOWNRIGGER_vPark6MenuCmd};
const MENU_ACTION_FP aActivateFunctions[DL_MAX_DOWNRIGGERS] = {
    T_DOWNRIGGER_vActivate1MenuCmd, T_DOWNRIGGER_vActivate2MenuCmd, T_DOWNRIGGER_vActivate3MenuCmd,
    T_DOWNRIGGER_vActivate4MenuCmd, T_DOWNRIGGER_vActivate5MenuCmd, T_DOWNRIGGER_vActivate6MenuCmd};
LANG_TEXT* const kNumbers[DL_MAX_DOWNRIGGERS] = {&lang::Dl_1, &lang::Dl_2, &lang::Dl_3,
                                                 &lang::Dl_4, &lang::Dl_5, &lang::Dl_6};
LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

// The two alarm tones: a 400 ms pulse at 3500, 2500 and 1500 Hz.
constexpr TONE_FREQUENCY kAlarmFrequencies{3500, 2500, 1500};
const TONE_BURST DownRiggerAlarmTone{1, 2, {{kAlarmFrequencies, 400, 50}}, 0};
const TONE_BURST DownRiggerAlarmReminderTone{1, 1, {{kAlarmFrequencies, 400, 1500}}, 0};

void clear_all_zip_items() {
    for (const ZipView& z : kZipViews)
        for (LANG_TEXT* t : {&lang::Stop_All, &lang::Park_All, &lang::Activate_All,
                             &lang::Park_Single, &lang::Activate_Single})
            U_MENU_bUnregisterHotMenuItem(t, z.view, z.split);
}

} // namespace

void T_DOWNRIGGER_vSetupMenus(void) {
    clear_all_zip_items();
    const U32 n = s_u8NumDownRiggers;
    if (n == 0) return;
    for (const ZipView& z : kZipViews) {
        U_MENU_bRegisterHotActionMenu(&lang::Stop_All, &zipmenu_stop_all, MENU_STOP_ALL_DOWNRIGGERS,
                                      T_DOWNRIGGER_vStopAllMenuCmd, FALSE, M_BASIC, z.view,
                                      z.split);
        U_MENU_bRegisterHotActionMenu(&lang::Park_All, &zipmenu_park_all_icon,
                                      MENU_PARK_ALL_DOWNRIGGERS, T_DOWNRIGGER_vParkAllMenuCmd,
                                      FALSE, M_BASIC, z.view, z.split);
        U_MENU_bRegisterHotActionMenu(
            &lang::Activate_All, &zipmenu_activate_all_icon, MENU_ACTIVATE_ALL_DOWNRIGGERS,
            T_DOWNRIGGER_vActivateAllMenuCmd, FALSE, M_BASIC, z.view, z.split);
        if (n < 2) continue;
        U_MENU_bRegisterHotActionListShrunkenMenu(&lang::Park_Single, &zipmenu_park_single_icon,
                                                  MENU_PARK_DOWNRIGGER, kNumbers, aParkFunctions, n,
                                                  M_BASIC, z.view, z.split, 0, nullptr);
        U_MENU_bRegisterHotActionListShrunkenMenu(
            &lang::Activate_Single, &zipmenu_activate_single_icon, MENU_ACTIVATE_DOWNRIGGER,
            kNumbers, aActivateFunctions, n, M_BASIC, z.view, z.split, 0, nullptr);
    }
}

void T_DOWNRIGGER_vSetupAccessoryMenu(BOOLEAN bEnable) {
    if (!bEnable) {
        U_MENU_bUnregisterSubMenuItem(&lang::DurmelLink, &lang::Control_POS_Downriggers);
        U_MENU_bUnregisterSubMenuItem(&lang::DurmelLink, &lang::Downrigger_Setup);
        U_MENU_bUnregisterSubMenuItem(&lang::DurmelLink, &lang::Mode_Display);
        unregister_menu_row(accessory_rows::row(accessory_rows::ROW::DOWNRIGGER));
        return;
    }
    register_menu_sub_menu_row(accessory_rows::row(accessory_rows::ROW::DOWNRIGGER));
    U_MENU_bRegisterSubMenuActionMenu(&lang::Downrigger_Setup, &lang::DurmelLink,
                                      &zipmenu_downrigger_setup_icon, MENU_SETUP_DOWNRIGGERS,
                                      T_DOWNRIGGER_vEditDownriggerSetup, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Mode_Display, &lang::DurmelLink, nullptr,
                                        MENU_DOWNRIGGER_MODEDISPLAY, kSDME, 2, kOffOn, kOffOnValues,
                                        M_BASIC);
    if (db_stored_u32(kSMSU, FALSE))
        U_MENU_bRegisterSubMenuSelectorMenu(&lang::Control_POS_Downriggers, &lang::DurmelLink,
                                            nullptr, MENU_DOWNRIGGER_POS_CONTROL, kSDPS, 2, kOffOn,
                                            kOffOnValues, M_BASIC);
}

void T_DOWNRIGGER_vStopAllMenuCmd(void) {
    dl_request(DL_SEQ_STOP_ALL);
    if (s_bGwReady) dl_send_command(DL_CMD_STOP_ALL);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_DOWNRIGGER_vParkAllMenuCmd(void) {
    dl_request(DL_SEQ_PARK_ALL);
    if (s_bGwReady) dl_send_command(DL_CMD_PARK_ALL);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_DOWNRIGGER_vActivateAllMenuCmd(void) {
    const int n = s_u8NumDownRiggers;
    if (n == 0) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    bool passed[DL_MAX_DOWNRIGGERS] = {};
    bool any = false, all = true;
    for (int i = 0; i < n && i < DL_MAX_DOWNRIGGERS; ++i) {
        const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        passed[i] = d.u32Mode >= DL_MODE_MANUAL && d.u32Mode <= DL_MODE_BOTTOM_TRACK &&
                    dl_activation_allowed(&d);
        any = any || passed[i];
        all = all && passed[i];
    }
    if (any) {
        // Only the downriggers that passed: one whose target lies beyond
        // its reel or deepest depth stays as it is, as the message says.
        for (int i = 0; i < n && i < DL_MAX_DOWNRIGGERS; ++i)
            if (passed[i]) s_aDownrigger[i].bModeChanged = 1;
        dl_request(DL_SEQ_ACTIVATE);
        if (s_bGwReady) {
            if (all) {
                dl_send_command(DL_CMD_ACTIVATE_ALL);
            } else {
                for (int i = 0; i < n && i < DL_MAX_DOWNRIGGERS; ++i)
                    if (passed[i])
                        dl_send_command(static_cast<DL_REMOTE_CMDS>(DL_CMD_ACTIVATE_1 + i));
            }
        }
        if (all) {
            L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
            return;
        }
    }
    dl_show_message(ACCESSORY_DEPTH_TOO_SHALLOW);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

void T_DOWNRIGGER_vPostDownRiggerAlarm(BOOLEAN bAlarmState) {
    const MBOX alarm = db_task_mailbox(kTALR);
    if (alarm == 0) return;
    if (bAlarmState) {
        auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
        m->header.Cmd = CMD_ID_SET_ALARM;
        m->Priority = DOWNRIGGER_DEPTH_ALARM;
        m->pMessageString = lang::Downrigger_Depth_Alarm[nCurrentLanguage];
        m->InitialToneID = TONE_USE_CUSTOM;
        m->pInitialCustomTone = &DownRiggerAlarmTone;
        m->ReminderToneID = TONE_USE_CUSTOM;
        m->pReminderCustomTone = &DownRiggerAlarmReminderTone;
        m->pFunctionAlarmCancel = T_DOWNRIGGER_vAlarmCancelledCallback;
        log_me("DOWNRIGGER: zone alarm raised");
        L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
        return;
    }
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = DOWNRIGGER_DEPTH_ALARM;
    log_me("DOWNRIGGER: zone alarm cleared");
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_DOWNRIGGER_vAlarmCancelledCallback(void) {
    s_bAlarmCleared = true;
    if (s_bGwReady) dl_send_command(DL_CMD_CANCEL_ALARM);
}

// ---- The data interface

DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(U8 u8NumDR) {
    return u8NumDR < s_u8NumDownRiggers ? &s_aDownrigger[u8NumDR] : nullptr;
}

VTP_CONTROL* T_DOWNRIGGER_pGetVTPData(U8 u8NumVTP) {
    return u8NumVTP < DL_MAX_VTPS ? &s_aVtPModules[u8NumVTP] : nullptr;
}

void T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* p) {
    p->u16NumDRs = s_u8NumDownRiggers;
    p->u16NumVTPs = s_u8ActiveVtps;
    U32* const pairs[DL_MAX_DOWNRIGGERS][2] = {
        {&p->u16Depth1, &p->u16Mode1}, {&p->u16Depth2, &p->u16Mode2},
        {&p->u16Depth3, &p->u16Mode3}, {&p->u16Depth4, &p->u16Mode4},
        {&p->u16Depth5, &p->u16Mode5}, {&p->u16Depth6, &p->u16Mode6}};
    for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
        *pairs[i][0] = s_aDownrigger[i].u32CurrentDepthFtX4 & 0xFFFF;
        *pairs[i][1] = s_aDownrigger[i].u32ReportedMode & 0xFFFF;
    }
}

void T_DOWNRIGGER_vSyncConfig2Peerweave(void) {
    for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
        d.bSyncPending = 1;
}
