// The items the navigation engine adds to the chart side's menus: the AIS
// sub-menu, the chart detail level, the alarm distances of autopilot
// navigation, the "Cursor To" hot menu and the point lists behind it, the
// hot menus that name a stored item, the navigation keys in chart views and
// the chart-and-sonar split views. Each registration is guarded by its
// flag, so repeated calls declare an item once.
#include "chart/views/chart_rows.h"
#include "nav/engine/nav_rows.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/gps.h"
#include "lang/wpmanager.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_store.h"
#include "radar/client/radar_client.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "wpmanager/window/t_nav_edit.h"

namespace navengine {

const NavWindow s_aChartViews[9] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

const NavWindow s_a3DChartViews[2] = {
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
BOOLEAN s_bLastRouteMenuCreated = FALSE;

NavWindow current_view_pair(void) {
    S32 view = NO_VIEW_PRIORITY, split = NO_SPLIT_WINDOW;
    db_read_valid_s32(FCID("CVEW"), &view);
    if (view == CHART_VIEW_PRIORITY) return {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
    db_read_valid_s32(FCID("CVAS"), &split);
    return {static_cast<LAYER_ID>(view), static_cast<SPLIT_WINDOW_TYPE>(split)};
}

} // namespace navengine

using namespace navengine;

namespace {

BOOLEAN s_bAISMenusRegistered = FALSE;
LANG_TEXT* s_pCursorToWaypointMenuName = nullptr;
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bComboViewRegistered = FALSE;
BOOLEAN s_bChartPlusFVViewRegistered = FALSE;
BOOLEAN s_bChartPlusKVViewRegistered = FALSE;

LANG_TEXT* const kAisSubMenu[] = {&lang::AIS};
LANG_TEXT* const kTrackingTexts[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};
LANG_TEXT* const kLabelTexts[] = {&lang::Hidden, &lang::Visible};
// Seconds of the course line; the menu shows the top as "60:00".
constexpr MENU_LIMITS kCourseLine[] = {{U_NONE, 0, 3600, 10}};

// The side-looking imaging transducers.
constexpr U32 kSideImaging[] = {5, 9, 10, 15, 16, 17, 18};

constexpr U32 kNavKeys =
    KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO | KEY_MASK_CURSOR; // 624

struct CursorPane {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split; // kAnySplit: any split
};
constexpr SPLIT_WINDOW_TYPE kAnySplit = UNKNOWN_SPLIT;
// The chart panes in which the navigation task takes the zoom, info and
// cursor keys.
constexpr CursorPane kCursorPanes[] = {
    {BIRDS_EYE_VIEW_PRIORITY, kAnySplit},
    {CHART_VIEW_PRIORITY, kAnySplit},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, kAnySplit},
    {CHART_PLUS_CHART_VIEW_PRIORITY, kAnySplit},
    {XMWEATHER_VIEW_PRIORITY, kAnySplit},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, kAnySplit},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
};

void unregister_in(LANG_TEXT* pName, const NavWindow* windows, size_t n) {
    for (size_t i = 0; i < n; ++i)
        U_MENU_bUnregisterHotMenuItem(pName, windows[i].view, windows[i].split);
}

} // namespace

void T_NAV_vSetupAISMenuItems(void) {
    if (s_bAISMenusRegistered) return;
    U_MENU_bRegisterMainSubMenu(&lang::AIS, &lang::Accessories_tab, MENU_AIS, kAisSubMenu,
                                kAisSubMenu, nullptr, 1, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Tracking_Target, &lang::AIS, nullptr,
                                        MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2, kTrackingTexts,
                                        kOffOnValues, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::CPA_Limits, &lang::AIS, nullptr, MENU_AIS_CPA_LIMIT,
                                      nav_manager().pfAisCPALimit, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Target_List, &lang::AIS, nullptr, MENU_AIS_TARGET_LIST,
                                      nav_manager().pfAisTargetList, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(&lang::Target_Course_Line, &lang::AIS, nullptr,
                                      MENU_AIS_COURSE_LINE, FCID("STCL"), kCourseLine, &lang::Off,
                                      &lang::Course_Line_Top, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::MMSI_Label, &lang::AIS, nullptr,
                                        MENU_AIS_LABEL_OPTION, FCID("SLBL"), 2, kLabelTexts,
                                        kOffOnValues, M_BASIC);
    nav_chart().pfAddNearestTargetVessel();
    T_RADAR_vSetAisConnected(TRUE);
    s_bAISMenusRegistered = TRUE;
}

BOOLEAN T_NAV_bAISMenusRegistered(void) {
    return s_bAISMenusRegistered;
}

BOOLEAN navengine::is_chart_cursor_pane(S32 view, S32 split) {
    for (const CursorPane& p : kCursorPanes)
        if (p.view == view && (p.split == kAnySplit || p.split == split)) return TRUE;
    return FALSE;
}

void T_NAV_vRegisterChartDetailMenuItem(void) {
    constexpr const MENU_ROW& kDetail = chart_rows::row(FCID("SCDL"));
    unregister_menu_row(kDetail);
    U32 ipcs = 0;
    if (db_read_valid_u32(FCID("IPCS"), &ipcs) && ipcs == 1) {
        nav_chart().pfSetupCustomChartLayerMenu(FALSE);
        return;
    }
    // "Custom", the last choice, only while custom layers can be set.
    const BOOLEAN custom = nav_chart().pfIsCustomLayerNeeded();
    MENU_CHOICE_LIST choices = kDetail.choices;
    if (!custom) --choices.count;
    register_menu_row_choices(kDetail, choices);
    U32 scdl = 0;
    nav_chart().pfSetupCustomChartLayerMenu(custom && db_read_valid_u32(FCID("SCDL"), &scdl) &&
                                            scdl == 4);
}

void T_NAV_vRegisterWaypointAndRouteMenuItems(void) {
    U_MENU_bUnregisterMainMenuItem(&lang::Waypoints, &lang::Nav);
    U_MENU_bUnregisterMainMenuItem(&lang::Routes, &lang::Nav);
}

void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove) {
    static constexpr const MENU_ROW* kAlarms[] = {&nav_rows::row(FCID("SNAO")),
                                                  &nav_rows::row(FCID("SNAA"))};
    for (const MENU_ROW* row : kAlarms) {
        if (bRemove)
            unregister_menu_row(*row);
        else
            register_menu_row(*row);
    }
}

void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {
    const BOOLEAN items = T_NAV_bWaypointsExist() ||
                          (U_NAV_QUILLON_bIsQuillonConnectedBefore() && T_NAV_TWR_bLorpathExist());
    if (!items) {
        if (s_bCursorToWaypointMenuCreated) T_NAV_vUnregister_CursorTo_Waypoint_Menu();
        return;
    }
    if (s_bCursorToWaypointMenuCreated) return;
    const BOOLEAN points = db_flag(FCID("IPNE"));
    LANG_TEXT* title = points ? &lang::Cursor_To : &lang::Cursor_To_Waypoint;
    MENU_ACTION_FP fn = points ? T_NAV_vSelectTWRPointToCursorTo : T_NAV_vSelectWaypointToCursorTo;
    for (const NavWindow& w : s_aChartViews)
        U_MENU_bRegisterHotActionMenu(title, &CursorTo_icon, MENU_CURSOR_WAYPOINT, fn, FALSE,
                                      M_BASIC, w.view, w.split);
    s_pCursorToWaypointMenuName = title;
    s_bCursorToWaypointMenuCreated = TRUE;
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void) {
    if (s_pCursorToWaypointMenuName) unregister_in(s_pCursorToWaypointMenuName, s_aChartViews, 9);
    s_pCursorToWaypointMenuName = nullptr;
    s_bCursorToWaypointMenuCreated = FALSE;
}

BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void) {
    return s_bCursorToWaypointMenuCreated;
}

void T_NAV_vSelectWaypointToCursorTo(void) {
    if (!nav_manager().pfSelectWaypointSetup(T_NAV_vCursorToWaypoint, nullptr,
                                             &lang::Select_Waypoint_To_Cursor_To, 1)) {
        T_NAV_vSetNavUIError(&lang::No_Saved_Waypoints);
        click(FALSE);
        return;
    }
    click(TRUE);
}

// Refusals of the list are not told: the user hears the good click either way.
void T_NAV_vSelectTWRPointToCursorTo(void) {
    nav_manager().pfSelectTWRPointSetup(T_NAV_vCursorToTWRPoint, nullptr,
                                        &lang::Select_Point_To_Cursor_To, 1, FALSE);
    click(TRUE);
}

void T_NAV_vSelectPointToGoTo(void) {
    if (T_NAV_bIsMOBInProgress()) {
        T_NAV_vSetNavUINoteWithTimeout(&lang::MOB_In_Progress, nullptr, 2, FALSE);
        click(FALSE);
        return;
    }
    const BOOLEAN paths = U_NAV_QUILLON_bIsQuillonConnectedBefore() && T_NAV_TWR_bLorpathExist();
    if (!T_NAV_bWaypointsExist() && !paths) {
        T_NAV_vSetNavUIError(&lang::No_Saved_Waypoints);
        click(FALSE);
        return;
    }
    if (!nav_manager().pfSelectTWRPointSetup(T_NAV_vGoToPoint, nullptr,
                                             &lang::Select_Point_To_Go_To, 1, TRUE)) {
        click(FALSE);
        return;
    }
    click(TRUE);
}

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {
    remove_hot_everywhere(&lang::Waypoint_MRC);
    s_bLastWaypointMenuCreated = FALSE;
}

void T_NAV_vUnregister_Current_Traveling_Route_Menu(void) {
    remove_hot_everywhere(&lang::Reverse);
    s_bCurrentActiveRouteMenuCreated = FALSE;
}

void T_NAV_vCheckKeyRegistration(S32 s32View, S32 s32Split) {
    if (s32View == UNKNOWN_VIEW) s32View = U_VIEW_eCurrentView();
    if (s32Split == UNKNOWN_SPLIT) s32Split = U_VIEW_eCurrentSplit();
    if (!navengine::is_chart_cursor_pane(s32View, s32Split)) {
        U_KEYBOARD_bUnregisterKeys(M_NAV, kNavKeys);
        s_bKeysRegistered = FALSE;
        return;
    }
    if (s_bKeysRegistered) return;
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE,
                             NOT_CURSOR_KEY, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bKeysRegistered = TRUE;
}

void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable) {
    if (!bEnable) {
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
        s_bComboViewRegistered = FALSE;
        return;
    }
    if (s_bComboViewRegistered) return;
    U_VIEW_bRegisterLayerSplit(T_N_HISTORY_vDrawSonarSplit, CHART_PLUS_2D_VIEW_PRIORITY,
                               USED_BY_NONE, 0, FCID("SVCO"), TRUE, &lang::Banner_Playback,
                               &lang::Banner_Simulation, &lang::Banner_Simulation,
                               SPLIT_LEFT_WINDOW, FCID("SZCO"));
    nav_chart().pfRegisterChartPane(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SVCO"),
                                    FCID("SZCO"));
    s_bComboViewRegistered = TRUE;
}

void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32TransducerType) {
    if (bEnable) {
        BOOLEAN side = FALSE;
        for (U32 t : kSideImaging)
            side = side || t == u32TransducerType;
        if (side) {
            s_bChartPlusFVViewRegistered = TRUE;
            return;
        }
        s_bChartPlusFVViewRegistered = FALSE;
        if (s_bChartPlusKVViewRegistered) {
            U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_KEELVIEW_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
            U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_KEELVIEW_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
            s_bChartPlusKVViewRegistered = FALSE;
        }
        return;
    }
    // The demonstration states keep their views.
    U32 state = 0;
    if (!db_read_valid_u32(FCID("CCST"), &state) || state == STATE_SIMULATION ||
        state == STATE_POINT_OF_SALE)
        return;
    s_bChartPlusFVViewRegistered = s_bChartPlusKVViewRegistered = FALSE;
}

// The chart views come with the first fix: the chart registers its panes
// and the readouts over them; the combined chart-and-sonar views follow the
// sonar.
void T_NAV_vRegisterChartViews(void) {
    nav_chart().pfRegisterViews();
    // With the sonar on, the combined views follow the transducers; without
    // it they stay as they are.
    if (db_flag(FCID("ISEN"))) {
        T_NAV_vEnableSonar2DDisplays(db_valid_u32(FCID("YST1"), 0) != 0 ? TRUE : FALSE);
        const U32 side = db_valid_u32(FCID("YST3"), 0);
        T_NAV_vEnableSonarAdvancedDisplays(side != 0 ? TRUE : FALSE, side);
    }
}

// The sonar's transducers and its on/off switch decide which combined
// chart-and-sonar views exist.
void T_NAV_vFollowSonarViews(FOURCHARID key, U32 u32Value) {
    if (key == FCID("YST1")) {
        if (u32Value != 0) T_NAV_vEnableSonar2DDisplays(TRUE);
    } else if (key == FCID("YST2") || key == FCID("YST3")) {
        T_NAV_vEnableSonarAdvancedDisplays(u32Value != 0 ? TRUE : FALSE, u32Value);
    } else if (key == FCID("ISEN")) {
        const BOOLEAN on = u32Value != 0 ? TRUE : FALSE;
        T_NAV_vEnableSonar2DDisplays(on && db_valid_u32(FCID("YST1"), 0) != 0 ? TRUE : FALSE);
        const U32 side = db_valid_u32(FCID("YST3"), 0);
        T_NAV_vEnableSonarAdvancedDisplays(on && side != 0 ? TRUE : FALSE, side);
    }
}

namespace navengine {
void reset_items_for_test(void) {
    s_bAISMenusRegistered = s_bCursorToWaypointMenuCreated = s_bLastWaypointMenuCreated = FALSE;
    s_bLastRouteMenuCreated = s_bKeysRegistered = s_bComboViewRegistered = FALSE;
    s_bChartPlusFVViewRegistered = s_bChartPlusKVViewRegistered = FALSE;
    s_pCursorToWaypointMenuName = nullptr;
    reset_cursor_routes_for_test();
    reset_cursor_lorpath_for_test();
}
} // namespace navengine
