// Multi-select runs: the "Select Multiple and . . ." entries that start
// marking, the done call-backs' cancel actions that resume it, the deletion
// of the marked items, the "Select All and. . ." entries that hand over to
// the engine or the unit link, the busy notice of long operations, and the
// bulk runs that batch share and lock changes for the unit link.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "nav/note/t_nav_note.h"

#include <cstdio>
#include <cstring>

namespace {

// Long enough for the view task to draw the notice before the work holds
// the store.

struct Bulk {
    U8 mode = 0;
    U8 wptFlag[NAV_MAX_WAYPOINTS] = {};
    U8 rtFlag[NAV_MAX_ROUTES] = {};
    U16 wptDelete[NAV_MAX_WAYPOINTS] = {};
    U16 rtDelete[NAV_MAX_ROUTES] = {};
};
Bulk s_bulk;

struct Entry {
    GROUP_MGR_MULTI_SELECT_MODE mode;
    LANG_TEXT* low;
    LANG_TEXT* word;
    void (*done)(void);
    bool hideUpdate;
};

void start_run(const Entry& e) {
    g_wpm.selectedCount = 0;
    g_wpm.mode = MODE_MULTI_SELECT;
    g_wpm.highlight = 0;
    g_wpm.input = STATE_ITEM_LIST;
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(e.low));
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s %s",
             wpm::text(&lang::Select_items_to), wpm::text(e.word));
    g_wpm.s_FuncPtr_MultiSelectDone = e.done;
    g_wpm.multiSelectKind = e.mode;
    if (e.hideUpdate) T_NAV_vActivateUpdateHideStatus();
}

// Whether the browsed directory exists and is shared; for the root, the
// run may start whatever its flag.
bool browsed_shared(bool* exists) {
    const U16 d = g_wpm.currentGroup;
    if (const GROUP_HEADER_V1* h = wpm::group_header(d)) {
        *exists = true;
        return (h->u8Status & WP_NOT_SHARED) == 0;
    }
    if (const ROUTE* r = wpm::route_of(d)) {
        *exists = true;
        return (r->u32Word & RT_NOT_SHARED) == 0;
    }
    *exists = false;
    return false;
}

void resume(void (*done)(void), GROUP_MGR_MULTI_SELECT_MODE mode) {
    g_wpm.s_FuncPtr_MultiSelectDone = done;
    g_wpm.multiSelectKind = mode;
}

bool live(U16 i) {
    return g_wpm.selected[i] != NAV_NO_ID && g_wpm.selectedParent[i] != NAV_NO_ID;
}

bool entry_in_use(U16 i, bool pathNav, bool targetNav) {
    const U16 id = g_wpm.selected[i];
    switch (wpm::kind_of(id)) {
    case WpmKind::route:
        return targetNav && T_NAV_bIsRouteActive(NAV_ROUTE_INDEX(id));
    case WpmKind::waypoint:
    case WpmKind::peer:
        return targetNav && T_NAV_bWaypointUsedInRoute(id, T_NAV_pGetCurrentRoute());
    case WpmKind::lorpath:
        return pathNav && T_NAV_QUILLON_bIsLorpathUnderNavigation(id & 0x3F);
    default:
        return false;
    }
}

bool selected_items_used_in_nav(void) {
    if (g_wpm.selectedCount == 0) return false;
    const bool pathNav = U_NAV_QUILLON_bIsLorpathNavActive() != FALSE;
    U32 inip = 0;
    H_DATABASE_bFetchU32(FCID("INIP"), &inip, nullptr, nullptr);
    const bool targetNav = (inip & 0xFF) != 0;
    if (!pathNav && !targetNav) return false;
    for (U16 i = 0; i < g_wpm.selectedCount; ++i)
        if (live(i) && entry_in_use(i, pathNav, targetNav)) return true;
    return false;
}

void reenter_browsed(void) {
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
}

void delete_selected_items(void) {
    if (selected_items_used_in_nav()) {
        T_NAV_vSetNavUINote(&lang::Selected_Data_In_Use, nullptr, FALSE);
        wpm::click(false);
        resume(T_NAV_GROUP_vDeleteSelectedConfirm, GROUP_MULTI_SELECT_DELETE);
        return;
    }
    T_NAV_GROUP_vInitQuillonDeleteData();
    wpm::start_busy();
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
        const U16 id = g_wpm.selected[i];
        if (id == def && wpm::group_header(def)) {
            T_NAV_vSetNavUINoteWithTimeout(&lang::Delete_Default_Group, nullptr, 2, FALSE);
            const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
            T_NAV_GROUP_DATA_bSetDefaultGroup(root);
            H_DATABASE_bUpdateValueU32(FCID("SNDG"), root, P_NORMAL);
        }
        if (live(i)) T_NAV_GROUP_DATA_bRemoveLink(g_wpm.selectedParent[i], id);
    }
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    wpm::end_run();
    wpm::stop_busy();
    T_NAV_vActivateUpdateHideStatus();
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
}

void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void) {
    resume(T_NAV_GROUP_vDeleteSelectedConfirm, GROUP_MULTI_SELECT_DELETE);
    wpm::click(true);
}

// One past the highest index flagged with the run's mode.
template <size_t N> U16 flagged_extent(const U8 (&flags)[N], U8 mode) {
    for (size_t i = N; i > 0; --i)
        if (flags[i - 1] == mode) return static_cast<U16>(i);
    return 0;
}

bool route_listable(const ROUTE* r) {
    return r && RT_COUNT(r) > 0 && r->u32DateTime != 0;
}

bool shared_route_gone(U16 index) {
    const ROUTE* r = index < NAV_MAX_ROUTES ? T_NAV_pGetRoute(index) : nullptr;
    return !route_listable(r) || (r->u32Word & RT_NOT_SHARED) != 0;
}

bool permanent(const WAYPOINT* w) {
    return w && (WP_KIND(w) == WP_KIND_WAYPOINT || WP_KIND(w) == WP_KIND_MOB);
}

bool shared_waypoint_gone(U16 id) {
    const WAYPOINT* w = NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr;
    return !permanent(w) || WP_IS_LOCKED(w);
}

BOOLEAN* route_list(U8 m, U16* pCount) {
    const U16 n = flagged_extent(s_bulk.rtFlag, m);
    *pCount = n;
    if (n == 0) return nullptr;
    auto* list = static_cast<BOOLEAN*>(H_MEMORY_pvMalloc(n));
    memset(list, 0, n);
    for (U16 i = 0; i < n; ++i) {
        if (s_bulk.rtFlag[i] != m) continue;
        const ROUTE* r = T_NAV_pGetRoute(i);
        if (!route_listable(r)) continue;
        const bool locked = (r->u32Word & RT_NOT_SHARED) != 0;
        if (m == 1 && !locked) {
            list[i] = 1;
            U_PEERWEAVE_vIncOfflineOperation();
        } else if (m == 2 && locked && s_bulk.rtDelete[i] != NAV_NO_ID &&
                   shared_route_gone(s_bulk.rtDelete[i])) {
            list[i] = 2;
            U_PEERWEAVE_vIncOfflineOperation();
        }
    }
    return list;
}

BOOLEAN* waypoint_list(U8 m, U16* pCount) {
    const U16 n = flagged_extent(s_bulk.wptFlag, m);
    *pCount = n;
    if (n == 0) return nullptr;
    auto* list = static_cast<BOOLEAN*>(H_MEMORY_pvMallocNoWait(n));
    if (!list) return nullptr;
    memset(list, 0, n);
    for (U16 i = 0; i < n; ++i) {
        if (s_bulk.wptFlag[i] != m) continue;
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (!permanent(w)) continue;
        if (m == 1 && !WP_IS_LOCKED(w)) {
            list[i] = 1;
            U_PEERWEAVE_vIncOfflineOperation();
        } else if (m == 2 && WP_IS_LOCKED(w) && s_bulk.wptDelete[i] != NAV_NO_ID &&
                   shared_waypoint_gone(s_bulk.wptDelete[i])) {
            list[i] = 2;
            U_PEERWEAVE_vIncOfflineOperation();
        }
    }
    return list;
}

const Entry kDelete{GROUP_MULTI_SELECT_DELETE, &lang::Done, &lang::Waypoint_Delete,
                    T_NAV_GROUP_vDeleteSelectedConfirm, true};

} // namespace

namespace wpm {

void start_busy(void) {
    // Every level the caller holds goes, so the view task can draw the
    // notice; the caller gets all of them back.
    int levels = 0;
    for (;;) {
        const ERC e = L_MUTEX_Unlock(RES_NAV_DATA);
        if (e == 0) {
            ++levels;
            break;
        }
        if (e != -lsMUTEX_NESTED) break;
        ++levels;
    }
    T_NAV_vStartBusy();
    for (int i = 0; i < levels; ++i)
        L_MUTEX_LockWait(RES_NAV_DATA);
}

void stop_busy(void) {
    T_NAV_vStopBusy();
}

void end_run(void) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.selectedCount = 0;
    g_wpm.highlight = 0;
    g_wpm.input = STATE_ITEM_LIST;
    reenter_browsed();
}

BOOLEAN T_NAV_GROUP_bStartBulkMode(U8 mode) {
    memset(s_bulk.wptFlag, 0, sizeof s_bulk.wptFlag);
    memset(s_bulk.rtFlag, 0, sizeof s_bulk.rtFlag);
    std::fill(std::begin(s_bulk.wptDelete), std::end(s_bulk.wptDelete), NAV_NO_ID);
    std::fill(std::begin(s_bulk.rtDelete), std::end(s_bulk.rtDelete), NAV_NO_ID);
    s_bulk.mode = mode;
    U_PEERWEAVE_bEnableSingleSend(FALSE);
    return TRUE;
}

U8 bulk_mode(void) {
    return s_bulk.mode;
}

void flag_waypoint(U16 id, U8 flag, U16 replaced) {
    if (!NAV_IS_OWN_WAYPOINT_ID(id)) return;
    s_bulk.wptFlag[NAV_ID_SLOT(id)] = flag;
    if (replaced != NAV_NO_ID) s_bulk.wptDelete[NAV_ID_SLOT(id)] = replaced;
}

void flag_route(U16 index, U8 flag, U16 replaced) {
    if (index >= NAV_MAX_ROUTES) return;
    s_bulk.rtFlag[index] = flag;
    if (replaced != NAV_NO_ID) s_bulk.rtDelete[index] = replaced;
}

BOOLEAN T_NAV_GROUP_bStopBulkMode(void) {
    const U8 m = s_bulk.mode;
    U_PEERWEAVE_bEnableSingleSend(TRUE);
    U16 nR = 0, nW = 0;
    BOOLEAN* routes = route_list(m, &nR);
    BOOLEAN* waypoints = waypoint_list(m, &nW);
    U_PEERWEAVE_u16SendStorageUpdate();
    T_NAV_TWR_vHashWaypoints();
    if (routes && waypoints)
        T_GATEWAY_NAV_vStartBulkShare(nR, routes, nW, waypoints);
    else if (waypoints)
        T_GATEWAY_NAV_vStartBulkWayptShare(nW, waypoints);
    else if (routes)
        T_GATEWAY_NAV_vStartBulkRouteShare(nR, routes);
    s_bulk.mode = 0;
    return TRUE;
}

} // namespace wpm

void T_NAV_GROUP_vSelectMultipleAndDelete(S32) {
    start_run(kDelete);
}

void T_NAV_GROUP_vSelectMultipleAndExport(S32) {
    start_run({GROUP_MULTI_SELECT_EXPORT, &lang::Export_Selected, &lang::Wpm_Export,
               T_NAV_GROUP_vExportSelectedItems, false});
}

void T_NAV_GROUP_vSelectMultipleAndDuplicate(S32) {
    start_run({GROUP_MULTI_SELECT_DUPLICATE, &lang::Paste_here, &lang::Duplicate,
               T_NAV_GROUP_vCopySelectedItems, true});
}

void T_NAV_GROUP_vSelectMultipleAndMove(S32) {
    start_run({GROUP_MULTI_SELECT_MOVE, &lang::Paste_here, &lang::Move_Choice,
               T_NAV_GROUP_vCutSelectedItems, true});
}

void T_NAV_GROUP_vSelectMultipleAndShare(S32) {
    bool exists = false;
    const bool shared = browsed_shared(&exists);
    if (!shared && g_wpm.currentGroup != T_NAV_GROUP_DATA_nGetRootGroup()) {
        T_NAV_vSetNavUINote(&lang::Cannot_be_shared, nullptr, FALSE);
        return;
    }
    start_run({GROUP_MULTI_SELECT_SHARE, &lang::Done, &lang::Wpm_Share,
               T_NAV_GROUP_vShareSelectedItems, false});
}

void T_NAV_GROUP_vSelectMultipleAndLock(S32) {
    bool exists = false;
    const bool shared = browsed_shared(&exists);
    if (exists && shared && g_wpm.currentGroup != T_NAV_GROUP_DATA_nGetRootGroup()) {
        T_NAV_vSetNavUINote(&lang::Cannot_be_locked, nullptr, FALSE);
        return;
    }
    start_run({GROUP_MULTI_SELECT_LOCK, &lang::Done, &lang::Wpm_Lock,
               T_NAV_GROUP_vNoShareSelectedItems, false});
}

void T_NAV_GROUP_vSelectMultipleAndShow(S32) {
    start_run({GROUP_MULTI_SELECT_SHOW, &lang::Done, &lang::Wpm_Show,
               T_NAV_GROUP_vShowSelectedItems, false});
}

void T_NAV_GROUP_vSelectMultipleAndHide(S32) {
    start_run({GROUP_MULTI_SELECT_HIDE, &lang::Done, &lang::Wpm_Hide,
               T_NAV_GROUP_vHideSelectedItems, false});
}

void T_NAV_GROUP_vSelectMultipleAndExportToQuillon(S32) {
    start_run({GROUP_MULTI_SELECT_EXPORT_TO_QUILLON, &lang::Export_Selected_to_Quillon,
               &lang::Export_to_Quillon, T_NAV_GROUP_vExportSelectedItemsToQuillon, false});
    g_wpmWaypointsSelected = 0;
    g_wpmLorpathsSelected = 0;
    // The limit of each kind, as marking enforces it.
    char n[8];
    snprintf(n, sizeof n, "%2d", 16);
    const char* tpl = wpm::text(&lang::Select_upto_for_Quillon);
    char out[256];
    size_t o = 0;
    int replaced = 0;
    for (const char* p = tpl; *p && o + 3 < sizeof out; ++p) {
        if (replaced < 2 && p[0] == '#' && p[1] == '#') {
            out[o++] = n[0];
            out[o++] = n[1];
            ++p;
            ++replaced;
        } else {
            out[o++] = *p;
        }
    }
    out[o] = '\0';
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s", out);
}

void T_NAV_GROUP_vDeleteSelectedConfirm(void) {
    g_wpm.confYes = delete_selected_items;
    g_wpm.confNo = T_NAV_GROUP_vCancelDeleteSelectedItemsEx;
    T_NAV_CONF_vSetup(&lang::Confirm_deletion, T_NAV_GROUP_vNavConfYes, T_NAV_GROUP_vNavConfNo);
}

void T_NAV_GROUP_vSelectAllAndDelete(S32) {
    T_NAV_vDeleteAllNavData();
}

void T_NAV_GROUP_vSelectAllAndDeleteShared(S32) {
    T_GATEWAY_NAV_vDeleteSharedNavData();
}

void T_NAV_GROUP_vSelectAllAndExport(S32) {
    T_NAV_vExportAllNavData();
}
