// Go-to: the GOTO key and the go-to menu actions start navigation to the
// waypoint under the cursor, the cursor position (a temporary waypoint is
// made there), the last created waypoint, a point picked from a list or a
// recorded path near the cursor. With autopilot navigation off the go-to
// becomes the current route and is announced to the linked unit; with it on
// the request goes to the autopilot once the place is within its reach.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_contour.h"

#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_store.h"
#include "radar/client/radar_client.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/client/u_menu.h"
#include "unitlink/client/u_peerweave.h"
#include "chart/client/chart_client.h"
#include "nav/engine/t_nav_items.h"

#include <cstdio>

using namespace navengine;

namespace {

constexpr int kFarNoteTicks = 3;
constexpr int kMobNoteTicks = 2;

// The GOTO key was pressed in a sonar view with a sonar cursor, which has
// no waypoint or path under it.
BOOLEAN s_bSonarCursorView = FALSE;

// The common step of every waypoint go-to.
void waypoint_goto(U16 id, BOOLEAN bClick) {
    if (db_flag(FCID("IPNE"))) {
        U_QUILLON_vGotoWaypoint(id, T_NAV_u8GetWaypointIcon(id) == WP_ICON_POSITION_HOLD);
        if (bClick) click(TRUE);
        return;
    }
    if (T_NAV_bWaypointToCurrentRoute(id)) {
        U_PEERWEAVE_u16SendAddToTravelRoute(id);
        if (bClick) click(TRUE);
    } else if (bClick) {
        click(FALSE);
    }
}

void far_note(void) {
    T_NAV_vSetNavUINoteWithTimeout(&lang::Far_for_Quillon_Navigation, nullptr, kFarNoteTicks,
                                   FALSE);
    click(FALSE);
}

// The go-to choices for a cursor waypoint that stored routes pass through.
void open_route_choices(const S32 routes[5]) {
    int n = 0;
    for (int i = 0; i < 5; ++i)
        n += routes[i] >= 0;
    S32 travelled = -1;
    db_read_valid_s32(FCID("CCRT"), &travelled);
    if (n == 1) {
        static LANG_TEXT* const kChoices[] = {&lang::Go_To_Point, &lang::Forward_from_Point,
                                              &lang::Reverse_from_Point, &lang::Travel_Forward,
                                              &lang::Travel_Reverse};
        S32 only = -1;
        for (int i = 0; i < 5; ++i)
            if (routes[i] >= 0) only = routes[i];
        U_MENU_ActivateInfoMenu(&lang::GoTo_Menu, kChoices, only == travelled ? 3 : 5);
    } else {
        static LANG_TEXT* const kSlots[] = {&lang::Route0, &lang::Route1, &lang::Route2,
                                            &lang::Route3, &lang::Route4};
        static LANG_TEXT* const kNavSlots[] = {&lang::Route0_Nav, &lang::Route1_Nav,
                                               &lang::Route2_Nav, &lang::Route3_Nav,
                                               &lang::Route4_Nav};
        // The menu task reads the list after this returns; only the
        // navigation task's GOTO key fills it.
        static LANG_TEXT* entries[6];
        entries[0] = &lang::Go_To_Point;
        U8 k = 1;
        for (int i = 0; i < 5; ++i)
            if (routes[i] >= 0) entries[k++] = routes[i] == travelled ? kNavSlots[i] : kSlots[i];
        U_MENU_ActivateInfoMenu(&lang::GoTo_Menu, entries, k);
    }
    click(TRUE);
}

void open_lorpath_menu(U16 path) {
    click(TRUE);
    T_NAV_vUpdateCursorLorpath(path);
    char title[16] = "";
    {
        NavDataLock lock;
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeader(path);
        if (h) snprintf(title, sizeof title, "%.12s", h->sName);
    }
    U_MENU_bRegisterFloatingMenu(&lang::Navigate_Lorpath, T_NAV_vHandleGoTo_GoToCursorPosition,
                                 nullptr, TRUE, title);
    U_MENU_bRegisterFloatingMenuActionExtItem(&lang::Navigate_Lorpath, &lang::Navigate_To_Start,
                                              nullptr, TRUE, FALSE, MENU_LPTH_NAV_TO_START,
                                              T_NAV_vGoToCursorLorpath_NavToStart, FALSE, M_BASIC);
    U_MENU_bRegisterFloatingMenuActionExtItem(&lang::Navigate_Lorpath, &lang::Navigate_To_End,
                                              nullptr, TRUE, FALSE, MENU_LPTH_NAV_TO_STOP,
                                              T_NAV_vGoToCursorLorpath_NavToEnd, FALSE, M_BASIC);
    U_MENU_bRegisterFloatingMenuActionExtItem(&lang::Navigate_Lorpath, &lang::GoTo_Position,
                                              nullptr, FALSE, FALSE, MENU_FOLLOW_CONTOUR,
                                              T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
    U_MENU_ActivateFloatingMenu(&lang::Navigate_Lorpath);
}

} // namespace

namespace navengine {
void reset_goto_for_test(void) {
    s_bSonarCursorView = FALSE;
}
} // namespace navengine

void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick) {
    U16 id = static_cast<U16>(nCursorWaypoint);
    if (nCursorWaypoint == NAV_NO_ID) {
        S32 x = 0, y = 0;
        if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x)) {
            if (bSignalKeyClick) click(FALSE);
            return;
        }
        WAYPOINT w = {};
        w.u8Status = WP_KIND_TEMPORARY;
        w.pt = POINT{x, y};
        id = T_NAV_nAddWaypoint(&w, FALSE);
        if (id == NAV_NO_ID) {
            T_NAV_vSetNavUIError(&lang::No_Waypoints);
            if (bSignalKeyClick) click(FALSE);
            return;
        }
        if (!s_bSonarCursorView) T_NAV_vUpdateCursorWaypoint(id);
    }
    waypoint_goto(id, bSignalKeyClick);
}

void T_NAV_vHandleGoTo_GoToCursorPosition(void) {
    contour_leave_pick();
    T_NAV_vHandleGoTo_Waypoint(T_NAV_nCursorWaypoint(), TRUE);
}

void T_NAV_vGoToWaypointInMenu(void) {
    const U16 id = T_NAV_nCursorWaypoint();
    if (id != NAV_NO_ID) T_NAV_vHandleGoTo_Waypoint(id, TRUE);
}

void T_NAV_vGoToWaypoint(U32 nIndex) {
    waypoint_goto(static_cast<U16>(nIndex), TRUE);
    request_redraw();
}

void T_NAV_vGoToLastWaypoint(void) {
    waypoint_goto(static_cast<U16>(db_valid_u32(FCID("CLWC"), NAV_NO_ID)), TRUE);
    request_redraw();
    click(TRUE);
}

void T_NAV_vGoToPoint(const ST_POINT_TYPE_INDEX* pEntry) {
    if (!pEntry) {
        click(FALSE);
        return;
    }
    const U16 index = TWR_INDEX(pEntry);
    const U32 type = TWR_TYPE(pEntry);
    const BOOLEAN forward = TWR_ROUTE_START_END(pEntry) == 2;
    if (!db_flag(FCID("IPNE"))) {
        if (type == TWR_TYPE_WAYPOINT) {
            waypoint_goto(index, TRUE);
        } else if (type == TWR_TYPE_ROUTE) {
            // The travel clicks good or bad itself: a second, bad click
            // after it would tell a started route as refused.
            T_NAV_vTravelSelectedRoute(index, 0, forward ? FALSE : TRUE);
        } else {
            click(FALSE);
        }
    } else if (type == TWR_TYPE_WAYPOINT) {
        if (U_NAV_QUILLON_bIsWaypointCloseForQuillonNav(index))
            waypoint_goto(index, TRUE);
        else
            far_note();
    } else if (type == TWR_TYPE_LORPATH) {
        T_NAV_vSetLorpathClosest(index);
        if (U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(index)) {
            U_QUILLON_vFollowLorpath(index, TWR_LORPATH_START_END(pEntry) == 1);
            click(TRUE);
        } else {
            far_note();
        }
    } else if (type == TWR_TYPE_ROUTE) {
        U_QUILLON_vFollowRoute(index, forward ? FALSE : TRUE);
        click(TRUE);
    } else {
        click(FALSE);
    }
    request_redraw();
}

void T_NAV_vHandleGoTo(void) {
    if (T_NAV_bIsMOBInProgress()) {
        T_NAV_vSetNavUINoteWithTimeout(&lang::MOB_navigation_in_progress, nullptr, kMobNoteTicks,
                                       FALSE);
        click(FALSE);
        return;
    }
    POINT boat{};
    if (!boat_position(&boat)) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        click(FALSE);
        return;
    }
    const LAYER_ID view = U_VIEW_eCurrentView();
    const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
    s_bSonarCursorView = T_N_HISTORY_bIsMyCursorView(view, split);
    const BOOLEAN cursorPane =
        T_NAV_bIsMyChartCursorView(view, split) || s_bSonarCursorView ||
        T_RADAR_bIsMyRadarView(static_cast<U32>(view), static_cast<U32>(split));
    if (!cursorPane || !db_flag(FCID("ICAC"))) {
        T_NAV_vSelectPointToGoTo();
        return;
    }
    // A go-to needs the cursor's position.
    S32 cx = 0, cy = 0;
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &cy, &cx)) {
        click(FALSE);
        return;
    }
    U16 path = NAV_NO_ID, wp = NAV_NO_ID;
    if (!s_bSonarCursorView) {
        if (db_flag(FCID("IPUF"))) path = T_NAV_nNearByCursorLorpath();
        wp = T_NAV_nCursorWaypoint();
    }
    const BOOLEAN autopilot = db_flag(FCID("IPNE"));
    if (autopilot && wp == NAV_NO_ID && path != NAV_NO_ID) {
        if (!U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(path)) {
            far_note();
            return;
        }
    } else if (autopilot) {
        // The cursor keeps its distance from the boat (ICBD) as it moves; the
        // autopilot's reach is judged on that.
        if (db_valid_u32(FCID("INIP"), 0) == 0 &&
            !U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav()) {
            far_note();
            return;
        }
    } else if (path != NAV_NO_ID && db_flag(FCID("IPUF"))) {
        T_NAV_vSetNavUINoteWithTimeout(&lang::Cannot_Follow_Lorpath, nullptr, kFarNoteTicks, FALSE);
        click(FALSE);
        return;
    }

    if (wp != NAV_NO_ID) {
        S32 routes[5] = {-1, -1, -1, -1, -1};
        {
            NavDataLock lock;
            T_NAV_vGetRoutesUsingWaypoint(wp, routes);
        }
        BOOLEAN any = FALSE;
        for (S32 r : routes)
            any = any || r >= 0;
        if (any)
            open_route_choices(routes);
        else
            T_NAV_vHandleGoTo_Waypoint(wp, TRUE);
        request_redraw();
        return;
    }
    if (path != NAV_NO_ID) {
        open_lorpath_menu(path);
        return;
    }
    // Nothing under the cursor: with autopilot navigation a contour there
    // may be followed; otherwise the go-to is to the cursor position.
    contour_goto_at_cursor(POINT{cx, cy}, s_bSonarCursorView);
}
