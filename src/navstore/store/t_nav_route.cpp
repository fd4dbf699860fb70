// The route table: add, store, save, lock, delete, rebuild for the
// partition, find, and the raw slot writes of the unit link.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <cstring>

namespace {

bool route_empty(const ROUTE* r) {
    return RT_COUNT(r) == 0 && r->u32DateTime == 0;
}

// Shares every locked own waypoint that a shared route with points names.
void share_route_waypoints(const ROUTE* r) {
    if (RT_IS_LOCKED(r) || RT_COUNT(r) == 0) return;
    for (U32 k = 0; k < RT_POINTS(r); ++k) {
        const U16 id = r->anWaypoint[k];
        if (!NAV_IS_OWN_WAYPOINT_ID(id)) continue;
        const WAYPOINT* w = nav_own(id);
        if (!WP_IS_WAYPOINT_KIND(WP_KIND(w)) || !WP_IS_LOCKED(w)) continue;
        WAYPOINT copy = *w;
        copy.u8Status &= static_cast<U8>(~WP_NOT_SHARED);
        U_PEERWEAVE_u16SendWayPointEdit(id, &copy);
        T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
    }
}

void store_new_route(U16 index, ROUTE* pRoute) {
    ROUTE* slot = &g_nav.s_Route[index];
    *slot = *pRoute;
    if (slot->u32DateTime == 0) slot->u32DateTime = nav_now();
    if (route_empty(slot)) return;
    if (T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes() <= 0) {
        pRoute->u32Word |= RT_NOT_SHARED;
        slot->u32Word |= RT_NOT_SHARED;
    }
    if (RT_IS_LOCKED(slot)) ++g_nav.s_nNumberLockedRoutes;
    g_nav.s_RouteHashTable[index] = T_NAV_TWR_u16HashRoute(slot);
    T_NAV_NVRAM_vSaveRoute(slot, index, FALSE);
    g_nav.s_RouteBackup[index] = *slot;
    ++g_nav.s_nRoutesUsed;
}

} // namespace

U16 T_NAV_u16RouteAdd(ROUTE* pRoute) {
    if (!pRoute || !T_NAV_NVRAM_bRouteUsable(pRoute)) return NAV_NO_ID;
    NAV_GUARD();
    // A route the linked unit cannot take is locked before its slot is
    // chosen, so it lands on the locked side of the partition.
    const bool lockForLink =
        !route_empty(pRoute) && T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes() <= 0;
    const U16 index = T_NAV_u16FindAvailableRoute(RT_IS_LOCKED(pRoute) || lockForLink);
    if (index == NAV_NO_ID) return NAV_NO_ID;
    store_new_route(index, pRoute);
    return index;
}

U16 T_NAV_nAddRoute(ROUTE* pRoute) {
    NAV_GUARD();
    const U16 index = T_NAV_u16RouteAdd(pRoute);
    if (index == NAV_NO_ID) return NAV_NO_ID;
    H_DATABASE_bUpdateValueU32(FCID("CLRT"), index, P_NORMAL);
    log_me("[%d]%s: CLRT updated to %d\n", __LINE__, "T_NAV_nAddRoute", index);
    if (route_empty(pRoute) || RT_IS_LOCKED(pRoute)) return index;
    const ROUTE* stored = &g_nav.s_Route[index];
    share_route_waypoints(stored);
    U_PEERWEAVE_u16SendRouteAdd(stored);
    return index;
}

U16 T_NAV_u16SaveRouteFromQuillon(ROUTE* pRoute) {
    NAV_GUARD();
    const U16 index = T_NAV_nAddRoute(pRoute);
    if (index != NAV_NO_ID)
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                                  static_cast<U16>(NAV_ID_ROUTE_BASE + index));
    return index;
}

void T_NAV_vRouteStore(U16 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale,
                       BOOLEAN bFromGateway) {
    if (!pRoute || nIndex >= NAV_MAX_ROUTES || !T_NAV_NVRAM_bRouteUsable(pRoute)) return;
    NAV_GUARD();
    ROUTE* slot = &g_nav.s_Route[nIndex];
    if (route_empty(slot)) {
        if (!route_empty(pRoute)) {
            ++g_nav.s_nRoutesUsed;
            if (RT_IS_LOCKED(pRoute)) ++g_nav.s_nNumberLockedRoutes;
        }
    } else if (RT_IS_LOCKED(slot) && !RT_IS_LOCKED(pRoute)) {
        if (bFromGateway || T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes() > 0)
            --g_nav.s_nNumberLockedRoutes;
        else
            pRoute->u32Word |= RT_NOT_SHARED;
    } else if (!RT_IS_LOCKED(slot) && RT_IS_LOCKED(pRoute)) {
        ++g_nav.s_nNumberLockedRoutes;
    }
    *slot = *pRoute;
    if (route_empty(slot)) return;
    T_NAV_NVRAM_vSaveRoute(slot, nIndex, bOverridePointOfSale);
    g_nav.s_RouteBackup[nIndex] = *slot;
    U_PEERWEAVE_u16SendStorageUpdate();
    g_nav.s_RouteHashTable[nIndex] = T_NAV_TWR_u16HashRoute(slot);
}

BOOLEAN T_NAV_bSaveRoute(U16 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
    if (!pRoute || nIndex >= NAV_MAX_ROUTES || !T_NAV_NVRAM_bRouteUsable(pRoute)) return FALSE;
    NAV_GUARD();
    for (U32 k = 0; k < RT_POINTS(pRoute); ++k) {
        const U16 id = pRoute->anWaypoint[k];
        if (id == NAV_NO_ID) return FALSE;
        if (!NAV_IS_WAYPOINT_ID(id) || NAV_ID_TABLE(id) == 0) continue;
        const WAYPOINT* net = nav_waypoint_of_id(id);
        U16 own = T_NAV_TWR_u16FindWaypoint(net);
        if (own == NAV_NO_ID) {
            WAYPOINT copy = *net;
            WP_SET_KIND(&copy, WP_KIND_TEMPORARY);
            own = T_NAV_u16WaypointAdd(&copy, FALSE, FALSE);
            if (own == NAV_NO_ID) return FALSE;
            U_PEERWEAVE_u16SendWayPointAdd(nav_own(own));
        }
        pRoute->anWaypoint[k] = own;
    }
    share_route_waypoints(pRoute);
    U_PEERWEAVE_u16SendRouteSave(nIndex, pRoute);
    T_NAV_vRouteStore(nIndex, pRoute, bOverridePointOfSale, FALSE);
    return TRUE;
}

BOOLEAN T_NAV_bDeleteRoute(U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (nIndex >= NAV_MAX_ROUTES) return FALSE;
    {
        NAV_GUARD();
        ROUTE* slot = &g_nav.s_Route[nIndex];
        if (route_empty(slot)) return FALSE;
        --g_nav.s_nRoutesUsed;
        if (!RT_IS_LOCKED(slot)) {
            U_PEERWEAVE_u16SendRouteDelete(slot);
        } else {
            store_engine().pfDeleteRouteMenuInZipmenuMenu(slot);
            --g_nav.s_nNumberLockedRoutes;
            U_PEERWEAVE_u16SendStorageUpdate();
        }
        g_nav.s_RouteHashTable[nIndex] = 0;
        T_NAV_NVRAM_vDeleteRoute(nIndex, bOverridePointOfSale);
        memset(&g_nav.s_RouteBackup[nIndex], 0, sizeof(ROUTE));
        memset(slot, 0, sizeof(ROUTE));
        T_NAV_TWR_vStatisticRouteStore(TRUE);
        U_PEERWEAVE_u16SendStorageUpdate();
    }
    U32 clrt = 0;
    if (H_DATABASE_bFetchU32(FCID("CLRT"), &clrt, nullptr, nullptr) && clrt == nIndex)
        store_engine().pfUnregisterLastSavedRouteMenu();
    return TRUE;
}

void T_NAV_vRouteDelete(U16 nRtIndex, BOOLEAN bUpdateStorage) {
    if (nRtIndex >= NAV_MAX_ROUTES) return;
    NAV_GUARD();
    ROUTE* slot = &g_nav.s_Route[nRtIndex];
    if (RT_COUNT(slot) == 0) return;
    --g_nav.s_nRoutesUsed;
    if (RT_IS_LOCKED(slot)) --g_nav.s_nNumberLockedRoutes;
    g_nav.s_RouteHashTable[nRtIndex] = 0;
    T_NAV_NVRAM_vDeleteRoute(nRtIndex, FALSE);
    memset(&g_nav.s_RouteBackup[nRtIndex], 0, sizeof(ROUTE));
    slot->u32Word &= RT_HIDE | RT_NOT_SHARED;
    slot->u32DateTime = 0;
    if (bUpdateStorage) U_PEERWEAVE_u16SendStorageUpdate();
}

void T_NAV_vLockRoute(U16 nIndex, BOOLEAN bUpdateILstorage) {
    (void)bUpdateILstorage; // the storage update is sent in any case
    if (nIndex >= NAV_MAX_ROUTES) return;
    NAV_GUARD();
    ROUTE* slot = &g_nav.s_Route[nIndex];
    if (route_empty(slot) || RT_IS_LOCKED(slot)) return;
    slot->u32Word |= RT_NOT_SHARED;
    T_NAV_NVRAM_vSaveRoute(slot, nIndex, FALSE);
    g_nav.s_RouteBackup[nIndex] = *slot;
    ++g_nav.s_nNumberLockedRoutes;
    U_PEERWEAVE_u16SendStorageUpdate();
    g_nav.s_RouteHashTable[nIndex] = T_NAV_TWR_u16HashRoute(slot);
}

BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex) {
    if (nOldIndex >= NAV_MAX_ROUTES) return FALSE;
    NAV_GUARD();
    ROUTE r = g_nav.s_Route[nOldIndex];
    const U32 n = RT_COUNT(&r);
    bool changed = false;
    if (n >= 1 && n <= NAV_MAX_ROUTE_POINTS) {
        const U8 lockBit = RT_IS_LOCKED(&r) ? WP_NOT_SHARED : 0;
        for (U32 k = 0; k < n; ++k) {
            const U16 id = r.anWaypoint[k];
            if (id >= 0x4000 || NAV_ID_SLOT(id) >= NAV_MAX_WAYPOINTS) continue;
            const WAYPOINT* old = nav_waypoint_of_id(id);
            if ((old->u8Status & WP_NOT_SHARED) == lockBit) continue;
            WAYPOINT copy = *old;
            copy.u8Status = static_cast<U8>(lockBit | WP_KIND_WAYPOINT | (old->u8Status & WP_HIDE));
            const U16 added = T_NAV_u16WaypointAdd(&copy, FALSE, FALSE);
            if (added != NAV_NO_ID) U_PEERWEAVE_u16SendWayPointAdd(nav_own(added));
            bool listed = false;
            for (int i = 0; i < g_nav.s_nCheckWptDelCount; ++i)
                listed = listed || g_nav.s_nCheckWptDelete[i] == id;
            if (!listed && g_nav.s_nCheckWptDelCount < 500)
                g_nav.s_nCheckWptDelete[g_nav.s_nCheckWptDelCount++] = id;
            r.anWaypoint[k] = added;
            changed = true;
        }
    }
    if (nNewIndex != NAV_NO_ID)
        T_NAV_bSaveRoute(nNewIndex, &r, FALSE);
    else if (changed)
        T_NAV_bSaveRoute(nOldIndex, &r, FALSE);
    return TRUE;
}

BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute) {
    if (!pRoute) return TRUE;
    NAV_GUARD();
    const ROUTE* cur = store_engine().pfGetCurrentRoute();
    if (!cur || RT_COUNT(cur) != RT_COUNT(pRoute) + 1) return TRUE;
    for (U32 i = 1; i < RT_POINTS(cur); ++i) {
        const WAYPOINT* a = nav_waypoint_of_id(cur->anWaypoint[i]);
        if (!a || WP_KIND(a) != WP_KIND_TEMPORARY) continue;
        const WAYPOINT* b = nav_waypoint_of_id(pRoute->anWaypoint[i - 1]);
        if (!b) return FALSE;
        WAYPOINT ac = *a;
        WP_SET_KIND(&ac, WP_KIND_WAYPOINT);
        U8 ra[NAV_WAYPOINT_BYTES], rb[NAV_WAYPOINT_BYTES];
        nav_put_slot(&ac, ra, NavOrder::Little);
        nav_put_slot(b, rb, NavOrder::Little);
        if (memcmp(ra, rb, sizeof ra) != 0) return FALSE;
    }
    return TRUE;
}

U16 T_NAV_TWR_u16FindRoute(const ROUTE* pRoute) {
    if (!pRoute) return NAV_NO_ID;
    NAV_GUARD();
    const U16 hash = T_NAV_TWR_u16HashRoute(pRoute);
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = &g_nav.s_Route[i];
        if (g_nav.s_RouteHashTable[i] != hash) continue;
        if (RT_COUNT(r) != RT_COUNT(pRoute) || RT_IS_LOCKED(r) != RT_IS_LOCKED(pRoute) ||
            r->u32DateTime != pRoute->u32DateTime ||
            memcmp(r->sName, pRoute->sName, sizeof r->sName) != 0)
            continue;
        if (memcmp(r->anWaypoint, pRoute->anWaypoint, RT_POINTS(r) * sizeof(U16)) != 0) continue;
        return static_cast<U16>(i);
    }
    return NAV_NO_ID;
}

U16 T_NAV_u16FindRoute(const ROUTE* pRoute) {
    return T_NAV_TWR_u16FindRoute(pRoute);
}

void T_NAV_vShareAllRouteWaypoints(const ROUTE* pRoute) {
    if (!pRoute || !T_NAV_NVRAM_bRouteUsable(pRoute)) return;
    NAV_GUARD();
    share_route_waypoints(pRoute);
}

void T_NAV_vDeleteRouteSlot(U16 slotIndex) {
    if (slotIndex >= NAV_MAX_ROUTES) return;
    NAV_GUARD();
    memset(&g_nav.s_Route[slotIndex], 0, sizeof(ROUTE));
    g_nav.s_RouteHashTable[slotIndex] = T_NAV_TWR_u16HashRoute(&g_nav.s_Route[slotIndex]);
    T_NAV_NVRAM_vDeleteRoute(slotIndex, FALSE);
    memset(&g_nav.s_RouteBackup[slotIndex], 0, sizeof(ROUTE));
}

void T_NAV_vSaveRouteSlot(U16 slotIndex, const U8* pRoute) {
    if (!pRoute || slotIndex >= NAV_MAX_ROUTES) return;
    ROUTE r;
    nav_get_route(pRoute, &r, NavOrder::Big);
    if (!T_NAV_NVRAM_bRouteUsable(&r)) {
        log_me("[%d]%s: route %u from the link has %u points, refused", __LINE__,
               "T_NAV_vSaveRouteSlot", static_cast<unsigned>(slotIndex),
               static_cast<unsigned>(RT_COUNT(&r)));
        return;
    }
    NAV_GUARD();
    g_nav.s_Route[slotIndex] = r;
    g_nav.s_RouteHashTable[slotIndex] = T_NAV_TWR_u16HashRoute(&r);
    T_NAV_NVRAM_vSaveRoute(&r, slotIndex, FALSE);
    g_nav.s_RouteBackup[slotIndex] = r;
}
