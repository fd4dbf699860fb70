// The two deletions in bulk: all shared data (ordered through the unit link)
// and everything (the user's wipe, the PC link's and the factory test's clear).
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/u_convert.h"
#include "lang/navstore.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_network.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/window/t_nav_group.h"

#include <cstring>

namespace {

// The waypoints other parts of the unit point at; each is removed after a
// bulk deletion only when it was among the deleted.
struct MarkedWaypoints {
    bool cursor = false;
    bool lastCreated = false;
    bool target = false;
    bool grid = false;
};

// Which of the marked waypoints lie in slots that `deleted` selects.
template <typename Deleted> MarkedWaypoints note_marked(Deleted deleted) {
    MarkedWaypoints m;
    const auto hit = [&](FOURCHARID key) {
        U32 v = 0;
        if (!H_DATABASE_bFetchU32(key, &v, nullptr, nullptr)) return false;
        return v < static_cast<U32>(NAV_MAX_WAYPOINTS) && deleted(static_cast<U16>(v));
    };
    m.cursor = hit(FCID("ICWP"));
    m.lastCreated = hit(FCID("CLWC"));
    m.target = hit(FCID("ITWP"));
    m.grid = hit(FCID("IGWP"));
    return m;
}

void clear_marked(const MarkedWaypoints& m) {
    if (m.cursor) store_engine().pfUpdateCursorWaypoint(NAV_NO_ID);
    if (m.lastCreated) store_engine().pfUnregisterLastWaypointMenu();
    if (m.target) store_engine().pfRemoveTargetNow();
    if (m.grid) store_engine().pfRemoveGridNow();
}

bool is_permanent_shared(const WAYPOINT* w) {
    const U8 kind = WP_KIND(w);
    return (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) && !WP_IS_LOCKED(w);
}

// Frees a used slot of table 0 in memory (kind cleared, hide and lock bits
// kept) with its counts; the flash file is the caller's.
void free_own_slot(S32 i) {
    WAYPOINT* w = nav_own(i);
    const U8 kind = WP_KIND(w);
    WP_SET_KIND(w, WP_KIND_FREE);
    --g_nav.s_nWaypointsUsed[0];
    if (g_nav.s_nMaxUsedWaypointIndex[0] == i + 1) g_nav.s_nMaxUsedWaypointIndex[0] = i;
    g_nav.s_WaypointHashTable[i] = 0;
    if (kind == WP_KIND_TEMPORARY) return;
    if (WP_IS_LOCKED(w))
        --g_nav.s_nNumberLockedWaypoints;
    else
        --g_nav.s_nNumberSharedWaypoints;
}

} // namespace

void T_NAV_TWR_vDeleteSharedNavData(void) {
    NAV_LOCK();
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    const MarkedWaypoints marked =
        note_marked([](U16 slot) { return is_permanent_shared(nav_own(slot)); });

    // Locked routes keep their points: those points become locked first.
    for (const ROUTE& r : g_nav.s_Route) {
        if (!RT_IS_LOCKED(&r) || RT_COUNT(&r) == 0) continue;
        for (U32 k = 0; k < RT_POINTS(&r); ++k)
            if (r.anWaypoint[k] < NAV_MAX_WAYPOINTS) T_NAV_vLockWaypoint(r.anWaypoint[k], FALSE);
    }

    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        ROUTE* r = &g_nav.s_Route[i];
        if (RT_IS_LOCKED(r) || RT_COUNT(r) == 0) continue;
        T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), FALSE);
        memset(&g_nav.s_RouteBackup[i], 0, sizeof(ROUTE));
        g_nav.s_RouteHashTable[i] = 0;
        --g_nav.s_nRoutesUsed;
        store_manager().pfDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                                      static_cast<U16>(NAV_ID_ROUTE_BASE + i));
        memset(r, 0, sizeof(ROUTE));
    }
    U_PEERWEAVE_vIncOfflineOperation();

    for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[0];) {
        if (!is_permanent_shared(nav_own(i))) {
            ++i;
            continue;
        }
        store_manager().pfDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                                      static_cast<U16>(i));
        T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
        free_own_slot(i);
        ++i;
    }

    U_PEERWEAVE_vIncOfflineOperation();
    T_NAV_ALARM_vSetNavUIRawNote(lang::Shared_WR_Deleted[nCurrentLanguage]);
    // Leaving bulk mode hands the changes to the networked units, rescans
    // duplicates and rebuilds the declutter tables.
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    T_NAV_NETWORK_vEditWaypoint(0, NAV_MAX_WAYPOINTS, nullptr, 0);
    nav_unlock();

    clear_marked(marked);
    store_engine().pfUpdateCursorToWaypointMenuRegistration();
    store_manager().pfRefreshDirectory();
}

void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale) {
    NAV_LOCK();
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    const MarkedWaypoints marked =
        note_marked([](U16 slot) { return WP_IS_WAYPOINT_KIND(WP_KIND(nav_own(slot))); });

    // Each track under its own short hold, so the chart can draw meanwhile.
    nav_unlock();
    for (U16 i = 0; i < NAV_MAX_TRACKS; ++i)
        T_NAV_vDeleteTrack(i, bOverridePointOfSale);
    NAV_LOCK();

    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        LORPATH* p = &g_nav.s_Lorpath[i];
        if (p->tHeader.nCount != 0) {
            T_NAV_NVRAM_vDeleteLorpath(static_cast<U16>(i), bOverridePointOfSale);
            p->tHeader.nCount = 0;
            --g_nav.s_nLorpathsUsed;
        }
        if (i % 5 == 4) store_engine().pfUpdateCursorToWaypointMenuRegistration();
    }

    U_QUILLON_vDeleteAllTWR();
    H_DATABASE_bUpdateValueS32(FCID("SIID"), 0, P_NORMAL);
    // The link is waited for, and given its second, without the store's
    // lock: its task takes that lock to apply what the linked unit sends.
    nav_unlock();
    const bool linkDeletes = U_PEERWEAVE_u16SendDeleteSharedNavData() != 0;
    L_CLOCK_Sleep(1000);
    NAV_LOCK();

    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        ROUTE* r = &g_nav.s_Route[i];
        if (RT_COUNT(r) == 0 && r->u32DateTime == 0) continue;
        g_nav.s_RouteHashTable[i] = 0;
        T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), bOverridePointOfSale);
        memset(&g_nav.s_RouteBackup[i], 0, sizeof(ROUTE));
        memset(r, 0, sizeof(ROUTE));
    }
    g_nav.s_nRoutesUsed = 0;
    g_nav.s_nNumberLockedRoutes = 0;

    U_PEERWEAVE_vIncOfflineOperation();
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);

    bool filesRemoved = false;
    for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[0];) {
        const WAYPOINT* w = nav_own(i);
        const U8 kind = WP_KIND(w);
        if (kind == WP_KIND_FREE) {
            ++i;
            continue;
        }
        if (!filesRemoved && (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB)) {
            T_NAV_NVRAM_vDeleteAllWaypointFiles(bOverridePointOfSale);
            filesRemoved = true;
        }
        free_own_slot(i);
        ++i;
    }
    // Group slots above the used bound go too (the old root's locked chain
    // head sits in slot 2999): the fresh root's 0xCFFF must name its own
    // first locked body, not the old one with its links to deleted items.
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        WAYPOINT* w = nav_own(i);
        if (!WP_IS_GROUP_KIND(WP_KIND(w))) continue;
        memset(w, 0, sizeof *w);
        g_nav.s_WaypointHashTable[i] = 0;
        T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), bOverridePointOfSale);
    }
    g_nav.s_nMaxUsedWaypointIndex[0] = 0;
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, P_NORMAL);
    U_PEERWEAVE_vIncOfflineOperation();
    T_NAV_GROUP_DATA_bBuildRootGroup();
    if (store_manager().pfKeepInputStateMode() == 0) store_manager().pfRefreshData();
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);

    if (linkDeletes) {
        T_GATEWAY_NAV_vStartBulkDeleteAll();
    } else {
        U_PEERWEAVE_u16SendStorageUpdate();
        U_PEERWEAVE_u16SendStorageRequest();
        U_PEERWEAVE_vDecOfflineOperation();
        U_PEERWEAVE_vDecOfflineOperation();
    }

    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    T_NAV_NETWORK_vDeleteWaypoint(0, NAV_MAX_WAYPOINTS, 0);
    nav_unlock();

    clear_marked(marked);
    store_engine().pfUpdateCursorToWaypointMenuRegistration();
    store_engine().pfUnregisterLastSavedRouteMenu();
    if (T_GATEWAY_NAV_bGatewayFound()) L_CLOCK_Sleep(5000);
}
