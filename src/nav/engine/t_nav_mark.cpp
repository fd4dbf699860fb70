// Marks: the MARK key and the named marks of other tasks save a waypoint at
// the cursor when one is active on a chart, radar or sonar pane, else at the
// boat; the position-hold choices send the autopilot to hold at a waypoint.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_manager_calls.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/l_clock.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_calls.h"
#include "platform/services/t_mmc.h"
#include "radar/client/radar_client.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_menu.h"
#include "unitlink/client/u_peerweave.h"
#include "chart/client/chart_client.h"
#include "nav/engine/t_nav.h"
#include "autopilot/navquery/u_nav_quillon.h"

#include <cmath>
#include <cstring>

using namespace navengine;

namespace {

constexpr U8 kStayvorIcon = WP_ICON_POSITION_HOLD;
constexpr U16 kFirstNetworkId = 3000;
constexpr S32 kBusyNoticeMs = 1000;

std::atomic<BOOLEAN> s_bProcessingData{FALSE};

enum class MarkPlace { Cursor, SonarCursor, Boat, Refused };

// Where a mark made now goes: the active cursor's pane decides.
MarkPlace mark_place(void) {
    BOOLEAN active = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) || !active)
        return MarkPlace::Boat;
    const LAYER_ID view = U_VIEW_eCurrentView();
    const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
    if (T_NAV_bIsMyChartCursorView(view, split) ||
        T_RADAR_bIsMyRadarView(static_cast<U32>(view), static_cast<U32>(split)))
        return MarkPlace::Cursor;
    if (T_N_HISTORY_bIsMyCursorView(view, split) && db_flag(FCID("ICLV")))
        return MarkPlace::SonarCursor;
    return MarkPlace::Refused;
}

BOOLEAN cursor_point(POINT* p) {
    S32 x = 0, y = 0;
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x)) return FALSE;
    *p = POINT{x, y};
    return TRUE;
}

void note_with_waypoint_name(LANG_TEXT* text, U16 id) {
    NavDataLock lock;
    char name[16] = "";
    T_NAV_vCopyWaypointName(id, name, sizeof name);
    T_NAV_vSetNavUINote(text, name, TRUE);
}

// Saves the mark at p; the common end of every mark. bCursor: the cursor
// was active, so the new waypoint becomes the cursor waypoint.
void save_mark(const char* sName, U8 u8Icon, const POINT& p, U16 depth, BOOLEAN bCursor,
               LANG_TEXT* createdNote) {
    const U16 existing = T_NAV_nFindWaypointAtPosition(p.x, p.y, TRUE);
    if (existing != NAV_NO_ID) {
        note_with_waypoint_name(&lang::Waypoint_Already_Exists, existing);
        click(TRUE);
        return;
    }
    const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
    WAYPOINT w = {};
    w.u8Status = WP_KIND_WAYPOINT;
    if (T_NAV_bIsNotSharedLink(group)) w.u8Status |= WP_NOT_SHARED;
    w.u8Icon = u8Icon;
    w.u16Depth = depth;
    w.pt = p;
    if (sName) strncpy(w.sName, sName, 11);
    const U16 id = nav_add_waypoint_to_link(&w);
    if (id == NAV_NO_ID) {
        T_NAV_vSetNavUIError(&lang::No_Waypoints);
        click(FALSE);
        return;
    }
    // The waypoint's file is on the flash; its link may have to wait for
    // room, and then the mark is not said to be created.
    const U32 waits = nav_nvram_wait_mark();
    store_manager().pfSetWaypointVisible(id);
    T_NAV_GROUP_DATA_bAddLink(group, id < kFirstNetworkId ? id : NAV_NO_ID);
    store_manager().pfSetCurrentHighlight(id);
    const bool stored = !nav_nvram_waits_since(waits);
    if (stored)
        note_with_waypoint_name(createdNote, id);
    else
        T_NAV_vSetNavUIError(&lang::No_Waypoints);
    if (bCursor) T_NAV_vUpdateCursorWaypoint(id);
    request_redraw();
    click(stored ? TRUE : FALSE);
}

BOOLEAN hold_within_reach(U16 id) {
    if (U_NAV_QUILLON_bIsWaypointCloseForQuillonNav(id)) return TRUE;
    T_NAV_vSetNavUINoteWithTimeout(&lang::Far_for_Quillon_Navigation, nullptr, 3, FALSE);
    return FALSE;
}

} // namespace

void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                    BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
    POINT p{};
    U16 depth = 0;
    const MarkPlace place = mark_place();
    switch (place) {
    case MarkPlace::Cursor:
        if (!cursor_point(&p)) {
            click(FALSE);
            return;
        }
        break;
    case MarkPlace::SonarCursor: {
        F32 d = 0;
        if (!cursor_point(&p) || !db_read_valid_f32(FCID("ICDP"), &d)) {
            click(FALSE);
            return;
        }
        depth = static_cast<U16>(std::lrint(std::fmin(std::fmax(d, 0.0f), 655.35f) * 100.0));
        break;
    }
    case MarkPlace::Boat:
        if (!boat_position(&p)) {
            // A caller that asks whether a place was found (a screenshot or
            // a recording, saved all the same) tells the user itself: the
            // error and the bad click would stand over its success.
            if (bMarkValid) return;
            T_NAV_vSetNavUIError(&lang::Fix_Required);
            click(FALSE);
            return;
        }
        depth = T_NAV_u16GetDepth();
        break;
    case MarkPlace::Refused:
        click(FALSE);
        return;
    }
    if (bMarkValid) *bMarkValid = TRUE;
    if (ptMark) *ptMark = p;
    save_mark(sWaypointName, u8Icon, p, depth, place != MarkPlace::Boat,
              u8Icon == kStayvorIcon ? &lang::Stayvor_Created : &lang::Waypoint_Created);
}

void T_NAV_vHandleNamedMark(const char* sWaypointName) {
    T_NAV_vHandleNamedMarkWithIcon(sWaypointName, 0, nullptr, nullptr);
}

void T_NAV_vHandleMark(void) {
    U32 icon = 0;
    if (!db_read_valid_u32(FCID("SWDI"), &icon) || icon > 0xFF) icon = 0;
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    T_NAV_vHandleNamedMarkWithIcon(nullptr, static_cast<U8>(icon), nullptr, nullptr);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark) {
    if (!ptMark) return FALSE;
    switch (mark_place()) {
    case MarkPlace::Boat:
        if (boat_position(ptMark)) return TRUE;
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        click(FALSE);
        return FALSE;
    case MarkPlace::Cursor:
        if (cursor_point(ptMark)) return TRUE;
        break;
    case MarkPlace::SonarCursor:
        if (db_exists(FCID("ICDP")) && cursor_point(ptMark)) return TRUE;
        break;
    case MarkPlace::Refused:
        break;
    }
    click(FALSE);
    return FALSE;
}

void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
    const MarkPlace place = mark_place();
    if (place != MarkPlace::Boat) {
        // With a cursor the mark goes where the cursor stands, as any mark.
        POINT p{};
        U16 depth = 0;
        F32 d = 0;
        if (place == MarkPlace::Refused || !cursor_point(&p) ||
            (place == MarkPlace::SonarCursor && !db_read_valid_f32(FCID("ICDP"), &d))) {
            click(FALSE);
            return;
        }
        if (place == MarkPlace::SonarCursor)
            depth = static_cast<U16>(std::lrint(std::fmin(std::fmax(d, 0.0f), 655.35f) * 100.0));
        if (bMarkValid) *bMarkValid = TRUE;
        if (ptMark) *ptMark = p;
        save_mark(sWaypointName, u8Icon, p, depth, TRUE, &lang::Waypoint_Created);
        return;
    }
    if (!ptMark) {
        click(FALSE);
        return;
    }
    if (bMarkValid) *bMarkValid = TRUE;
    save_mark(sWaypointName, u8Icon, *ptMark, depth_cm(), FALSE, &lang::Waypoint_Created);
}

void T_NAV_vStayvorCursorWaypoint(void) {
    const U16 id = T_NAV_nCursorWaypoint();
    if (!hold_within_reach(id)) {
        click(FALSE);
        return;
    }
    U_MENU_vClearMenus();
    if (db_flag(FCID("IPNE")))
        U_QUILLON_vGotoWaypoint(id, TRUE);
    else
        T_NAV_bWaypointToCurrentRoute(id);
    click(TRUE);
}

void T_NAV_vStayvorLastWaypoint(void) {
    const U16 id = static_cast<U16>(db_valid_u32(FCID("CLWC"), NAV_NO_ID));
    if (!hold_within_reach(id)) return;
    U_MENU_vClearMenus();
    if (db_flag(FCID("IPNE"))) {
        U_QUILLON_vGotoWaypoint(id, T_NAV_u8GetWaypointIcon(id) == kStayvorIcon);
    } else if (T_NAV_bWaypointToCurrentRoute(id)) {
        U_PEERWEAVE_u16SendAddToTravelRoute(id);
    }
}

BOOLEAN T_NAV_bIsBusyNotice(void) {
    return s_bProcessingData;
}

void T_NAV_vSetBusyNotice(BOOLEAN notice) {
    s_bProcessingData = notice;
}

void T_NAV_vRefreshBusy(void) {}

void T_NAV_vStartBusy(void) {
    T_NAV_vSetBusyNotice(TRUE);
    U_VIEW_bRegisterLayer(nav_chart().pfDrawBusyNotice, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    T_VIEW_vRequestExpeditedViewUpdate();
    // The notice is to be on screen before the work starts: only the
    // calling task waits, the view task draws meanwhile.
    L_CLOCK_Sleep(kBusyNoticeMs);
}

void T_NAV_vStopBusy(void) {
    T_NAV_vSetBusyNotice(FALSE);
    U_VIEW_bUnRegisterLayer(NOTE_LAYER);
}
