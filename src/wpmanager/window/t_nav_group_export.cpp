// Export and navigation from the manager: the marked items to the card
// (the card task fetches their ids later) or to the autopilot, and the
// navigation actions on the highlighted item, most of which close the
// manager.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_view.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>

namespace {

// Points of a back-track path are this far apart.
constexpr float kBackTrackSpacingMetres = 10.0f;

U16 s_u16SelectedForExportCount = 0;

void resume(void (*done)(void), GROUP_MGR_MULTI_SELECT_MODE mode) {
    g_wpm.s_FuncPtr_MultiSelectDone = done;
    g_wpm.multiSelectKind = mode;
    wpm::click(true);
}

void T_NAV_GROUP_vDoExportSelectedItems(void) {
    // The card task reads the count in its own time: it is set first.
    s_u16SelectedForExportCount = g_wpm.selectedCount;
    T_NAV_vExportSelectNavData();
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.highlight = 0;
    g_wpm.selectedCount = 0;
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
}

void T_NAV_GROUP_vCancelExportSelectedItems(void) {
    resume(T_NAV_GROUP_vExportSelectedItems, GROUP_MULTI_SELECT_EXPORT);
}

void T_NAV_GROUP_vDoExportSelectedItemsToQuillon(void) {
    const U16 n = g_wpm.selectedCount;
    auto* waypoints = static_cast<U16*>(H_MEMORY_pvMallocNoWait(std::max<U32>(n, 1) * 2));
    auto* paths = static_cast<U16*>(H_MEMORY_pvMallocNoWait(std::max<U32>(n, 1) * 2));
    if (!waypoints || !paths) {
        if (waypoints) H_MEMORY_vFree(waypoints);
        if (paths) H_MEMORY_vFree(paths);
        wpm::click(false);
    } else {
        U16 nW = 0, nP = 0;
        for (U16 i = 0; i < n; ++i) {
            const U16 id = g_wpm.selected[i];
            if (NAV_IS_WAYPOINT_ID(id))
                waypoints[nW++] = id;
            else if (NAV_IS_LORPATH_ID(id))
                paths[nP++] = id & 0x3F;
            else
                break;
        }
        if (nW == g_wpmWaypointsSelected && nP == g_wpmLorpathsSelected) {
            U_QUILLON_vExportToQuillon(nW, waypoints, nP, paths);
            wpm::click(true);
        } else {
            log_me("Selection List doesn't match the counters");
            H_MEMORY_vFree(waypoints);
            H_MEMORY_vFree(paths);
            wpm::click(false);
        }
    }
    wpm::end_run();
}

void T_NAV_GROUP_vCancelExportSelectedItemsToQuillon(void) {
    resume(T_NAV_GROUP_vExportSelectedItemsToQuillon, GROUP_MULTI_SELECT_EXPORT_TO_QUILLON);
}

void chart_view(void) {
    U32 view = 0;
    if (H_DATABASE_bFetchU32(FCID("CVEW"), &view, nullptr, nullptr) && view != CHART_VIEW_PRIORITY)
        H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
}

bool highlighted_waypoint(U16* id) {
    *id = wpm::highlighted_id();
    return NAV_IS_WAYPOINT_ID(*id);
}

void travel(bool reverse) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::route) return;
    if (T_NAV_bIsMOBInProgress()) {
        T_NAV_vSetNavUINoteWithTimeout(&lang::MOB_In_Progress, nullptr, 2, FALSE);
        wpm::click(false);
        return;
    }
    T_NAV_vTravelSelectedRoute(NAV_ROUTE_INDEX(id), 0, reverse ? TRUE : FALSE);
    T_NAV_GROUP_vExitMainWindow();
}

void follow_lorpath(bool toStart) {
    const U16 id = wpm::highlighted_id();
    if (!NAV_IS_LORPATH_ID(id)) return;
    U_QUILLON_vFollowLorpath(id & 0x3F, toStart ? TRUE : FALSE);
    T_NAV_GROUP_vExitMainWindow();
    chart_view();
}

} // namespace

void T_NAV_GROUP_vExportSelectedItems(void) {
    T_NAV_CONF_vSetup(&lang::Chartplotter_save, T_NAV_GROUP_vDoExportSelectedItems,
                      T_NAV_GROUP_vCancelExportSelectedItems);
    wpm::click(true);
}

SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pExport) {
    if (!pExport) return pExport;
    const U16 n = std::min<U16>(s_u16SelectedForExportCount, NAV_MAX_WAYPOINTS);
    pExport->SelectedExportCount = n;
    std::copy_n(g_wpm.selected, n, pExport->SelectedExportIDs);
    s_u16SelectedForExportCount = 0;
    return pExport;
}

void T_NAV_GROUP_vExportSelectedItemsToQuillon(void) {
    T_NAV_CONF_vSetup(&lang::Overwrite_Quillon, T_NAV_GROUP_vDoExportSelectedItemsToQuillon,
                      T_NAV_GROUP_vCancelExportSelectedItemsToQuillon);
    wpm::click(true);
}

void T_NAV_GROUP_vWaypointGoTo(S32) {
    U16 id;
    if (!highlighted_waypoint(&id)) return;
    T_NAV_vGoToWaypoint(id);
    T_NAV_GROUP_vExitMainWindow();
}

void T_NAV_GROUP_vWaypointCursorTo(S32) {
    U16 id;
    if (!highlighted_waypoint(&id)) return;
    T_NAV_vCursorToWaypoint(id);
    T_NAV_GROUP_vExitMainWindow();
    chart_view();
}

void T_NAV_GROUP_vWaypointTarget(S32) {
    U16 id;
    if (!highlighted_waypoint(&id)) return;
    T_NAV_vTargetWaypoint(id);
    T_NAV_GROUP_vExitMainWindow();
}

void T_NAV_GROUP_vWaypointGrid(S32) {
    U16 id;
    if (!highlighted_waypoint(&id)) return;
    T_NAV_vGridWaypoint(id);
    T_NAV_GROUP_vExitMainWindow();
}

void T_NAV_GROUP_vTravelRouteForward(S32) {
    travel(false);
}

void T_NAV_GROUP_vTravelRouteReverse(S32) {
    travel(true);
}

void T_NAV_GROUP_vNavToLorpathStart(S32) {
    follow_lorpath(true);
}

void T_NAV_GROUP_vNavToLorpathEnd(S32) {
    follow_lorpath(false);
}

void T_NAV_GROUP_vBackTrack(S32) {
    log_me("BackTrack is called");
    T_NAV_TWR_vCreateBackTrackLpth(kBackTrackSpacingMetres);
}
