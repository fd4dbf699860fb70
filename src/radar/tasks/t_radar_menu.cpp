// The radar's menus and actions: the hot-menu items of both radar views
// (transmission, gain, sea and rain clutter, range), the Accessories ->
// Radar tree with the checks the menu task asks for as its sub-menus open,
// and the transmission and tuning actions with the question after an auto
// tune. The actions run in whichever thread calls them (menu task, radar
// server or client, handheld remote) and end as menu mails and writes of
// CRXM, CRXT, CRAT and CRMT.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "graphics/icons.h"
#include "lang/radar.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "nav/engine/t_nav_alarm.h"
#include "radar/tasks/radar_rows.h"
#include "radar/tasks/t_radar.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "radar/tasks/t_radar_server.h"
#include "radar/proto/u_radar.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"
#include "nav/note/t_nav_note.h"

namespace {

struct ViewPair {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
};
constexpr ViewPair s_aRadarViews[] = {{RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                      {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

constexpr MENU_PRIORITY prio(U32 p) {
    return static_cast<MENU_PRIORITY>(p);
}

constexpr MENU_LIMITS kByte[] = {{U_NONE, 0, 255, 1}};
constexpr MENU_LIMITS kFtc[] = {{U_NONE, 0, 8, 1}};
constexpr MENU_LIMITS kSeconds[] = {{U_NONE, 0, 60, 1}};
constexpr MENU_LIMITS kDegrees[] = {{U_NONE, 0, 360, 1}};

// The range lists: the first 17, 16 or 14 entries, by model code.
LANG_TEXT* const kRangeTexts[RADAR_RANGE_COUNT] = {
    &lang::Radar_Range_0_125, &lang::Radar_Range_0_25, &lang::Radar_Range_0_5,
    &lang::Radar_Range_0_75,  &lang::Radar_Range_1,    &lang::Radar_Range_1_5,
    &lang::Radar_Range_2,     &lang::Radar_Range_3,    &lang::Radar_Range_4,
    &lang::Radar_Range_6,     &lang::Radar_Range_8,    &lang::Radar_Range_12,
    &lang::Radar_Range_16,    &lang::Radar_Range_24,   &lang::Radar_Range_32,
    &lang::Radar_Range_36,    &lang::Radar_Range_48};
// The range values as the float bits a selection item stores.
U32 s_aRangeValues[RADAR_RANGE_COUNT];

LANG_TEXT* const kIrTexts[] = {&lang::Radar_Off, &lang::Radar_Low, &lang::Radar_Medium,
                               &lang::Radar_High};
constexpr U32 kIrValues[] = {0, 1, 2, 3};
LANG_TEXT* const kPaletteTexts[] = {&lang::Radar_Palette_1, &lang::Radar_Palette_2,
                                    &lang::Radar_Palette_3};
constexpr U32 kPaletteValues[] = {1, 2, 3};
LANG_TEXT* const kOffOnTexts[] = {&lang::Radar_Off, &lang::Radar_On};
constexpr U32 kOffOnValues[] = {0, 1};

LANG_TEXT* const kInstallationSub[] = {&lang::Radar_Installation};
LANG_TEXT* const kTuneSub[] = {&lang::Radar_Tune};
LANG_TEXT* const kManualTuneSub[] = {&lang::Radar_Manual_Tune};
LANG_TEXT* const kTriggerDelaySub[] = {&lang::Radar_Trigger_Delay};
LANG_TEXT* const kMbsSub[] = {&lang::Radar_Main_Bang_Suppression};

bool tune_models() {
    return s_u32ModelCode == 10 || s_u32ModelCode == 14;
}

U32 range_count() {
    return U_RADAR_u32MaxOperationalRange(s_u32ModelCode) + 1;
}

void register_range_item(const ViewPair& v) {
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
        DB_DATA_TYPE d;
        d.fVal = s_RadarRangeInNMTable[i];
        s_aRangeValues[i] = d.u32Val;
    }
    U_MENU_bRegisterHotSelectorMenu(&lang::Radar_Range, &Radar_range_icon, prio(78), FCID("CRRG"),
                                    range_count(), kRangeTexts, s_aRangeValues, M_BASIC, v.view,
                                    v.split);
}

void register_start_items(const ViewPair& v) {
    U_MENU_bRegisterHotActionMenu(&lang::Radar_Start_Transmission, &Radar_start_icon, prio(72),
                                  T_RADAR_vToggleStartTransmission, FALSE, M_BASIC, v.view,
                                  v.split);
    U_MENU_bRegisterHotActionMenu(&lang::Radar_Start_Timed_Transmission, &Radar_start_icon,
                                  prio(73), T_RADAR_vToggleTimedTransmission, FALSE, M_BASIC,
                                  v.view, v.split);
}

void register_stop_item(const ViewPair& v) {
    U_MENU_bRegisterHotActionMenu(&lang::Radar_Stop_Transmission, &Radar_stop_icon, prio(74),
                                  T_RADAR_vToggleStopTransmission, FALSE, M_BASIC, v.view, v.split);
}

void remove_hot(LANG_TEXT* title, const ViewPair& v) {
    U_MENU_bUnregisterHotMenuItem(title, v.view, v.split);
}

void register_tab_stop() {
    register_menu_action_row(radar_rows::row(radar_rows::ROW::STOP_TRANSMISSION),
                             T_RADAR_vToggleStopTransmission);
}

void remove_tab_stop() {
    unregister_menu_row(radar_rows::row(radar_rows::ROW::STOP_TRANSMISSION));
}

void sub_slider(LANG_TEXT* title, LANG_TEXT* sub, U32 p, const char (&key)[5],
                const MENU_LIMITS* limits, LANG_TEXT* suffix = nullptr) {
    U_MENU_bRegisterSubMenuSliderMenu(title, sub, nullptr, prio(p), FCID(key), limits, nullptr,
                                      nullptr, suffix, M_BASIC);
}

void sub_selector(LANG_TEXT* title, U32 p, const char (&key)[5], U32 n, LANG_TEXT* const* texts,
                  const U32* values) {
    U_MENU_bRegisterSubMenuSelectorMenu(title, &lang::Radar_Menu, nullptr, prio(p), FCID(key), n,
                                        texts, values, M_BASIC);
}

void sub_entry(LANG_TEXT* title, LANG_TEXT* parent, U32 p, LANG_TEXT* const* names) {
    U_MENU_bRegisterSubMenuSubMenu(title, parent, nullptr, prio(p), names, names, nullptr, 1,
                                   M_BASIC);
}

void register_ais_item() {
    const bool possible = radar_ais_connected() && [] {
        S32 v = 0;
        BOOLEAN lat = FALSE, lon = FALSE;
        return H_DATABASE_bFetchS32(FCID("ILAT"), &v, &lat, nullptr) && lat &&
               H_DATABASE_bFetchS32(FCID("ILON"), &v, &lon, nullptr) && lon;
    }();
    if (possible) sub_selector(&lang::Radar_Ais_Overlay, 12, "SRAO", 2, kOffOnTexts, kOffOnValues);
    s_bIsAisMenuSetup = possible ? TRUE : FALSE;
}

void register_trigger_delay_items() {
    sub_slider(&lang::Radar_STC, &lang::Radar_Trigger_Delay, 5, "CRSC", kByte);
    sub_slider(&lang::Radar_Gain, &lang::Radar_Trigger_Delay, 6, "CRGN", kByte);
    sub_slider(&lang::Radar_FTC, &lang::Radar_Trigger_Delay, 7, "SRFC", kFtc);
    sub_slider(&lang::Radar_Trigger_Delay, &lang::Radar_Trigger_Delay, 8, "SRTD", kByte);
}

// The installation settings act on the picture on screen: outside a radar
// view they are refused with a note that says why.
BOOLEAN installation_opening() {
    constexpr U32 kCurrent = static_cast<U32>(UNKNOWN_VIEW);
    if (T_RADAR_bIsMyRadarView(kCurrent, kCurrent)) return TRUE;
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    T_NAV_vSetNavUINoteWithTimeout(&lang::Radar_Change_To_Radar_View, nullptr, 5, FALSE);
    return FALSE;
}

// The trigger delay is set at 0.25 NM: the view task prepares the range.
BOOLEAN trigger_delay_opening() {
    L_SEMA_Signal(SEMA_RADAR_TRIGGER_DELAY);
    return TRUE;
}

BOOLEAN manual_tune_opening() {
    T_RADAR_vHandleManualTune();
    return TRUE;
}

struct SubMenuHook {
    LANG_TEXT* pName;
    BOOLEAN (*pfnOpening)(void);
};
constexpr SubMenuHook kSubMenuHooks[] = {
    {&lang::Radar_Installation, installation_opening},
    {&lang::Radar_Trigger_Delay, trigger_delay_opening},
    {&lang::Radar_Manual_Tune, manual_tune_opening},
    {&lang::Radar_Tune, T_RADAR_bHandleTune},
};

} // namespace

BOOLEAN radar_sub_menu_opening(LANG_TEXT* pSubMenuName) {
    for (const SubMenuHook& h : kSubMenuHooks)
        if (h.pName == pSubMenuName) return h.pfnOpening();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Hot menus
// ---------------------------------------------------------------------------

void T_RADAR_vSetupHotMenus(void) {
    BOOLEAN transmitting = FALSE, timed = FALSE, valid = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmitting, &valid, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, &valid, nullptr);
    if (timed && !transmitting) {
        H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
        transmitting = TRUE;
    }
    for (const ViewPair& v : s_aRadarViews) {
        if (transmitting) {
            remove_hot(&lang::Radar_Stop_Transmission, v);
        } else {
            for (LANG_TEXT* t :
                 {&lang::Radar_Start_Transmission, &lang::Radar_Start_Timed_Transmission,
                  &lang::Radar_STC, &lang::Radar_Gain, &lang::Radar_FTC, &lang::Radar_Range})
                remove_hot(t, v);
        }
    }
    if (transmitting) {
        remove_tab_stop();
        register_tab_stop();
    }
    for (const ViewPair& v : s_aRadarViews) {
        if (transmitting)
            register_stop_item(v);
        else
            register_start_items(v);
        U_MENU_bRegisterHotSliderMenu(&lang::Radar_STC, &Radar_stc_icon, prio(75), FCID("CRSC"),
                                      kByte, nullptr, nullptr, nullptr, M_BASIC, v.view, v.split);
        U_MENU_bRegisterHotSliderMenu(&lang::Radar_Gain, &Radar_gain_icon, prio(76), FCID("CRGN"),
                                      kByte, nullptr, nullptr, nullptr, M_BASIC, v.view, v.split);
        U_MENU_bRegisterHotSliderMenu(&lang::Radar_FTC, &Radar_ftc_icon, prio(77), FCID("SRFC"),
                                      kFtc, nullptr, nullptr, nullptr, M_BASIC, v.view, v.split);
        register_range_item(v);
    }
}

// Create offers the first absent marker (the second only after the first);
// edit and delete act on the one marker there is, or offer both.
void T_RADAR_vSetupEblVrmMenus(void) {
    static LANG_TEXT* const kChoices[] = {&lang::Radar_Choice_1, &lang::Radar_Choice_2};
    static const MENU_ACTION_FP kEdit[] = {T_RADAR_vHandleEditEblVrm1, T_RADAR_vHandleEditEblVrm2};
    static const MENU_ACTION_FP kDelete[] = {T_RADAR_vHandleDeleteEblVrm1,
                                             T_RADAR_vHandleDeleteEblVrm2};
    static const BOOLEAN kNoConfirm[] = {FALSE, FALSE};
    const bool one = s_fEbl[0] != 999.0f, two = s_fEbl[1] != 999.0f;
    for (const ViewPair& v : s_aRadarViews) {
        for (LANG_TEXT* t : {&lang::Radar_Create_EBL_VRM1, &lang::Radar_Create_EBL_VRM2,
                             &lang::Radar_Edit_EBL_VRM, &lang::Radar_Delete_EBL_VRM})
            remove_hot(t, v);
        if (!one)
            U_MENU_bRegisterHotActionMenu(&lang::Radar_Create_EBL_VRM1, nullptr, prio(80),
                                          T_RADAR_vHandleEblVrm1, FALSE, M_BASIC, v.view, v.split);
        else if (!two)
            U_MENU_bRegisterHotActionMenu(&lang::Radar_Create_EBL_VRM2, nullptr, prio(81),
                                          T_RADAR_vHandleEblVrm2, FALSE, M_BASIC, v.view, v.split);
        if (one && two) {
            U_MENU_bRegisterHotActionListMenu(&lang::Radar_Edit_EBL_VRM, nullptr, prio(82),
                                              kChoices, kEdit, 2, M_BASIC, v.view, v.split, 0,
                                              kNoConfirm);
            U_MENU_bRegisterHotActionListMenu(&lang::Radar_Delete_EBL_VRM, nullptr, prio(83),
                                              kChoices, kDelete, 2, M_BASIC, v.view, v.split, 0,
                                              kNoConfirm);
        } else if (one || two) {
            U_MENU_bRegisterHotActionMenu(&lang::Radar_Edit_EBL_VRM, nullptr, prio(82),
                                          T_RADAR_vHandleEditEblVrm, FALSE, M_BASIC, v.view,
                                          v.split);
            U_MENU_bRegisterHotActionMenu(&lang::Radar_Delete_EBL_VRM, nullptr, prio(83),
                                          T_RADAR_vHandleDeleteEblVrm, FALSE, M_BASIC, v.view,
                                          v.split);
        }
    }
}

// ---------------------------------------------------------------------------
// The Accessories -> Radar tree
// ---------------------------------------------------------------------------

void T_RADAR_vToggleSectorBlankingMenu(void) {
    if (s_eSectorBlankingState != SECTOR_BLANKING_STATE_NONE) {
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, &lang::Radar_Sector_Blanking);
        U_MENU_bRegisterSubMenuActionMenu(&lang::Radar_Clear_Blank_Sector,
                                          &lang::Radar_Installation, nullptr, prio(9),
                                          T_RADAR_vHandleClearSectorBlanking, FALSE, M_BASIC);
    } else {
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, &lang::Radar_Clear_Blank_Sector);
        U_MENU_bRegisterSubMenuActionMenu(&lang::Radar_Sector_Blanking, &lang::Radar_Installation,
                                          nullptr, prio(8), T_RADAR_vHandleSectorBlanking, FALSE,
                                          M_BASIC);
    }
}

void T_RADAR_vAddTuneMenu(void) {
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Manual_Tune, &lang::Radar_Fine);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Manual_Tune, &lang::Radar_Coarse);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Tune, &lang::Radar_Auto_Tune);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Tune, &lang::Radar_Manual_Tune);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, &lang::Radar_Tune);
    if (!s_bInstallationMenuSetup) return;
    sub_entry(&lang::Radar_Tune, &lang::Radar_Installation, 5, kTuneSub);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Radar_Auto_Tune, &lang::Radar_Tune, nullptr, prio(5),
                                      T_RADAR_vHandleAutoTune, FALSE, M_BASIC);
    if (!tune_models()) return;
    sub_entry(&lang::Radar_Manual_Tune, &lang::Radar_Tune, 6, kManualTuneSub);
    sub_slider(&lang::Radar_Fine, &lang::Radar_Manual_Tune, 5, "SRFT", kByte);
    sub_slider(&lang::Radar_Coarse, &lang::Radar_Manual_Tune, 6, "SRCT", kByte);
}

void T_RADAR_vAddMainBangSuppressionMenu(void) {
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, &lang::Radar_Main_Bang_Suppression);
    for (LANG_TEXT* t : {&lang::Radar_STC, &lang::Radar_Gain, &lang::Radar_Main_Bang_Suppression})
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Main_Bang_Suppression, t);
    if (!s_bInstallationMenuSetup || !tune_models()) return;
    sub_entry(&lang::Radar_Main_Bang_Suppression, &lang::Radar_Installation, 7, kMbsSub);
    sub_slider(&lang::Radar_STC, &lang::Radar_Main_Bang_Suppression, 5, "CRSC", kByte);
    sub_slider(&lang::Radar_Gain, &lang::Radar_Main_Bang_Suppression, 6, "CRGN", kByte);
    sub_slider(&lang::Radar_Main_Bang_Suppression, &lang::Radar_Main_Bang_Suppression, 7, "SRMB",
               kByte);
}

void T_RADAR_vAddParkAntennaMenu(void) {
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, &lang::Radar_Park_Antenna);
    if (s_bInstallationMenuSetup && s_u32ModelCode == 10)
        sub_slider(&lang::Radar_Park_Antenna, &lang::Radar_Installation, 11, "SRPP", kDegrees);
}

void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable) {
    if (bEnable) {
        s_bInstallationMenuSetup = TRUE;
        register_menu_sub_menu_row(radar_rows::row(radar_rows::ROW::RADAR));
        // Both times are in seconds, which the items' type does not say.
        sub_slider(&lang::Radar_Transmission_Time, &lang::Radar_Menu, 5, "SRTR", kSeconds,
                   &lang::sec);
        sub_slider(&lang::Radar_Standby_Time, &lang::Radar_Menu, 6, "SRTP", kSeconds, &lang::sec);
        sub_entry(&lang::Radar_Installation, &lang::Radar_Menu, 7, kInstallationSub);
        sub_selector(&lang::Radar_Interference_Rejection, 8, "SRIR", 4, kIrTexts, kIrValues);
        sub_selector(&lang::Radar_Colors, 9, "SRRC", 3, kPaletteTexts, kPaletteValues);
        if (!s_bIsAisMenuSetup) register_ais_item();
        sub_selector(&lang::Radar_Range_Rings, 13, "SRRR", 2, kOffOnTexts, kOffOnValues);
        sub_selector(&lang::Radar_Bearing_Scale, 14, "SRBS", 2, kOffOnTexts, kOffOnValues);
        T_RADAR_vAddTuneMenu();
        sub_entry(&lang::Radar_Trigger_Delay, &lang::Radar_Installation, 6, kTriggerDelaySub);
        T_RADAR_vAddMainBangSuppressionMenu();
        T_RADAR_vToggleSectorBlankingMenu();
        U_MENU_bRegisterSubMenuActionMenu(&lang::Radar_Adjust_Heading_Line,
                                          &lang::Radar_Installation, nullptr, prio(10),
                                          T_RADAR_vHandleAdjustHeadingLine, FALSE, M_BASIC);
        T_RADAR_vAddParkAntennaMenu();
        register_trigger_delay_items();
        return;
    }
    for (LANG_TEXT* t : {&lang::Radar_Gain, &lang::Radar_STC, &lang::Radar_Main_Bang_Suppression})
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Main_Bang_Suppression, t);
    for (LANG_TEXT* t :
         {&lang::Radar_Gain, &lang::Radar_STC, &lang::Radar_FTC, &lang::Radar_Trigger_Delay})
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Trigger_Delay, t);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Manual_Tune, &lang::Radar_Fine);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Manual_Tune, &lang::Radar_Coarse);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Tune, &lang::Radar_Auto_Tune);
    U_MENU_bUnregisterSubMenuItem(&lang::Radar_Tune, &lang::Radar_Manual_Tune);
    for (LANG_TEXT* t : {&lang::Radar_Trigger_Delay, &lang::Radar_Main_Bang_Suppression,
                         &lang::Radar_Adjust_Heading_Line, &lang::Radar_Tune,
                         &lang::Radar_Sector_Blanking, &lang::Radar_Park_Antenna})
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Installation, t);
    for (LANG_TEXT* t : {&lang::Radar_Transmission_Time, &lang::Radar_Standby_Time,
                         &lang::Radar_Installation, &lang::Radar_Interference_Rejection,
                         &lang::Radar_Colors, &lang::Radar_Ais_Overlay, &lang::Radar_Range_Rings})
        U_MENU_bUnregisterSubMenuItem(&lang::Radar_Menu, t);
    unregister_menu_row(radar_rows::row(radar_rows::ROW::RADAR));
    s_bInstallationMenuSetup = FALSE;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

void T_RADAR_vToggleStartTransmission(void) {
    register_tab_stop();
    for (const ViewPair& v : s_aRadarViews) {
        register_stop_item(v);
        remove_hot(&lang::Radar_Start_Transmission, v);
        remove_hot(&lang::Radar_Start_Timed_Transmission, v);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
}

void T_RADAR_vToggleStopTransmission(void) {
    for (const ViewPair& v : s_aRadarViews) {
        register_start_items(v);
        remove_hot(&lang::Radar_Stop_Transmission, v);
    }
    remove_tab_stop();
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
}

void T_RADAR_vToggleTimedTransmission(void) {
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
}

// Tuning drives the sensor itself: not in simulation, in the shop's demo,
// or before the system runs.
BOOLEAN T_RADAR_bHandleTune(void) {
    if (s_u32SystemState == STATE_NORMAL_RUN) return TRUE;
    T_RADAR_vShowMessage(RADAR_NOT_ALLOWED_MSG);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return FALSE;
}

void T_RADAR_vHandleAutoTune(void) {
    if (s_u32AutoTune != 0) {
        s_u32AutoTune = 0;
        H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
        return;
    }
    if (s_eRadarState == RADAR_STATE_ACTIVE && !radar_message_showing())
        T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
    s_u32AutoTune = 1;
    H_DATABASE_bUpdateValueU32(FCID("CRAT"), 1, P_NORMAL);
    U_MENU_vHideMenus();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_RADAR_vHandleManualTune(void) {
    U32 next = FALSE;
    if (s_u32ManualTune == 0) {
        if (s_eRadarState == RADAR_STATE_ACTIVE) {
            T_RADAR_vShowMessage(RADAR_MANUAL_TUNE_MSG);
            U_MENU_vHideMenus();
        }
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        next = TRUE;
    }
    s_u32ManualTune = next;
    H_DATABASE_bUpdateValueU32(FCID("CRMT"), next, P_NORMAL);
}

// The question after an auto tune this unit started; unanswered, the update
// timer withdraws it after 20 s.
void T_RADAR_vConfirmStartTransmission(void) {
    log_me("T_RADAR_vConfirmStartTransmission");
    T_NAV_CONF_vSetup(&lang::Radar_Auto_Tune_Complete, T_RADAR_vConfirmSelect,
                      T_RADAR_vConfirmCancel);
    T_RADAR_vStartTimer(20000, 0, SEMA_TIMER_RADAR_UPDATE);
}

void T_RADAR_vConfirmSelect(void) {
    radar_stop_timer(SEMA_TIMER_RADAR_UPDATE);
    U_MENU_vRestoreMenus();
    T_RADAR_vToggleStartTransmission();
}

void T_RADAR_vConfirmCancel(void) {
    radar_stop_timer(SEMA_TIMER_RADAR_UPDATE);
    U_MENU_vRestoreMenus();
}
