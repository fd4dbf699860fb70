// The bulk runs of the store and the waypoint manager: flagged items sent,
// unshared ones removed from the link, and everything removed from it.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/unitlink.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/task/t_gateway_internal.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "wpmanager/window/t_nav_group.h"

#include <algorithm>
#include <cstring>

#include "unitlink/task/t_gateway_nav_sync_private.h"

namespace gwnsync {

// --- Bulk runs ------------------------------------------------------------------------

void next_bulk_delete_waypoint();

void next_bulk_delete_route() {
    const U16 bound = rec().u16MaxRouteUsed;
    const U8* flags = rec().pRouteFlags;
    const U16 s =
        next_slot(bound, [flags](U16 slot) { return flags && flags[slot] == SYNC_FLAG_DELETE; });
    if (s < bound) {
        ROUTE route{};
        {
            MutexHold hold(RES_NAV_DATA);
            if (const ROUTE* rt = T_NAV_pGetRoute(s)) route = *rt;
        }
        s_u16SyncCount = s;
        return start_route_write(route, true);
    }
    s_u16SyncCount = kBeforeFirst;
    if (rec().pWayptFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_WAYPOINT;
        return next_bulk_delete_waypoint();
    }
    start_flagged_sends();
}

void next_bulk_delete_waypoint() {
    const U16 bound = rec().u16MaxWayptUsed;
    const U8* flags = rec().pWayptFlags;
    const U16 s = next_slot(bound, [flags](U16 slot) {
        return flags && flags[slot] == SYNC_FLAG_DELETE && waypoint_at(slot);
    });
    if (s < bound) {
        s_u16SyncCount = s;
        return write_waypoint(s, RESPONSE_BULK_DELETE_WAYPOINT, GWN_REG_DELETE_WAYPOINT);
    }
    start_flagged_sends();
}

void start_bulk_delete_qw() {
    s_u16SyncCount = kBeforeFirst;
    if (rec().pRouteFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_ROUTE;
        return next_bulk_delete_route();
    }
    if (rec().pWayptFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_WAYPOINT;
        return next_bulk_delete_waypoint();
    }
    start_flagged_sends();
}

void next_remove_waypoint() {
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount - 1);
    const U16 n = s_u16SyncCount;
    if (n >= 1)
        return gwn_write(RESPONSE_SYNC_REMOVE_WAYPOINT, n,
                         static_cast<U16>(GWN_REG_LINK_WAYPOINT + n), &n, 1);
    U_PEERWEAVE_vDecOfflineOperation();
    success();
}

void next_remove_route() {
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount - 1);
    const U16 n = s_u16SyncCount;
    if (n >= 1) return gwn_write(RESPONSE_SYNC_REMOVE_ROUTE, n, link_route_base(n), &n, 1);
    U_PEERWEAVE_vDecOfflineOperation();
    if (rec().u16WaypointCount) {
        s_u16SyncCount = static_cast<U16>(rec().u16WaypointCount + 1);
        s_tSyncMode = SYNC_REMOVE_WAYPOINT;
        s_bNextSyncReady = true;
        return;
    }
    U_PEERWEAVE_vDecOfflineOperation();
    success();
}

} // namespace gwnsync

using namespace gwnsync;

// Bulk add: the lists (one byte per slot of the store's tables) pass to the
// synchronisation, which frees them.
void gwn_start_bulk_add(U16 nWaypoints, U8* pWaypoints, U16 nRoutes, U8* pRoutes) {
    if (!g_gwn.participating || s_bLocalSyncInProgress || (nWaypoints == 0 && nRoutes == 0)) {
        if (pWaypoints) H_MEMORY_vFree(pWaypoints);
        if (pRoutes) H_MEMORY_vFree(pRoutes);
        return;
    }
    new_records();
    rec().u16WaypointCount = nWaypoints;
    rec().u16RouteCount = nRoutes;
    // A list not given has nothing to send.
    rec().u16MaxWayptUsed = pWaypoints ? T_NAV_TWR_u16GetMaxUsedWaypoint() : 0;
    rec().u16MaxRouteUsed = pRoutes ? T_NAV_TWR_u16GetMaxUsedRoute() : 0;
    rec().pWayptFlags = pWaypoints;
    rec().pRouteFlags = pRoutes;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_ADD);
}

// Bulk share: the lists (one byte per slot, of the lengths given) pass to
// the synchronisation, which frees them.
void gwn_start_bulk_share(U16 nRoutes, U8* pRoutes, U16 nWaypoints, U8* pWaypoints) {
    if (!g_gwn.participating || s_bLocalSyncInProgress) {
        if (pRoutes) H_MEMORY_vFree(pRoutes);
        if (pWaypoints) H_MEMORY_vFree(pWaypoints);
        return;
    }
    new_records();
    // The lists are read as far as the store's tables reach.
    rec().u16MaxRouteUsed = pRoutes ? std::min<U16>(nRoutes, NAV_MAX_ROUTES) : 0;
    rec().pRouteFlags = pRoutes;
    rec().u16MaxWayptUsed = pWaypoints ? std::min<U16>(nWaypoints, NAV_MAX_WAYPOINTS) : 0;
    rec().pWayptFlags = pWaypoints;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_SHARE);
}

void gwn_start_bulk_delete_all(void) {
    if (!g_gwn.participating) return;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_DELETE);
}
