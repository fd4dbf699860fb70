// The autopilot's entries in the chart windows' quick menu, its settings in
// the sub-menu "Quillon", and the actions of the entries. The registrations
// run in the link task's thread and only post mails to the menu task; the
// actions run in the menu task's thread, read the link's flags and send
// their commands straight to the autopilot.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/task/quillon_rows.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/icons.h"
#include "lang/autopilot.h"
#include "lang/gps.h"
#include "lang/dialogs.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/wpmanager.h"
#include "nav/engine/nav_rows.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <array>
#include <cstdio>

namespace {

using namespace quillon;

// The chart windows that offer the autopilot's entries, in the order they
// are registered: the navigation windows but the full-screen weather view,
// which takes none of them.
constexpr auto s_aReqZipmenuViews = [] {
    std::array<VIEW_AND_SPLIT, 12> a{};
    size_t n = 0;
    for (const NavWindow& w : s_aNavViews)
        if (w.view != XMWEATHER_VIEW_PRIORITY || w.split != SPLIT_FULL_WINDOW)
            a[n++] = {w.view, w.split};
    return a;
}();

struct Entry {
    LANG_TEXT* title;
    MENU_PRIORITY item;
    MENU_ACTION_FP action;
};

const Entry kStayvorNow = {&lang::Stayvor_At_Vessel, MENU_QLZIPMENU_STAYVOR,
                           T_QUILLON_vStartStayvor};
const Entry kStayvorHere = {&lang::Stayvor_At_Cursor, MENU_QLZIPMENU_STAYVOR_HERE,
                            T_QUILLON_vStayvorHere};
const Entry kMarkStayvor = {&lang::Mark_Stayvor, MENU_QLZIPMENU_MARK_STAYVOR,
                            T_QUILLON_vMarkStayvor};
const Entry kSaveStayvor = {&lang::Save_Stayvor, MENU_QLZIPMENU_SAVE_STAYVOR,
                            T_QUILLON_vSaveStayvor};
const Entry kResumeNav = {&lang::Resume_Navigation, MENU_QLZIPMENU_RESUME_NAV,
                          T_QUILLON_vResumeNavigation};
const Entry kReverseNav = {&lang::Reverse_Navigation, MENU_QLZIPMENU_REVERSE,
                           T_QUILLON_vReverseNavigation};
const Entry kBackTrack = {&lang::BackTrack, MENU_QLZIPMENU_BACKTRACK, T_QUILLON_vStartBackTrack};
const Entry kAutoPilot = {&lang::AutoPilot, MENU_QLZIPMENU_AUTOPILOT, T_QUILLON_vStartAutoPilot};
const Entry kCancelAutoPilot = {&lang::Cancel_AutoPilot, MENU_QLZIPMENU_CANCEL_AP,
                                T_QUILLON_vCancelAutoPilot};
const Entry kAutoPilotAdjust = {&lang::AutoPilot_Adjust, MENU_QLZIPMENU_OFFSET_AP,
                                U_NAV_QUILLON_vDisplayAutopilotAdjustMenu};

// Slider limits of the two alarm distances.
constexpr MENU_LIMITS kAlarmLimitsArrival[] = {
    {U_METRES, 0, 100, 1}, {U_FEET, 0, 300, 10}, {U_NONE, 0, 100, 1}};
constexpr MENU_LIMITS kAlarmLimitsOffCourse[] = {
    {U_METRES, 0, 100, 1}, {U_FEET, 0, 300, 10}, {U_NONE, 0, 100, 1}};
// The back-track distance ends near one statute mile in kilometres and
// nautical miles, at two in statute miles and feet.
constexpr MENU_LIMITS kBackTrackLimits[] = {{U_KM, 0.16f, 1.6f, 0.16f},
                                            {U_STAT_MILES, 0.1f, 2.0f, 0.1f},
                                            {U_NAUT_MILES, 0.086f, 0.86f, 0.086f},
                                            {U_FEET, 528, 10560, 528},
                                            {U_NONE, 0.1f, 2.0f, 0.1f}};

// The contour offset slider: about a hundred metres either side in every unit.
constexpr MENU_LIMITS kOffsetLimits[] = {
    {U_FEET, -300, 300, 1}, {U_METRES, -91, 91, 1}, {U_FATHOMS, -50, 50, 1}, {U_NONE, -10, 10, 1}};

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};
// The navigation's own row, which leaves the Nav tab while the autopilot may
// navigate.
constexpr const MENU_ROW& kContinuousNav = nav_rows::row(FCID("SNCM"));
LANG_TEXT* const kModes[] = {&lang::Legacy, &lang::Advanced};
constexpr U32 kModeValues[] = {0, 1};
LANG_TEXT* const kArrivalModes[] = {&lang::Off, &lang::Stayvor, &lang::AutoPilot};
constexpr U32 kArrivalModeValues[] = {1, 2, 3};

void twelve(const Entry& e, bool bRemove) {
    for (const VIEW_AND_SPLIT& w : s_aReqZipmenuViews) {
        if (bRemove)
            U_MENU_bUnregisterHotMenuItem(e.title, w.eView, w.eSplit);
        else
            U_MENU_bRegisterHotActionMenu(e.title, nullptr, e.item, e.action, FALSE, M_BASIC,
                                          w.eView, w.eSplit);
    }
}

void sub_selector(LANG_TEXT* title, MENU_PRIORITY item, FOURCHARID key, LANG_TEXT* const* list,
                  const U32* values, U32 n) {
    U_MENU_bRegisterSubMenuSelectorMenu(title, &lang::Acc_Quillon, nullptr, item, key, n, list,
                                        values, M_BASIC);
}

void sub_remove(LANG_TEXT* title) {
    U_MENU_bUnregisterSubMenuItem(&lang::Acc_Quillon, title);
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void send_cmd(U32 cmd) {
    T_QUILLON_vSendGmsgCmdNoParam(cmd);
}

// SWID + 1, written back, as the name "SV%03d".
void next_stayvor_name(char* name, size_t size) {
    S32 id = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &id, nullptr, nullptr);
    ++id;
    H_DATABASE_bUpdateValueS32(FCID("SWID"), id, P_NORMAL);
    std::snprintf(name, size, "SV%03d", static_cast<int>(id));
}

} // namespace

void T_QUILLON_vRegister_StayvorNow_Zipmenu(BOOLEAN bRemove) {
    twelve(kStayvorNow, bRemove);
}
void T_QUILLON_vRegister_StayvorHere_Zipmenu(BOOLEAN bRemove) {
    twelve(kStayvorHere, bRemove);
}
void T_QUILLON_vRegister_MarkStayvor_Zipmenu(BOOLEAN bRemove) {
    twelve(kMarkStayvor, bRemove);
}
void T_QUILLON_vRegister_ReverseNav_Zipmenu(BOOLEAN bRemove) {
    twelve(kReverseNav, bRemove);
}
void T_QUILLON_vRegister_SaveStayvor_Zipmenu(BOOLEAN bRemove) {
    twelve(kSaveStayvor, bRemove);
}
void T_QUILLON_vRegister_ResumeNav_Zipmenu(BOOLEAN bRemove) {
    twelve(kResumeNav, bRemove);
}

void T_QUILLON_vRegister_Cancel_Nav(BOOLEAN bActive) {
    if (bActive)
        U_MENU_bRegisterHotActionMenu(&lang::Cancel_Quillon_Navigation, &CancelNav_icon,
                                      MENU_CANCEL_NAV, T_QUILLON_vCancelNavigation, TRUE, M_BASIC,
                                      USED_BY_ALL, SPLIT_FULL_WINDOW);
    else
        U_MENU_bUnregisterHotMenuItem(&lang::Cancel_Quillon_Navigation, USED_BY_ALL,
                                      SPLIT_FULL_WINDOW);
}

void T_QUILLON_vRegister_AutoPilot_Zipmenu(BOOLEAN bRemove, BOOLEAN bActive) {
    for (const VIEW_AND_SPLIT& w : s_aReqZipmenuViews) {
        const auto add = [&](const Entry& e) {
            U_MENU_bRegisterHotActionMenu(e.title, nullptr, e.item, e.action, FALSE, M_BASIC,
                                          w.eView, w.eSplit);
        };
        const auto remove = [&](const Entry& e) {
            U_MENU_bUnregisterHotMenuItem(e.title, w.eView, w.eSplit);
        };
        if (bRemove) {
            remove(kAutoPilot);
            remove(kCancelAutoPilot);
            remove(kAutoPilotAdjust);
        } else if (bActive) {
            remove(kAutoPilot);
            add(kCancelAutoPilot);
            add(kAutoPilotAdjust);
        } else {
            remove(kCancelAutoPilot);
            remove(kAutoPilotAdjust);
            add(kAutoPilot);
        }
    }
}

void T_QUILLON_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop) {
    const MENU_ROW& record = quillon_rows::row(quillon_rows::ROW::RECORD);
    const MENU_ROW& stop = quillon_rows::row(quillon_rows::ROW::STOP_RECORD);
    unregister_menu_row(record);
    unregister_menu_row(stop);
    if (bRemove) return;
    if (bStartNotStop)
        register_menu_action_row(record, T_QUILLON_vStartRecord);
    else
        register_menu_action_row(stop, T_QUILLON_vStopRecord);
}

namespace {

void T_QUILLON_vRegister_Quillon_Alarms(bool bRemove) {
    if (!bRemove) {
        T_NAV_vRegisterArrivalAlarms(TRUE);
        U_MENU_bRegisterSubMenuSliderMenu(
            &lang::Ql_Pre_Arrival_Alarm, &lang::Acc_Quillon, nullptr, MENU_QLALARM_LORPATH_END,
            FCID("SIAA"), kAlarmLimitsArrival, &lang::Off, nullptr, nullptr, M_BASIC);
        U_MENU_bRegisterSubMenuSliderMenu(
            &lang::Ql_Off_Course_Alarm, &lang::Acc_Quillon, nullptr, MENU_QLALARM_OFF_COURSE,
            FCID("SIOC"), kAlarmLimitsOffCourse, &lang::Off, nullptr, nullptr, M_BASIC);
    } else {
        sub_remove(&lang::Ql_Pre_Arrival_Alarm);
        sub_remove(&lang::Ql_Off_Course_Alarm);
        T_NAV_vRegisterArrivalAlarms(FALSE);
    }
}

void T_QUILLON_vRegister_AutoPilot_Mode(bool remove) {
    if (remove)
        sub_remove(&lang::AutoPilot_Mode);
    else
        sub_selector(&lang::AutoPilot_Mode, MENU_QUILLON_AUTOPILOT_MODE, FCID("SATO"), kModes,
                     kModeValues, 2);
}

void T_QUILLON_vRegister_AutoProp(bool remove) {
    if (remove)
        sub_remove(&lang::Prop_Auto_On);
    else
        sub_selector(&lang::Prop_Auto_On, MENU_QUILLON_AUTO_PROP, FCID("SIAP"), kOffOn,
                     kOffOnValues, 2);
}

} // namespace

void T_QUILLON_vSetupDynamicMenuItems(void) {
    const bool allowed = s_bNavAllowed;
    if (allowed) {
        T_QUILLON_vRegister_BackTrack_Zipmenu(FALSE);
        T_QUILLON_vRegister_AutoPilot_Zipmenu(FALSE, FALSE);
        T_QUILLON_vRegister_StayvorNow_Zipmenu(FALSE);
        T_QUILLON_vRegister_Quillon_Alarms(false);
        T_QUILLON_vRegister_AutoPilot_Mode(false);
        T_QUILLON_vRegister_AutoProp(false);
        sub_selector(&lang::AutoPilot_Heading_Line, MENU_QUILLON_HEADING_LINE, FCID("SIHL"), kOffOn,
                     kOffOnValues, 2);
        sub_selector(&lang::Arrival_Mode, MENU_QUILLON_NAVCOMPLETE, FCID("SINC"), kArrivalModes,
                     kArrivalModeValues, 3);
        U_MENU_bRegisterSubMenuSliderMenu(&lang::BackTrack_Distance, &lang::Acc_Quillon, nullptr,
                                          MENU_QUILLON_BACKTRACK, FCID("SIBT"), kBackTrackLimits,
                                          nullptr, nullptr, nullptr, M_BASIC);
        unregister_menu_row(kContinuousNav);
    } else {
        T_QUILLON_vRegister_Quillon_Alarms(true);
        T_QUILLON_vRegister_StayvorNow_Zipmenu(TRUE);
        T_QUILLON_vRegister_BackTrack_Zipmenu(TRUE);
        T_QUILLON_vRegister_AutoPilot_Zipmenu(TRUE, FALSE);
        T_QUILLON_vRegister_AutoPilot_Mode(true);
        T_QUILLON_vRegister_AutoProp(true);
        sub_remove(&lang::AutoPilot_Heading_Line);
        sub_remove(&lang::Arrival_Mode);
        sub_remove(&lang::BackTrack_Distance);
        register_menu_row(kContinuousNav);
        H_DATABASE_bUpdateValueU32(FCID("IPAH"), 0, P_NORMAL);
    }
    if (s_bPreviouslyFound && (T_NAV_bGPSDetected() || s_bNavAllowed))
        T_QUILLON_vRegister_Record_Menu(FALSE, TRUE);
    else
        T_QUILLON_vRegister_Record_Menu(TRUE, FALSE);
    T_QUILLON_vRegister_MarkStayvor_Zipmenu(s_bPreviouslyFound ? FALSE : TRUE);
    T_QUILLON_vRegister_StayvorHere_Zipmenu(TRUE);
    T_QUILLON_vRegister_SaveStayvor_Zipmenu(TRUE);
    T_QUILLON_vRegister_ResumeNav_Zipmenu(TRUE);
    T_QUILLON_vRegister_StopRecord_Zipmenu(TRUE);
    T_QUILLON_vRegister_FTContour_Zipmenu(TRUE, FALSE);
    T_QUILLON_vRegister_ReverseNav_Zipmenu(TRUE);
    T_QUILLON_vRegister_Cancel_Nav(FALSE);
}

void T_QUILLON_vCursorActiveChanged(U32 u32Active) {
    T_QUILLON_vRegister_StayvorHere_Zipmenu(u32Active != 0 && s_bNavAllowed ? FALSE : TRUE);
}

void T_QUILLON_vCursorWaypointChanged(U32 u32Waypoint) {
    const BOOLEAN bRemove = u32Waypoint == kNone && s_bNavAllowed ? FALSE : TRUE;
    T_QUILLON_vRegister_StayvorHere_Zipmenu(bRemove);
    T_QUILLON_vRegister_MarkStayvor_Zipmenu(bRemove);
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

void T_QUILLON_vStartStayvor(void) {
    send_cmd(QL_CMD_START_STAYVOR);
    click(true);
}

void T_QUILLON_vSaveStayvor(void) {
    T_QUILLON_vSaveTempWaypoint();
    send_cmd(QL_CMD_SAVE_STAYVOR);
    click(true);
}

void T_QUILLON_vCancelNavigation(void) {
    send_cmd(nav_state().bStayvorActive ? QL_CMD_STOP_STAYVOR : QL_CMD_STOP_GOTO);
    click(true);
}

void T_QUILLON_vResumeNavigation(void) {
    send_cmd(QL_CMD_RESUME_NAV);
    click(true);
}

void T_QUILLON_vReverseNavigation(void) {
    send_cmd(QL_CMD_REVERSE_NAV);
    click(true);
}

void T_QUILLON_vCancelAutoPilot(void) {
    send_cmd(QL_CMD_STOP_AUTOPILOT);
    click(true);
}

void T_QUILLON_vStartAutoPilot(void) {
    BOOLEAN active = FALSE, activeValid = FALSE;
    F32 bearing = 0;
    BOOLEAN bearingValid = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &activeValid, nullptr) && activeValid &&
        active && H_DATABASE_bFetchFloat(FCID("ICBH"), &bearing, &bearingValid, nullptr) &&
        bearingValid) {
        // Whole degrees, truncated: 123.9 steers 123.
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_START_AP_HEADING,
                                       bearing > 0 ? static_cast<U32>(bearing) : 0);
        T_NAV_vMakeCursorInactive();
    } else {
        send_cmd(QL_CMD_START_AUTOPILOT);
    }
    click(true);
}

void T_QUILLON_vStayvorHere(void) {
    U32 wp = db_stored_u32(FCID("ICWP"), kNone);
    if (wp == kNone) {
        char name[16] = {};
        next_stayvor_name(name, sizeof name);
        T_NAV_vHandleNamedMarkWithIcon(name, WP_ICON_POSITION_HOLD, nullptr, nullptr);
        wp = db_stored_u32(FCID("ICWP"), kNone);
    }
    GMSG_QUILN_U_WAYPOINT rec{};
    bool ok = false;
    {
        WAYPOINT copy{};
        bool have = false;
        {
            MutexHold hold(RES_NAV_DATA);
            const WAYPOINT* w = wp == kNone ? nullptr : T_NAV_pGetWaypoint(static_cast<U16>(wp));
            if (w != nullptr) {
                copy = *w;
                have = true;
            }
        }
        ok = have && U_QUILLON_bWaypointToGmsg(&copy, &rec, t_quillon_language());
    }
    if (ok) {
        rec.u32commFlags = kFlagGotoFromUnit | kFlagHoldAtTarget;
        send_to_autopilot(GMSG_ID_QUILN_U_GOTO_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
    }
    click(ok);
}

void T_QUILLON_vMarkStayvor(void) {
    BOOLEAN cursor = FALSE;
    H_DATABASE_bFetchBoolean(FCID("ICAC"), &cursor, nullptr, nullptr);
    if (cursor || !s_bUnitFound) {
        char name[16] = {};
        next_stayvor_name(name, sizeof name);
        // The navigation task places the mark at the active cursor, else at
        // the boat.
        T_NAV_vHandleNamedMarkWithIcon(name, WP_ICON_POSITION_HOLD, nullptr, nullptr);
    } else {
        send_cmd(QL_CMD_MARK_STAYVOR);
    }
    click(true);
}

// The recording belongs to the link task: these post their requests to it.
void T_QUILLON_vStartRecord(void) {
    U_QUILLON_vRecord(TRUE);
    click(true);
}

void T_QUILLON_vStopRecord(void) {
    U_QUILLON_vRecord(FALSE);
    click(true);
}

void T_QUILLON_vStartBackTrack(void) {
    u_quillon_post(QL_CMD_GOTO_BACKTRACK, 0, kNone, 0, nullptr);
    click(true);
}

void T_QUILLON_vRegister_StopRecord_Zipmenu(BOOLEAN bRemove) {
    if (bRemove)
        U_MENU_bUnregisterHotMenuItem(&lang::Stop_Recording_Lorpath, USED_BY_ALL,
                                      SPLIT_FULL_WINDOW);
    else
        U_MENU_bRegisterHotActionMenu(&lang::Stop_Recording_Lorpath, nullptr,
                                      MENU_QLZIPMENU_STOP_RECORD, T_QUILLON_vStopRecord, FALSE,
                                      M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
}

void T_QUILLON_vRegister_BackTrack_Zipmenu(BOOLEAN bRemove) {
    twelve(kBackTrack, bRemove != FALSE);
}

void T_QUILLON_vRegister_FTContour_Zipmenu(BOOLEAN bRemove, BOOLEAN bActive) {
    if (!bRemove && !bActive) return;
    for (const VIEW_AND_SPLIT& w : s_aReqZipmenuViews) {
        if (bRemove) {
            U_MENU_bUnregisterHotMenuItem(&lang::Contour_Offset, w.eView, w.eSplit);
            continue;
        }
        // The offset is this unit's to change only when it computed the line.
        if (nav_state().bFTCinitiator)
            U_MENU_bRegisterHotImmediateSliderMenu(
                &lang::Contour_Offset, nullptr, MENU_QLZIPMENU_OFFSET_FTC, FCID("IPFO"),
                kOffsetLimits, nullptr, nullptr, nullptr, M_BASIC, w.eView, w.eSplit);
    }
    T_QUILLON_vRegister_ReverseNav_Zipmenu(bRemove);
    T_QUILLON_vRegister_Cancel_Nav(bRemove ? FALSE : TRUE);
}
